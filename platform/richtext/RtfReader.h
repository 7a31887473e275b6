#pragma once
// Our reader of rich-text (.rtf) documents into Qt's rich text.
//
// It shows: text in groups with their own formatting, paragraphs (\par, also
// \sect, \page, \row), line breaks (\line), tabs (\tab, also \cell), bold,
// italic, underline, strike-through, super- and subscript, hidden text left
// out, font sizes (\fs), colours from the colour table (\cf), paragraph
// alignment, indents (\li, \ri, \fi) and spacing, tab stops (\tx with
// \tqr, \tqc, \tqdec; the stop a hanging indent makes; \deftab), \'hh in
// Windows-1252, \uN with its fallback (\ucN),
// and the named special characters (dashes, quotes, bullets, spaces). It
// skips what a viewer does not show: the font and style tables, document
// information, pictures, objects, field instructions (a field's result is
// shown), headers, footers, footnotes, and every group marked \*.
//
// Bad input never crashes or hangs the reader: a file that does not begin as
// a rich-text document is refused, and a damaged one (unbalanced braces, cut
// off, binary content, nesting beyond any sense) yields what could be read
// together with a sentence that says what was wrong.
//
// A document is read only as far as a viewer can lay it out at once: a
// paragraph of more than 100,000 characters, more than 50,000 paragraphs or
// text many screens beyond any help document (about two million pixels at a
// viewer's width) ends the reading with TooLong. A run of more than 200
// characters without a blank gets an invisible break opportunity (a
// zero-width space) where it reaches that length, so that it can be wrapped.

#include <QString>

class QByteArray;
class QTextDocument;

namespace richtext {

enum class RtfStatus {
  Ok,      // the whole document was read
  Damaged, // the document was read in part; message() says why
  NotRtf,  // the data is no rich-text document; nothing was written
  TooLong, // the document is more than a viewer can lay out; what was written is to be dropped
};

struct RtfResult {
  RtfStatus status = RtfStatus::Ok;
  QString message; // empty when Ok
  bool usable() const { return status == RtfStatus::Ok || status == RtfStatus::Damaged; }
};

// Reads `rtf` and appends its text to `into` (normally a new, empty document).
// With NotRtf the document is left untouched.
RtfResult readRtf(const QByteArray &rtf, QTextDocument *into);

// The character of a byte in Windows-1252 (0 for the five unassigned bytes).
char16_t windows1252(unsigned char byte);

} // namespace richtext
