#pragma once
// The containers word-processor files come in, read from their bytes: the
// compound file (Word 97 and earlier) and the zip package (Word 2007,
// OpenDocument), and the outermost group of an RTF document. Every field
// read is bounds-checked: one that lies past the end of the bytes reads as 0.
#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace word::detail {

// Little-endian fields.
quint32 le16(const QByteArray &bytes, qsizetype at);
quint32 le32(const QByteArray &bytes, qsizetype at);

// Whether the bytes begin as a compound file.
bool isCompoundFile(const QByteArray &bytes);
// The sector size of a compound file as the power of two its header gives
// (9 or 12), or 0 when the header gives neither.
int compoundSectorShift(const QByteArray &bytes);

// The end record of a zip package's directory: where it is, and the size and
// offset of the directory it closes. The record is the one whose comment
// runs to the end of the bytes (a comment may itself hold the record's
// mark); failing that, the last one whole. `at` is -1 when there is none or
// it is cut short.
struct ZipEnd {
  qsizetype at = -1;
  quint32 entries = 0, size = 0, offset = 0;
};
ZipEnd zipEnd(const QByteArray &zip);
// Whether the directory an end record gives lies whole in front of it.
bool zipDirectoryFits(const QByteArray &zip, const ZipEnd &end);

// One member of a zip package, as its directory describes it.
struct ZipEntry {
  QByteArray name;
  quint32 method = 0, packed = 0, size = 0, local = 0;
};
// The members of a zip package in the order of its directory. `damaged`, when
// given, is set when the package has an end record but its directory is not
// whole: it runs past its end record, or an entry is not where it should be.
std::vector<ZipEntry> zipDirectory(const QByteArray &zip, bool *damaged = nullptr);

// A member's bytes as unpacked, and whether they are what the directory says.
struct Unpacked {
  enum Status {
    Whole,
    NotRead, // of a kind or size not unpacked here (over 64 MB, a method other than deflate)
    Damaged, // its bytes are cut short, or do not unpack to the size the directory gives
  } status = NotRead;
  QByteArray bytes; // empty unless Whole
};
Unpacked unpackMember(const QByteArray &zip, const ZipEntry &entry);
// A member's bytes, empty when they cannot be read whole.
QByteArray unpack(const QByteArray &zip, const ZipEntry &entry);
// The member `name` of a zip package, unpacked; empty when there is none or
// it cannot be read.
QByteArray zipMember(const QByteArray &zip, const QByteArray &name);

// Where the outermost group of an RTF document closes, or -1 when it never
// does (the document was cut). Escaped braces are no groups, and neither is
// binary data (\binN): a length that runs past the end of the bytes, or one
// of more digits than a length has, leaves the group unclosed.
qsizetype rtfGroupEnd(const QByteArray &rtf);

} // namespace word::detail
