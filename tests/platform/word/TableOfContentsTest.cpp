// The table of contents of a compiled manual: updated from the topics'
// headings with the pages they ended up on.
#include "tests/platform/word/WordTestSupport.h"

using namespace wordtest;

// The table's entries, without a title line.
static QStringList entries(const word::TableOfContents &toc) {
  QStringList l = lines(toc.text());
  l.removeAll(QStringLiteral("Contents"));
  return l;
}

// Enough topics that the updated table runs over two pages and moves every
// topic one page on: the page numbers must be those of the final layout.
TEST(WordTableOfContents, UpdateListsEveryHeadingWithItsPage) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString templ = convert(app, dir.path(), QStringLiteral("template"), fodt(paraWithPlace(QString(), QStringLiteral("End"))),
                                QStringLiteral("dot"));
  const QString tocPart = convert(app, dir.path(), QStringLiteral("toc"),
                                  fodt(para(QStringLiteral("In this manual")) + tableOfContents() +
                                       paraWithPlace(QString(), QStringLiteral("TOC")) + paraWithPlace(QString(), QStringLiteral("End"))),
                                  QStringLiteral("doc"));
  const int topics = 70;
  QStringList topicFiles;
  // The first topics are Word documents, the rest RTF written here (quicker
  // to make).
  for (int k = 1; k <= topics; ++k) {
    if (k <= 3) {
      topicFiles << convert(app, dir.path(), QStringLiteral("topic%1").arg(k),
                            fodt(heading(QStringLiteral("Topic %1").arg(k), QStringLiteral("Topic%1").arg(k)) +
                                 paraWithPlace(QStringLiteral("About topic %1.").arg(k), QStringLiteral("End"))),
                            QStringLiteral("doc"));
      continue;
    }
    const QString path = dir.path() + QStringLiteral("/topic%1.rtf").arg(k);
    writeFile(path, rtfTopic(QStringLiteral("Topic %1").arg(k), QStringLiteral("Topic%1").arg(k),
                             QStringLiteral("About topic %1.").arg(k)));
    topicFiles << path;
  }

  auto doc = app.documents().add(templ);
  EXPECT_EQ(doc->tablesOfContentsCount(), 0);
  EXPECT_THROW(doc->tableOfContents(1), word::Error);
  word::Selection &sel = doc->selection();
  for (const QString &part : QStringList(tocPart) + topicFiles) {
    sel.insertFile(part);
    sel.collapse();
    sel.goTo(QStringLiteral("End"));
    sel.insertBreak(word::BreakType::SectionNextPage);
  }
  ASSERT_EQ(doc->tablesOfContentsCount(), 1);
  sel.goTo(QStringLiteral("TOC"));
  word::TableOfContents toc = doc->tableOfContents(1);
  toc.update();

  QStringList expected;
  for (int k = 1; k <= topics; ++k) {
    sel.goTo(QStringLiteral("Topic%1").arg(k));
    expected << QStringLiteral("Topic %1\t%2").arg(k).arg(sel.pageNumber());
  }
  sel.goTo(QStringLiteral("Topic1"));
  EXPECT_EQ(sel.pageNumber(), 3) << "the table fills two pages, so the first topic is on page 3";
  EXPECT_EQ(entries(toc), expected);
  EXPECT_THROW(doc->tableOfContents(2), word::Error);

  // Saved as a Word document and read back, the table is still there.
  const QString saved = dir.path() + QStringLiteral("/manual.doc");
  doc->saveAs(saved);
  doc->close();
  auto back = app.documents().open(saved, true);
  ASSERT_EQ(back->tablesOfContentsCount(), 1);
  EXPECT_EQ(entries(back->tableOfContents(1)), expected);
  back->close();
}
