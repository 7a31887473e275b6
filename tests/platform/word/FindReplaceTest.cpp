// Literal find and replace in every story: body, table, footnote, header and
// footer, in every copy of the page style.
#include "tests/platform/word/WordTestSupport.h"

using namespace wordtest;

namespace {

QString storyText(const std::shared_ptr<word::Document> &doc, word::StoryType type) {
  for (const word::Story &s : doc->stories())
    if (s.type() == type)
      return s.text();
  return QStringLiteral("(no such story)");
}

QByteArray replaceFixture() {
  const QString body =
      para(QStringLiteral("Dear <!Name!>, welcome to <!Product!>.")) +
      para(QStringLiteral("Codes: a.b*c? x\\y & z^p $1 [abc]")) + para(QStringLiteral("Near: axb*c? <!name!> <!NAME!>")) +
      QStringLiteral("<table:table><table:table-column/><table:table-row><table:table-cell>%1</table:table-cell>"
                     "</table:table-row></table:table>")
          .arg(para(QStringLiteral("Cell <!Name!>"))) +
      QStringLiteral("<text:p>Noted<text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>1"
                     "</text:note-citation><text:note-body>%1</text:note-body></text:note></text:p>")
          .arg(para(QStringLiteral("Note <!Name!>")));
  return fodt(body, QStringLiteral("Header <!Name!>"), QStringLiteral("Footer <!Product!> a.b*c?"));
}

} // namespace

TEST(WordFindReplace, LiteralEverywhereWithSpecialCharacters) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString templ = convert(app, dir.path(), QStringLiteral("template"), replaceFixture(), QStringLiteral("dot"));
  auto doc = app.documents().add(templ);
  // An odd-page section gives the header and footer two more copies.
  doc->selection().goToFirstSection();
  doc->selection().insertBreak(word::BreakType::SectionOddPage);
  doc->selection().insertAfter(QStringLiteral("Second section\r\n"));

  const struct {
    const char *find, *replacement;
    int count;
  } cases[] = {
      // body, cell, footnote, and the header in its three page styles
      {"<!Name!>", "Acme & Sons \\1 $0 ^p", 6},
      // nothing here is a pattern: body once, footer three times
      {"a.b*c?", "[dot star]", 4},
      {"x\\y & z^p $1 [abc]", "\\n&^t", 1},
      // an empty replacement removes the text
      {"<!Product!>", "", 4},
      {"not there", "x", 0},
  };
  // Where a text stands, by kind of story.
  const auto holding = [&](const char *text) {
    std::vector<word::StoryType> kinds = doc->storiesHolding(QString::fromUtf8(text));
    std::sort(kinds.begin(), kinds.end());
    return kinds;
  };
  using word::StoryType;
  EXPECT_EQ(holding("<!Name!>"), (std::vector<StoryType>{StoryType::MainText, StoryType::Footnotes,
                                                          StoryType::PrimaryHeader}));
  EXPECT_EQ(holding("<!Product!>"), (std::vector<StoryType>{StoryType::MainText, StoryType::PrimaryFooter}));
  for (const auto &c : cases)
    EXPECT_EQ(doc->replaceAll(QString::fromUtf8(c.find), QString::fromUtf8(c.replacement)), c.count) << c.find;
  EXPECT_TRUE(holding("<!Name!>").empty());
  EXPECT_TRUE(holding("<!Product!>").empty());
  EXPECT_EQ(holding("<!name!>"), std::vector<StoryType>{StoryType::MainText}) << "letter case must match";

  const QStringList body = lines(storyText(doc, word::StoryType::MainText));
  EXPECT_TRUE(body.contains(QStringLiteral("Dear Acme & Sons \\1 $0 ^p, welcome to .")));
  EXPECT_TRUE(body.contains(QStringLiteral("Codes: [dot star] \\n&^t")));
  EXPECT_TRUE(body.contains(QStringLiteral("Near: axb*c? <!name!> <!NAME!>"))) << "letter case must match";
  EXPECT_TRUE(body.contains(QStringLiteral("Cell Acme & Sons \\1 $0 ^p")));
  EXPECT_EQ(lines(storyText(doc, word::StoryType::Footnotes)), QStringList({QStringLiteral("Note Acme & Sons \\1 $0 ^p")}));
  EXPECT_EQ(lines(storyText(doc, word::StoryType::PrimaryHeader)),
            QStringList(QList<QString>(3, QStringLiteral("Header Acme & Sons \\1 $0 ^p"))));
  EXPECT_EQ(lines(storyText(doc, word::StoryType::PrimaryFooter)),
            QStringList(QList<QString>(3, QStringLiteral("Footer  [dot star]"))));

  // Letter case ignored on request.
  EXPECT_EQ(doc->replaceAll(QStringLiteral("<!name!>"), QStringLiteral("x"), word::MatchCase::Ignore), 2);

  // One story alone.
  for (word::Story &s : doc->stories()) {
    if (s.type() == word::StoryType::PrimaryFooter) {
      EXPECT_EQ(s.replaceAll(QStringLiteral("Footer"), QStringLiteral("Foot")), 3);
    }
  }
  EXPECT_EQ(lines(storyText(doc, word::StoryType::PrimaryFooter)),
            QStringList(QList<QString>(3, QStringLiteral("Foot  [dot star]"))));
  EXPECT_EQ(lines(storyText(doc, word::StoryType::PrimaryHeader)).value(0), QStringLiteral("Header Acme & Sons \\1 $0 ^p"));
  EXPECT_EQ(doc->replaceAll(QStringLiteral("Foot "), QStringLiteral("F")), 3) << "the body has no \"Foot \"";

  EXPECT_THROW(doc->replaceAll(QString(), QStringLiteral("x")), word::Error);

  // Read back from the saved Word document.
  const QString saved = dir.path() + QStringLiteral("/replaced.doc");
  doc->saveAs(saved);
  doc->close();
  auto back = app.documents().open(saved, true);
  EXPECT_TRUE(lines(back->text()).contains(QStringLiteral("Dear Acme & Sons \\1 $0 ^p, welcome to .")));
  EXPECT_TRUE(lines(storyText(back, word::StoryType::PrimaryHeader)).contains(QStringLiteral("Header Acme & Sons \\1 $0 ^p")));
  EXPECT_TRUE(lines(storyText(back, word::StoryType::PrimaryFooter)).contains(QStringLiteral("F [dot star]")));
  EXPECT_FALSE(back->text().contains(QStringLiteral("<!")));
  back->close();
}

// A SmartField split over two runs of formatting, behind a page number field
// (which takes up a character of its own), in a header and in the body; a
// replacement that holds the text it replaces is written once, not replaced
// again.
TEST(WordFindReplace, AcrossFormattingRunsBesideFieldsAndOnlyOnce) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString bold = QStringLiteral(
      "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>");
  const QString split = QStringLiteral("&lt;!Na<text:span text:style-name=\"B\">me!&gt;</text:span>");
  const QString templ = convert(
      app, dir.path(), QStringLiteral("template"),
      fodtXml(QStringLiteral("<text:p>Body %1 end</text:p>").arg(split),
              QStringLiteral("<text:p>Page <text:page-number text:select-page=\"current\">1</text:page-number> %1</text:p>")
                  .arg(split),
              QString(), bold),
      QStringLiteral("dot"));
  auto doc = app.documents().add(templ);
  EXPECT_EQ(doc->replaceAll(QStringLiteral("<!Name!>"), QStringLiteral("<!Name!> (Acme)")), 2);
  EXPECT_EQ(lines(doc->text()), QStringList({QStringLiteral("Body <!Name!> (Acme) end")}));
  EXPECT_EQ(lines(storyText(doc, word::StoryType::PrimaryHeader)), QStringList({QStringLiteral("Page 1 <!Name!> (Acme)")}));
  EXPECT_EQ(doc->replaceAll(QStringLiteral(" (Acme)"), QString()), 2);

  EXPECT_EQ(lines(storyText(doc, word::StoryType::PrimaryHeader)), QStringList({QStringLiteral("Page 1 <!Name!>")}));
  doc->close();
}

namespace {

// A text frame, a drawing shape with text and a group of two shapes, each
// holding `text`, anchored to one paragraph; the first shape of the group
// also holds <!Left!>.
QString framesAndShapes(const QString &where, const QString &text, const QString &style = QString()) {
  const QString t = xmlEscape(text);
  const auto shape = [](const QString &x, const QString &content) {
    return QStringLiteral("<draw:custom-shape text:anchor-type=\"paragraph\" svg:width=\"4cm\" svg:height=\"1.5cm\" "
                          "svg:x=\"%1\" svg:y=\"0cm\"><text:p>%2</text:p><draw:enhanced-geometry "
                          "svg:viewBox=\"0 0 21600 21600\" draw:type=\"rectangle\"/></draw:custom-shape>")
        .arg(x, content);
  };
  return QStringLiteral("<text:p%6><draw:frame text:anchor-type=\"paragraph\" svg:width=\"4cm\" svg:height=\"1.5cm\" "
                        "svg:x=\"0cm\" svg:y=\"0cm\"><draw:text-box><text:p>%1 frame %2</text:p></draw:text-box>"
                        "</draw:frame>%3<draw:g text:anchor-type=\"paragraph\">%4%5</draw:g>%1 words</text:p>")
      .arg(where, t, shape(QStringLiteral("4.5cm"), where + QStringLiteral(" shape ") + t),
           shape(QStringLiteral("9cm"), where + QStringLiteral(" grouped ") + t + QStringLiteral(" &lt;!Left!&gt;")),
           shape(QStringLiteral("13.5cm"), where + QStringLiteral(" second grouped ") + t),
           style.isEmpty() ? QString() : QStringLiteral(" text:style-name=\"%1\"").arg(style));
}

} // namespace

// Text frames and drawing shapes with text, alone and in a group, in the
// body and in a header, of OpenDocument parts (flat and packed) of two
// sections, the first with a page style and header of its own: the parts go
// in as Word 97 copies, in which all of them are drawing shapes with text.
// Every one is replaced, in the manual and in its saved file, and the look
// for what is left names them.
TEST(WordFindReplace, InFramesAndShapesOfOpenDocumentParts) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString templ = convert(app, dir.path(), QStringLiteral("template"), fodt(para(QStringLiteral("Manual"))),
                                QStringLiteral("dot"));
  const QByteArray part =
      fodtXml(framesAndShapes(QStringLiteral("Body"), QStringLiteral("<!Name!>"), QStringLiteral("P1")) +
                  QStringLiteral("<text:p text:style-name=\"P2\">Second section</text:p><text:p>Part ends</text:p>"),
              QString(), QString(),
              QStringLiteral("<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"Own\"/>"
                             "<style:style style:name=\"P2\" style:family=\"paragraph\" "
                             "style:master-page-name=\"Standard\"/>"))
          .replace("</office:master-styles>",
                   QStringLiteral("<style:master-page style:name=\"Own\" style:page-layout-name=\"pm1\"><style:header>"
                                  "%1</style:header></style:master-page></office:master-styles>")
                       .arg(framesAndShapes(QStringLiteral("Header"), QStringLiteral("<!Name!>")))
                       .toUtf8());
  const QString flat = dir.filePath(QStringLiteral("part.fodt"));
  writeFile(flat, part);
  const QString packed = convert(app, dir.path(), QStringLiteral("packed"), part, QStringLiteral("odt"));
  auto doc = app.documents().add(templ);
  for (const QString &path : {flat, packed}) {
    doc->selection().collapse(word::CollapseDirection::End);
    doc->selection().insertFile(path);
  }
  using word::StoryType;
  const auto holding = [&](const QString &text) {
    std::vector<StoryType> kinds = doc->storiesHolding(text);
    std::sort(kinds.begin(), kinds.end());
    return kinds;
  };
  EXPECT_EQ(holding(QStringLiteral("<!Name!>")), std::vector<StoryType>{StoryType::TextFrame});
  // Eight texts a part, each once.
  EXPECT_EQ(doc->replaceAll(QStringLiteral("<!Name!>"), QStringLiteral("Acme")), 16);
  EXPECT_TRUE(holding(QStringLiteral("<!Name!>")).empty());
  // One left on purpose is found where it is.
  EXPECT_EQ(holding(QStringLiteral("<!Left!>")), std::vector<StoryType>{StoryType::TextFrame});

  const QString saved = dir.filePath(QStringLiteral("manual.doc"));
  doc->saveAs(saved);
  doc->close();
  auto back = app.documents().open(saved, true);
  QString all = back->text();
  for (const word::Story &s : back->stories())
    all += QLatin1Char('\n') + s.text();
  back->close();
  EXPECT_FALSE(all.contains(QStringLiteral("<!Name!>"))) << all.toStdString();
  for (const char *where : {"Body", "Header"})
    for (const char *what : {"frame", "shape", "grouped", "second grouped"})
      EXPECT_EQ(all.count(QStringLiteral("%1 %2 Acme").arg(QLatin1String(where), QLatin1String(what))), 2)
          << where << " " << what << "\n" << all.toStdString();
}

// A token only in a header is said to be in the headers, not in the text; a
// comment holding two tokens is replaced twice, each time in full, also with
// a look between the two replacements; nothing is left behind.
TEST(WordFindReplace, AHeaderAloneAndACommentReplacedTwice) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString templ = convert(
      app, dir.path(), QStringLiteral("template"),
      fodtXml(QStringLiteral("<text:p>Body<office:annotation><dc:creator>Ann</dc:creator><text:p>Ask &lt;!A!&gt; "
                             "about &lt;!B!&gt; and &lt;!C!&gt;</text:p></office:annotation> text</text:p>"),
              para(QStringLiteral("Header <!Only!>")), QString()),
      QStringLiteral("dot"));
  auto doc = app.documents().add(templ);
  using word::StoryType;
  EXPECT_EQ(doc->storiesHolding(QStringLiteral("<!Only!>")), std::vector<StoryType>{StoryType::PrimaryHeader});
  EXPECT_EQ(doc->storiesHolding(QStringLiteral("<!A!>")), std::vector<StoryType>{StoryType::Comments});
  EXPECT_EQ(doc->replaceAll(QStringLiteral("<!Only!>"), QStringLiteral("Acme")), 1);
  EXPECT_EQ(doc->replaceAll(QStringLiteral("<!A!>"), QStringLiteral("Ann")), 1);
  EXPECT_EQ(doc->replaceAll(QStringLiteral("<!B!>"), QStringLiteral("Bob")), 1);
  EXPECT_TRUE(doc->storiesHolding(QStringLiteral("<!B!>")).empty());
  EXPECT_EQ(doc->replaceAll(QStringLiteral("<!C!>"), QStringLiteral("Cy")), 1);
  EXPECT_EQ(storyText(doc, StoryType::Comments), QStringLiteral("Ask Ann about Bob and Cy"));
  EXPECT_EQ(storyText(doc, StoryType::PrimaryHeader), QStringLiteral("Header Acme"));
  for (const char *token : {"<!Only!>", "<!A!>", "<!B!>", "<!C!>"})
    EXPECT_TRUE(doc->storiesHolding(QString::fromUtf8(token)).empty()) << token;
  doc->close();
}

// The texts of drawing shapes are read anew after every insert and let go of
// again, many times over in one document: the office stays up throughout and
// every shape's token is replaced each time.
TEST(WordFindReplace, ShapeTextsReadAndLetGoOfAgainAndAgainKeepTheOfficeUp) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString part = dir.filePath(QStringLiteral("shapes.fodt"));
  writeFile(part, fodtXml(framesAndShapes(QStringLiteral("Body"), QStringLiteral("<!Name!>")), QString(), QString(), QString()));
  auto doc = app.documents().add();
  for (int round = 1; round <= 25; ++round) {
    SCOPED_TRACE(round);
    doc->selection().collapse(word::CollapseDirection::End);
    doc->selection().insertFile(part);
    ASSERT_EQ(doc->storiesHolding(QStringLiteral("<!Name!>")), std::vector<word::StoryType>{word::StoryType::TextFrame});
    ASSERT_EQ(doc->replaceAll(QStringLiteral("<!Name!>"), QStringLiteral("Acme")), 4);
  }
  doc->close();
}
