// What a part's own bytes say of its sections before the office reads it:
// how many it has, whether its insert would drop them, and whether its first
// section has a first page of its own. No office is needed.
#include "platform/word/WordPrivate.h"
#include "tests/platform/word/WordTestSupport.h"

using namespace wordtest;
using word::detail::PartSections;

namespace {

const QString kOdfNamespaces = QStringLiteral(
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.3\"");

// An OpenDocument text's parts: its automatic paragraph styles, its page
// styles and its body.
struct Odf {
  QString automatic, masters, body;

  QString masterStyles() const {
    return QStringLiteral("<office:master-styles>%1</office:master-styles>").arg(masters);
  }
  QString contentBody() const {
    return QStringLiteral("<office:automatic-styles>%1</office:automatic-styles><office:body><office:text>%2"
                          "</office:text></office:body>")
        .arg(automatic, body);
  }
  QByteArray flat() const {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document %1 "
                          "office:mimetype=\"application/vnd.oasis.opendocument.text\">%2%3</office:document>\n")
        .arg(kOdfNamespaces, masterStyles(), contentBody())
        .toUtf8();
  }
  // As a package: the body in content.xml, the page styles in styles.xml,
  // whose own automatic styles (its headers' and footers') name a page too.
  QByteArray package() const {
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const QString content =
        head + QStringLiteral("<office:document-content %1>%2</office:document-content>").arg(kOdfNamespaces, contentBody());
    const QString styles = head + QStringLiteral("<office:document-styles %1><office:automatic-styles>"
                                                 "<style:style style:name=\"P1\" style:family=\"paragraph\" "
                                                 "style:master-page-name=\"Landscape\"/></office:automatic-styles>"
                                                 "%2</office:document-styles>")
                                      .arg(kOdfNamespaces, masterStyles());
    return storedZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                      {"content.xml", content.toUtf8()},
                      {"styles.xml", styles.toUtf8()}});
  }
};

QString master(const QString &name, const QString &next = QString()) {
  return QStringLiteral("<style:master-page style:name=\"%1\" style:page-layout-name=\"pm1\"%2/>")
      .arg(name, next.isEmpty() ? QString() : QStringLiteral(" style:next-style-name=\"%1\"").arg(next));
}

QString startsPage(const QString &style, const QString &page, const QString &family = QStringLiteral("paragraph")) {
  return QStringLiteral("<style:style style:name=\"%1\" style:family=\"%2\" style:master-page-name=\"%3\"/>")
      .arg(style, family, page);
}

QString styled(const QString &style, const QString &text = QString()) {
  return QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>").arg(style, text);
}

const QString kMasters = master(QStringLiteral("Standard")) + master(QStringLiteral("Landscape")) +
                         master(QStringLiteral("First"), QStringLiteral("Standard")) +
                         master(QStringLiteral("Self"), QStringLiteral("Self"));

struct Case {
  const char *what;
  QString ext;
  QByteArray bytes;
  PartSections sections;
  int count;
  bool ownFirstPage;
};

QByteArray rtf(const QByteArray &sections) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + sections + "}";
}

} // namespace

// Each kind of part, told by its own bytes: OpenDocument sections are
// counted from the body's paragraphs (and tables) that use a style naming a
// page style, the first one used being the first section's, and one that
// starts again the page style its pages go on in starts no section; the first
// section's own first page is told by its page style, by the first section's
// settings of an RTF or Word 2007 document.
TEST(PartSections, AreToldFromThePartsOwnBytes) {
  // A first page in the default page style, a later landscape section, and
  // styles that name pages which no paragraph uses (one of them listed first
  // and naming a first page of its own).
  const Odf laterLandscape{startsPage(QStringLiteral("Unused"), QStringLiteral("First")) +
                               startsPage(QStringLiteral("P2"), QStringLiteral("Landscape")) +
                               startsPage(QStringLiteral("Unused2"), QStringLiteral("Landscape")),
                           kMasters,
                           para(QStringLiteral("Portrait")) + styled(QStringLiteral("P2"), QStringLiteral("Landscape")) +
                               QStringLiteral("<table:table><table:table-row><table:table-cell>%1</table:table-cell>"
                                              "</table:table-row></table:table><draw:frame><draw:text-box>%1"
                                              "</draw:text-box></draw:frame>")
                                   .arg(styled(QStringLiteral("Unused2")))};
  // One page style, whose last paragraph, empty, starts it again.
  const Odf startedAgain{startsPage(QStringLiteral("P1"), QStringLiteral("Standard")), kMasters,
                         para(QStringLiteral("Text")) + para(QString()) + styled(QStringLiteral("P1"))};
  // A first page of its own, going on into the default page style.
  const Odf firstPage{startsPage(QStringLiteral("P1"), QStringLiteral("First")), kMasters,
                      styled(QStringLiteral("P1"), QStringLiteral("Title")) + para(QStringLiteral("Text"))};
  // The same, whose last paragraph starts that first page again.
  const Odf firstPageAgain{firstPage.automatic, kMasters, firstPage.body + styled(QStringLiteral("P1"))};
  // A first-page style that names itself as its next: every page is alike.
  const Odf selfNext{startsPage(QStringLiteral("P1"), QStringLiteral("Self")), kMasters,
                     styled(QStringLiteral("P1"), QStringLiteral("Title")) + para(QStringLiteral("Text"))};
  // A table that starts the body in a page style of its own.
  const Odf tableFirst{startsPage(QStringLiteral("T1"), QStringLiteral("Landscape"), QStringLiteral("table")), kMasters,
                       QStringLiteral("<table:table table:style-name=\"T1\"><table:table-row><table:table-cell>"
                                      "<text:p>Cell</text:p></table:table-cell></table:table-row></table:table>") +
                           para(QStringLiteral("Text"))};
  const QList<Case> cases = {
      {"later landscape section, flat", "fodt", laterLandscape.flat(), PartSections::Lost, 2, false},
      {"later landscape section, package", "odt", laterLandscape.package(), PartSections::Lost, 2, false},
      {"page style started again, flat", "fodt", startedAgain.flat(), PartSections::Lost, 1, false},
      {"page style started again, package", "odt", startedAgain.package(), PartSections::Lost, 1, false},
      {"first page of its own started again", "fodt", firstPageAgain.flat(), PartSections::Lost, 2, true},
      {"own first page, flat", "fodt", firstPage.flat(), PartSections::OneOwnStyle, 1, true},
      {"own first page, package", "odt", firstPage.package(), PartSections::OneOwnStyle, 1, true},
      {"first-page style that is its own next", "fodt", selfNext.flat(), PartSections::OneOwnStyle, 1, false},
      {"a table starts the body", "fodt", tableFirst.flat(), PartSections::OneOwnStyle, 1, false},
      {"RTF: the later section alone has a first page", "rtf",
       rtf("\\pard Text\\par\\sect\\sectd\\titlepg{\\headerf\\pard First\\par}\\pard More\\par"), PartSections::Lost, 2,
       false},
      {"RTF: the first section has a first page", "rtf",
       rtf("\\sectd\\titlepg{\\headerf\\pard First\\par}\\pard Text\\par\\sect\\sectd\\pard More\\par"),
       PartSections::Lost, 2, true},
      {"Word 2007: the later section alone has a first page", "docx",
       docx(wParagraph(QStringLiteral("Text")) + "<w:p><w:pPr><w:sectPr/></w:pPr></w:p>" +
            wParagraph(QStringLiteral("More")) + "<w:sectPr><w:titlePg/></w:sectPr>"),
       PartSections::Lost, 2, false},
  };
  QTemporaryDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QStringLiteral("part.") + c.ext);
    writeFile(path, c.bytes);
    EXPECT_EQ(word::detail::partSections(path), c.sections);
    const word::detail::PartFirstPage firstPage = word::detail::partFirstPage(path);
    EXPECT_EQ(firstPage.sections, c.count);
    EXPECT_EQ(firstPage.ownFirstPage, c.ownFirstPage);
  }
}
