/*
 * Feeds RTF bytes to readRtf and examines the QTextDocument it fills: text, character formats,
 * indents and tab stops, along with the status and message for input that is damaged or too large
 * to lay out. The tests use a new document for each input, so nothing read earlier can pass for a
 * result. Formats are found by searching for a word and taking the format of its first character,
 * positions by laying the document out at a fixed width.
 */
#include "platform/richtext/RtfReader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace richtext;

namespace {

// A file that cannot be opened is reported as a failure but does not stop the caller, which goes
// on with empty bytes.
QByteArray fixture(const char *name) {
  QFile f(QStringLiteral(TOVU_SOURCE_DIR "/tests/platform/richtext/fixtures/") + QLatin1String(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

// The format of the first character of `text` in the document.
QTextCharFormat formatOf(QTextDocument &doc, const QString &text) {
  // charFormat describes the character before the cursor, so the cursor goes one behind the start
  // of the match. find ignores case and stops at the first match, so the text must not occur
  // earlier in another format.
  QTextCursor c = doc.find(text);
  EXPECT_FALSE(c.isNull()) << text.toStdString();
  c.setPosition(c.selectionStart() + 1);
  return c.charFormat();
}

} // namespace

TEST(RtfReader, ReadsTextAndFormattingOfASmallDocument) {
  QTextDocument doc;
  const RtfResult r = readRtf(fixture("sample.rtf"), &doc);
  EXPECT_EQ(r.status, RtfStatus::Ok) << r.message.toStdString();
  EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("User Guide\n"
                                                 "Plain text, bold, italic, underlined, large and red words.\n"
                                                 "Caf\u00e9 costs 5 \u20ac, quotes \u201cx\u201d and a dash \u2013 here.\n"
                                                 "Line one\nline two\tafter a tab.\n"
                                                 "link text\n"
                                                 "Escaped {braces} and a backslash \\.\n"
                                                 "Last paragraph with \u65e5 in two bytes."));

  const QTextCharFormat title = formatOf(doc, QStringLiteral("User Guide"));
  EXPECT_EQ(title.fontWeight(), QFont::Bold);
  EXPECT_EQ(title.fontPointSize(), 16.0);
  EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(doc.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft); // \pard

  const QTextCharFormat plain = formatOf(doc, QStringLiteral("Plain"));
  EXPECT_NE(plain.fontWeight(), QFont::Bold);
  EXPECT_FALSE(plain.fontItalic());
  EXPECT_EQ(plain.fontPointSize(), 10.0);
  // Asks for the property itself: a comparison with black could not tell text without a colour
  // from text set in black.
  EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));

  EXPECT_EQ(formatOf(doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
  EXPECT_TRUE(formatOf(doc, QStringLiteral("italic")).fontItalic());
  EXPECT_TRUE(formatOf(doc, QStringLiteral("underlined")).fontUnderline());
  EXPECT_EQ(formatOf(doc, QStringLiteral("large")).fontPointSize(), 20.0);
  EXPECT_EQ(formatOf(doc, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
  // Formatting ends with its group.
  const QTextCharFormat after = formatOf(doc, QStringLiteral(" words"));
  EXPECT_EQ(after.fontPointSize(), 10.0);
  EXPECT_FALSE(after.hasProperty(QTextFormat::ForegroundBrush));
}

TEST(RtfReader, BadInputGivesAClearResult) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  QRandomGenerator random(20240611);
  QByteArray noise(4096, '\0');
  for (char &b : noise)
    b = char(random.bounded(256));
  QByteArray rtfNoise = "{\\rtf1 ";
  for (int i = 0; i < 1 << 20; ++i)
    rtfNoise += char(random.bounded(256));

  const struct {
    const char *what;
    QByteArray data;
    RtfStatus status;
    const char *text; // the text read, or null when any text will do
  } cases[] = {
      {"empty", "", RtfStatus::NotRtf, nullptr},
      {"plain text", "hello world", RtfStatus::NotRtf, nullptr},
      {"binary file", noise, RtfStatus::NotRtf, nullptr},
      {"only the start", "{\\rtf", RtfStatus::Damaged, ""},
      {"cut off", "{\\rtf1 Hello", RtfStatus::Damaged, "Hello"},
      {"group not closed", "{\\rtf1 {\\b Hello}", RtfStatus::Damaged, "Hello"},
      {"a brace too many", "{\\rtf1 Hello}} more", RtfStatus::Damaged, "Hello"},
      {"cut in a character code", "{\\rtf1 Caf\\'e", RtfStatus::Damaged, "Caf"},
      {"cut after a backslash", "{\\rtf1 A\\", RtfStatus::Damaged, "A"},
      {"cut in an optional group", "{\\rtf1 A{\\*\\x y", RtfStatus::Damaged, "A"},
      {"binary data cut off", "{\\rtf1 A{\\pict\\bin999999 ab", RtfStatus::Damaged, "A"},
      {"huge binary length", "{\\rtf1 A\\bin99999999999999999999 x}", RtfStatus::Damaged, "A"},
      // 2^64 + 5: twenty digits that a length kept in 64 bits would take for 5.
      {"binary length of twenty digits", "{\\rtf1 A\\bin18446744073709551621 xxxxx B}", RtfStatus::Damaged, "A"},
      {"binary length of twenty digits in a skipped group",
       "{\\rtf1 A{\\pict\\bin18446744073709551621 xxxxx}B}", RtfStatus::Damaged, "A"},
      {"binary length of ten digits", "{\\rtf1 A\\bin0000000002 xxB}", RtfStatus::Ok, "AB"},
      {"huge numbers", "{\\rtf1 \\fs999999999999 big \\cf99 colour \\uc999999 \\u65 A}", RtfStatus::Ok,
       "big colour A"},
      {"not a character code", "{\\rtf1 A\\'zzB}", RtfStatus::Ok, "AzzB"},
      {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", RtfStatus::Ok, "\xF0\x9F\x98\x80"},
      {"NUL bytes", QByteArray("{\\rtf1 A\0B}\0\0\r\n", 15), RtfStatus::Ok, "AB"},
      {"nested too deeply", "{\\rtf1 " + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}",
       RtfStatus::Damaged, "x"},
      {"never closed", "{\\rtf1 " + QByteArray(100000, '{') + "x", RtfStatus::Damaged, "x"},
      {"random bytes after the start", rtfNoise, RtfStatus::Damaged, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QTextDocument doc;
    const RtfResult r = readRtf(c.data, &doc);
    EXPECT_EQ(r.status, c.status) << r.message.toStdString();
    EXPECT_EQ(r.message.isEmpty(), c.status == RtfStatus::Ok);
    if (c.status == RtfStatus::NotRtf) {
      EXPECT_TRUE(doc.isEmpty());
    }
    // An empty expected text is still compared, as for the input that is only a start; null alone
    // skips the check.
    if (c.text) {
      EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.text));
    }
  }
}

TEST(RtfReader, ColourTableEntriesAreClampedAndTheLastNeedsNoSemicolon) {
  QTextDocument doc;
  // The semicolon right after \colortbl ends entry 0, which has no colour, so \cf1 picks the entry
  // behind it: red 300 is held to 255, green -5 to 0, and blue stays 10.
  const RtfResult r = readRtf("{\\rtf1{\\colortbl;\\red300\\green-5\\blue10}{\\cf1 x}{\\cf7 y}}", &doc);
  EXPECT_EQ(r.status, RtfStatus::Ok);
  EXPECT_EQ(formatOf(doc, QStringLiteral("x")).foreground().color(), QColor(255, 0, 10));
  EXPECT_FALSE(formatOf(doc, QStringLiteral("y")).hasProperty(QTextFormat::ForegroundBrush)); // no such entry
}

// This code page differs from Latin-1 between 0x80 and 0x9F, hence the euro sign and the quote;
// 0x81 has no character and gives 0.
TEST(RtfReader, Windows1252) {
  EXPECT_EQ(windows1252(0x41), u'A');
  EXPECT_EQ(windows1252(0x80), u'\u20ac');
  EXPECT_EQ(windows1252(0x93), u'\u201c');
  EXPECT_EQ(windows1252(0x81), 0);
  EXPECT_EQ(windows1252(0xE9), u'\u00e9');
}

namespace {

// Where the text "Text" of the document's last paragraph begins once laid
// out 600 pixels wide, in pixels from the left edge of the text.
double xOfText(const QByteArray &rtf) {
  QTextDocument doc;
  EXPECT_EQ(readRtf(rtf, &doc).status, RtfStatus::Ok);
  doc.setDocumentMargin(0);
  doc.setTextWidth(600);
  const QTextCursor found = doc.find(QStringLiteral("Text"));
  EXPECT_FALSE(found.isNull());
  const QTextBlock block = found.block();
  doc.documentLayout()->blockBoundingRect(block); // lays the block out
  const int at = found.selectionStart() - block.position();
  const QTextLine line = block.layout()->lineForTextPosition(at);
  EXPECT_TRUE(line.isValid());
  // -1 is far from the positions the caller expects, so a text without a line fails there too.
  return line.isValid() ? line.cursorToX(at) : -1;
}

} // namespace

// Indents and tab stops as a word processor places them: a hanging bullet's
// text lines up with the left indent, stops count from the text's left edge,
// \pard drops them, and default stops come every half inch unless \deftab
// says otherwise.
TEST(RtfReader, IndentsAndTabStopsPlaceTheText) {
  const struct {
    const char *what;
    const char *rtf;
    double x;
  } cases[] = {
      {"bullet with a hanging indent", "{\\rtf1 {\\pard\\li360\\fi-240 \\u8226?\\tab Text\\par}}", 24},
      {"first-line and left indent", "{\\rtf1 {\\pard\\li720\\fi360 Text\\par}}", 72},
      {"a stop", "{\\rtf1 {\\pard\\tx2880 A\\tab Text\\par}}", 192},
      {"a stop in an indented paragraph", "{\\rtf1 {\\pard\\li720\\tx1440 A\\tab Text\\par}}", 96},
      {"\\pard drops the stops", "{\\rtf1 {\\pard\\tx2880 A\\tab B\\par}{\\pard A\\tab Text\\par}}", 48},
      {"default stops from \\deftab", "{\\rtf1\\deftab360 {\\pard A\\tab Text\\par}}", 24},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(xOfText(c.rtf), c.x, 0.5) << c.what;

  QTextDocument doc;
  // \tqr, \tqc and \tqdec set the kind of the \tx behind them: 4320 twips become a right tab at
  // 288 pixels. \tb8000, a bar tab, adds no stop, so three are expected.
  ASSERT_EQ(readRtf("{\\rtf1 {\\pard\\ri1440\\tqr\\tx4320\\tqc\\tx5760\\tqdec\\tx7200\\tb8000 A\\par}}", &doc).status,
            RtfStatus::Ok);
  const QTextBlockFormat f = doc.begin().blockFormat();
  EXPECT_EQ(f.rightMargin(), 96);
  const QList<QTextOption::Tab> tabs = f.tabPositions();
  ASSERT_EQ(tabs.size(), 3);
  EXPECT_EQ(tabs[0].type, QTextOption::RightTab);
  EXPECT_EQ(tabs[0].position, 288);
  EXPECT_EQ(tabs[1].type, QTextOption::CenterTab);
  EXPECT_EQ(tabs[2].type, QTextOption::DelimiterTab);
}

// A document a viewer could not lay out in reasonable time is refused while
// it is read; a long run that has no place to break is given one.
TEST(RtfReader, WhatAViewerCannotLayOutIsRefused) {
  QByteArray bigWords = "{\\rtf1\\fs800 ";
  for (int i = 0; i < 20000; ++i)
    bigWords += "word ";
  // Each refused case is aimed at one limit, named by its reason. The large words come to 100000
  // characters, not over the paragraph limit, so their height decides. \fs2 is 1 pt, which keeps
  // 50001 paragraphs low enough for their number to decide.
  const struct {
    const char *what;
    QByteArray rtf;
    RtfStatus status;
    const char *reason;
  } cases[] = {
      {"a megabyte without a blank", "{\\rtf1 " + QByteArray(1 << 20, 'x') + "\\par}", RtfStatus::TooLong,
       "a paragraph of more than 100000 characters"},
      {"much text at 400 pt, no paragraph end", bigWords + "}", RtfStatus::TooLong, "pixels high"},
      {"paragraphs without end", "{\\rtf1\\fs2 " + QByteArray("\\par ").repeated(50001) + "}", RtfStatus::TooLong,
       "more than 50000 paragraphs"},
      {"a heading at 400 pt", "{\\rtf1\\fs800 Tovu\\par}", RtfStatus::Ok, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QTextDocument doc;
    const RtfResult r = readRtf(c.rtf, &doc);
    EXPECT_EQ(r.status, c.status);
    // Unlike a damaged document, one refused as too long must not be usable, even in part.
    EXPECT_FALSE(r.usable() && c.status == RtfStatus::TooLong);
    if (c.reason) {
      EXPECT_TRUE(r.message.contains(QLatin1String(c.reason))) << r.message.toStdString();
    }
  }

  const QString run(1000, QLatin1Char('y'));
  QTextDocument doc;
  ASSERT_EQ(readRtf("{\\rtf1 " + run.toLatin1() + " end\\par}", &doc).status, RtfStatus::Ok);
  QString shown = doc.toPlainText();
  // A zero-width space goes in after every 200 characters of the run: behind 200, 400, 600 and
  // 800. None is needed at 1000, where a blank follows.
  EXPECT_EQ(shown.count(QChar(0x200B)), 4);
  EXPECT_EQ(shown.indexOf(QChar(0x200B)), 200);
  // remove changes shown itself, so this check has to come last. It proves that the breaks are the
  // only change to the text.
  EXPECT_EQ(shown.remove(QChar(0x200B)), run + QStringLiteral(" end\n"));
}
