// The selection: parts inserted at places, places taken over by the newest
// part, text written at places.
#include "tests/platform/word/WordTestSupport.h"

using namespace wordtest;

namespace {

struct Parts {
  QTemporaryDir dir;
  QString templ, cover, partA, partB, partC;
};

// A template, a cover page, and three parts: A and B bring "End" and
// "Summary" (B also as .odt), C brings no place at all.
Parts makeParts(word::Application &app) {
  Parts p;
  const QString d = p.dir.path();
  p.templ = convert(app, d, QStringLiteral("template"), fodt(paraWithPlace(QStringLiteral("TEMPLATE"), QStringLiteral("End"))),
                    QStringLiteral("dot"));
  p.cover = convert(app, d, QStringLiteral("cover"),
                    fodt(para(QStringLiteral("Cover title")) + paraWithPlace(QStringLiteral("Name: "), QStringLiteral("Cover1")) +
                         paraWithPlace(QStringLiteral("Title: "), QStringLiteral("Cover2")) +
                         paraWithPlace(QString(), QStringLiteral("End"))),
                    QStringLiteral("doc"));
  p.partA = convert(app, d, QStringLiteral("partA"),
                    fodt(heading(QStringLiteral("Part A"), QStringLiteral("PartA")) +
                         paraWithPlace(QStringLiteral("Part A body"), QStringLiteral("End")) +
                         paraWithPlace(QString(), QStringLiteral("Summary"))),
                    QStringLiteral("doc"));
  p.partB = convert(app, d, QStringLiteral("partB"),
                    fodt(heading(QStringLiteral("Part B")) + paraWithPlace(QString(), QStringLiteral("Summary")) +
                         paraWithPlace(QStringLiteral("Part B body"), QStringLiteral("End"))),
                    QStringLiteral("odt"));
  p.partC = convert(app, d, QStringLiteral("partC"),
                    fodt(heading(QStringLiteral("Part C")) + para(QStringLiteral("Part C body"))), QStringLiteral("doc"));
  return p;
}

// Insert a part the way the compiler does: the part, behind it, to "End",
// and a section break there.
void insertPart(word::Selection &sel, const QString &path, word::BreakType brk) {
  sel.insertFile(path);
  sel.collapse(word::CollapseDirection::End);
  sel.goTo(QStringLiteral("End"));
  sel.insertBreak(brk);
}

} // namespace

TEST(WordSelection, PartsGoInInOrderAndTheNewestPlaceWins) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  Parts p = makeParts(app);
  auto doc = app.documents().add(p.templ);
  word::Selection &sel = doc->selection();

  insertPart(sel, p.cover, word::BreakType::SectionOddPage);
  insertPart(sel, p.partA, word::BreakType::SectionNextPage);
  EXPECT_EQ(doc->bookmarkNames().count(QStringLiteral("End")), 1);
  // "End" is now part A's: writing there lands behind part A's body.
  insertPart(sel, p.partB, word::BreakType::SectionNextPage);
  insertPart(sel, p.partC, word::BreakType::SectionNextPage);

  // Every place once, under its own name: no renamed copies left over.
  QStringList names = doc->bookmarkNames();
  names.sort();
  EXPECT_EQ(names, QStringList({QStringLiteral("Cover1"), QStringLiteral("Cover2"), QStringLiteral("End"),
                                QStringLiteral("PartA"), QStringLiteral("Summary")}));

  // Texts at the places, as the compiler writes them.
  sel.goTo(QStringLiteral("Cover1"));
  sel.insertAfter(QStringLiteral("Acme Widgets"));
  sel.goTo(QStringLiteral("Cover2"));
  sel.insertAfter(QStringLiteral("Installation Guide"));
  sel.goTo(QStringLiteral("Summary"));
  sel.insertAfter(QStringLiteral("First"));
  sel.insertAfter(QStringLiteral("\r\n"));
  EXPECT_EQ(sel.text(), QStringLiteral("First\n")) << "the selection grows over what is written";
  sel.collapse(word::CollapseDirection::End);
  EXPECT_TRUE(sel.isCollapsed());
  sel.insertAfter(QStringLiteral("Second"));
  sel.goTo(QStringLiteral("End"));
  sel.insertAfter(QStringLiteral("<end>"));

  EXPECT_EQ(lines(doc->text()), QStringList({
                                    QStringLiteral("Cover title"),
                                    QStringLiteral("Name: Acme Widgets"),
                                    QStringLiteral("Title: Installation Guide"),
                                    QStringLiteral("Part A"),
                                    QStringLiteral("Part A body"),
                                    QStringLiteral("Part B"),
                                    QStringLiteral("First"),
                                    QStringLiteral("Second"),
                                    QStringLiteral("Part B body<end>"),
                                    QStringLiteral("Part C"),
                                    QStringLiteral("Part C body"),
                                    QStringLiteral("TEMPLATE"),
                                }));

  // The cover page is page 1; part A, after an odd-page break, starts on page
  // 3 at the very top (no empty line in front of its heading).
  sel.goTo(QStringLiteral("PartA"));
  EXPECT_EQ(sel.pageNumber(), 3);
  sel.goToFirstSection();
  EXPECT_EQ(sel.pageNumber(), 1);
  EXPECT_TRUE(doc->text().startsWith(QStringLiteral("Cover title")));
  doc->close();
}

TEST(WordSelection, FailedInsertsAndMovesChangeNothing) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  auto doc = app.documents().add();
  word::Selection &sel = doc->selection();
  sel.insertAfter(QStringLiteral("Start"));
  const QString before = doc->text();

  const QString missing = dir.path() + QStringLiteral("/missing.doc");
  try {
    sel.insertFile(missing);
    FAIL() << "a missing part must be an error";
  } catch (const word::Error &e) {
    EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
  }
  // Not a document at all.
  EXPECT_THROW(sel.insertFile(dir.path()), word::Error);
  try {
    sel.goTo(QStringLiteral("Nowhere"));
    FAIL() << "a missing place must be an error";
  } catch (const word::Error &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("Nowhere"))) << e.message().toStdString();
  }
  EXPECT_EQ(doc->text(), before);
  EXPECT_EQ(sel.text(), QStringLiteral("Start")) << "the selection stays where it was";
  doc->close();
}

// A Word 2007 document as the office writes it when converting (which it
// reads back as its own "Office Open XML" kind, not as Word's) goes in like
// any other, also under a .doc name.
TEST(WordSelection, WordDocumentsTheOfficeWroteGoIn) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString docx = QStringLiteral(TOVU_SOURCE_DIR "/tests/platform/word/fixtures/office-written.docx");
  const QString namedDoc = dir.path() + QStringLiteral("/office-written.doc");
  ASSERT_TRUE(QFile::copy(docx, namedDoc));
  for (const QString &part : {docx, namedDoc}) {
    SCOPED_TRACE(part.toStdString());
    auto doc = app.documents().add();
    word::Selection &sel = doc->selection();
    EXPECT_EQ(sel.insertFile(part), QStringList{QStringLiteral("End")});
    EXPECT_EQ(lines(doc->text()), QStringList({QStringLiteral("Part D"), QStringLiteral("Part D body")}));
    doc->close();
  }
}
