// Sections: breaks to the next or an odd page, vertical centring of the
// cover's section, kept through a save as a Word document.
#include "tests/platform/word/WordTestSupport.h"

using namespace wordtest;

namespace {

// How often a Word document sets a section's vertical alignment to centred
// (the section property 0x301A with the value 1).
int centredSections(const QByteArray &doc) { return doc.count(QByteArray::fromHex("1a3001")); }

QStringList storyLines(const std::shared_ptr<word::Document> &doc, word::StoryType type) {
  for (const word::Story &s : doc->stories())
    if (s.type() == type)
      return lines(s.text());
  return {};
}

} // namespace

TEST(WordSections, NextAndOddPageBreaksAndACentredCover) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString templ = convert(app, dir.path(), QStringLiteral("template"), fodt(QString(), QStringLiteral("Page header"),
                                                                                 QStringLiteral("Page footer")),
                                QStringLiteral("dot"));
  auto doc = app.documents().add(templ);
  word::Selection &sel = doc->selection();
  // Writes a text and returns the page where it ends.
  auto write = [&](const QString &text) {
    sel.insertAfter(text);
    sel.collapse();
    return sel.pageNumber();
  };

  EXPECT_EQ(write(QStringLiteral("Cover page")), 1);
  sel.insertBreak(word::BreakType::SectionOddPage);
  EXPECT_TRUE(sel.isCollapsed());
  EXPECT_EQ(write(QStringLiteral("Alpha")), 3) << "page 2 is even: the odd-page section starts on 3";
  sel.insertBreak(word::BreakType::SectionNextPage);
  EXPECT_EQ(write(QStringLiteral("Beta")), 4);
  sel.insertBreak(word::BreakType::SectionOddPage);
  EXPECT_EQ(write(QStringLiteral("Gamma")), 5) << "page 5 is odd already: no blank page";
  // A section long enough for several pages runs on without blank pages.
  QStringList many;
  for (int i = 0; i < 90; ++i)
    many << QStringLiteral("Gamma line %1").arg(i);
  const int gammaEnd = write(many.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nGamma end"));
  EXPECT_GE(gammaEnd, 6);
  sel.insertBreak(word::BreakType::SectionOddPage);
  const int delta = write(QStringLiteral("Delta"));
  EXPECT_EQ(delta, gammaEnd % 2 ? gammaEnd + 2 : gammaEnd + 1);
  const int pages = doc->pageCount();
  EXPECT_EQ(pages, delta);

  // The cover's section is centred, and nothing else moves.
  sel.goToFirstSection();
  EXPECT_EQ(sel.pageNumber(), 1);
  sel.setVerticalAlignment(word::VerticalAlignment::Center);
  EXPECT_EQ(doc->pageCount(), pages);

  // Every section has the template's header and footer.
  const QStringList headers = storyLines(doc, word::StoryType::PrimaryHeader);
  EXPECT_GE(headers.size(), 3) << "the odd-page and centred sections have page styles of their own";
  for (const word::Story &s : doc->stories()) {
    if (s.type() == word::StoryType::PrimaryHeader) {
      EXPECT_EQ(s.text(), QStringList(QList<QString>(headers.size(), QStringLiteral("Page header"))).join('\n'))
          << "each copy holds the header once";
    }
  }

  const QString saved = dir.path() + QStringLiteral("/sections.doc");
  doc->saveAs(saved);
  EXPECT_EQ(centredSections(readFile(saved)), 1) << "only the cover's section is centred";
  doc->close();

  auto back = app.documents().open(saved, true);
  EXPECT_EQ(back->pageCount(), pages) << "the odd-page starts survive the Word format";
  EXPECT_EQ(lines(back->text()).first(), QStringLiteral("Cover page"));
  for (const QString &h : storyLines(back, word::StoryType::PrimaryHeader))
    EXPECT_EQ(h, QStringLiteral("Page header"));
  for (const QString &f : storyLines(back, word::StoryType::PrimaryFooter))
    EXPECT_EQ(f, QStringLiteral("Page footer"));
  back->close();
}

TEST(WordSections, BreaksOnlyInTheMainText) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString templ = convert(app, dir.path(), QStringLiteral("template"),
                                fodt(para(QStringLiteral("Body"))), QStringLiteral("dot"));
  auto doc = app.documents().add(templ);
  // A place inside a table cell: no section can start there.
  const QString part = convert(app, dir.path(), QStringLiteral("table"),
                               fodt(QStringLiteral("<table:table><table:table-column/><table:table-row><table:table-cell>"
                                                   "<text:p>Cell<text:bookmark text:name=\"InCell\"/></text:p>"
                                                   "</table:table-cell></table:table-row></table:table>")),
                               QStringLiteral("odt"));
  doc->selection().insertFile(part);
  doc->selection().goTo(QStringLiteral("InCell"));
  const int pages = doc->pageCount();
  EXPECT_THROW(doc->selection().insertBreak(word::BreakType::SectionNextPage), word::Error);
  EXPECT_THROW(doc->selection().setVerticalAlignment(word::VerticalAlignment::Center), word::Error);
  EXPECT_EQ(doc->pageCount(), pages);
  doc->close();
}
