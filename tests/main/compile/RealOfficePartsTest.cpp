// Builds against the real office from topic documents that are not like the
// demo's: a topic without the place "End", a topic whose headers belong to a
// page style of its own second section, a damaged topic. Each manual is read
// back from the saved file.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "main/compile/DCEModule.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/OfficeDriver.h"
#include "main/compile/SmartFieldModule.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/Import.h"
#include "platform/word/Word.h"
#include "tests/platform/word/WordTestSupport.h"
#include "tests/support/ProtectedDocument.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/TestOffice.h"

namespace {

const QString kDemoSettings = QStringLiteral(TOVU_BIN_DIR "/../demo/demo.gvs");

// A topic as RTF: a heading and a paragraph, with or without the place "End"
// at its end.
QByteArray rtfTopicWithoutEnd(const QString &headingText, const QString &body) {
  return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                        "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}"
                        "\\pard\\plain\\s1\\outlinelevel0 %1\\par"
                        "\\pard\\plain\\s0 %2\\par}")
      .arg(headingText, body)
      .toLatin1();
}

// A topic in two sections, each with a page style of its own: the first,
// landscape, with a header and a footer, and with `leftHeader` a header of its
// own for left pages (in a table), the second with a header and a footer;
// each holding `label` and `token`; the place "End" at its end.
QByteArray twoSectionTopic(const QString &label, const QString &token, bool leftHeader = false) {
  const QString t = (label + token).toHtmlEscaped();
  const QString left = leftHeader ? QStringLiteral("<style:header-left><table:table table:name=\"LeftHeader\">"
                                                   "<table:table-column/><table:table-row><table:table-cell><text:p>"
                                                   "Left header for section-0 %1</text:p></table:table-cell>"
                                                   "</table:table-row></table:table></style:header-left>")
                                        .arg(t)
                                  : QString();
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
             "<office:automatic-styles>"
             "<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"Part_20_One\"/>"
             "<style:style style:name=\"P2\" style:family=\"paragraph\" style:master-page-name=\"Part_20_Two\"/>"
             "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" "
             "fo:page-height=\"29.7cm\" fo:margin-top=\"2cm\" fo:margin-bottom=\"2cm\" fo:margin-left=\"2cm\" "
             "fo:margin-right=\"2cm\"/></style:page-layout>"
             "<style:page-layout style:name=\"pm2\"><style:page-layout-properties fo:page-width=\"29.7cm\" "
             "fo:page-height=\"21cm\" style:print-orientation=\"landscape\" fo:margin-top=\"1cm\" "
             "fo:margin-bottom=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\"/></style:page-layout>"
             "</office:automatic-styles>"
             "<office:master-styles>"
             "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
             "<style:master-page style:name=\"Part_20_One\" style:display-name=\"Part One\" "
             "style:page-layout-name=\"pm2\"><style:header><text:p>Header for section-0 %1</text:p></style:header>%3"
             "<style:footer><text:p>Footer for section-0 %1</text:p></style:footer></style:master-page>"
             "<style:master-page style:name=\"Part_20_Two\" style:display-name=\"Part Two\" "
             "style:page-layout-name=\"pm1\"><style:header><text:p>Header for section-1 %1</text:p></style:header>"
             "<style:footer><text:p>Footer for section-1 %1</text:p></style:footer></style:master-page>"
             "</office:master-styles>"
             "<office:body><office:text>"
             "<text:p text:style-name=\"P1\">Sections topic, part one, %2</text:p>"
             "<text:p text:style-name=\"P2\">Sections topic, part two</text:p>"
             "<text:p>Sections topic ends<text:bookmark text:name=\"End\"/></text:p>"
             "</office:text></office:body></office:document>\n")
      .arg(t, token.toHtmlEscaped(), left)
      .toUtf8();
}

// A topic of one section whose first paragraph names a page style of its own,
// with its own header, and the place "End" at its end.
QByteArray oneSectionTopicWithOwnStyle() {
  return QByteArrayLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
      "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
      "<office:automatic-styles>"
      "<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"Own_20_Page\"/>"
      "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" "
      "fo:page-height=\"29.7cm\" fo:margin-top=\"2cm\" fo:margin-bottom=\"2cm\" fo:margin-left=\"2cm\" "
      "fo:margin-right=\"2cm\"/></style:page-layout>"
      "</office:automatic-styles>"
      "<office:master-styles>"
      "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
      "<style:master-page style:name=\"Own_20_Page\" style:display-name=\"Own Page\" "
      "style:page-layout-name=\"pm1\"><style:header><text:p>Header of a one-section topic</text:p></style:header>"
      "</style:master-page>"
      "</office:master-styles>"
      "<office:body><office:text>"
      "<text:p text:style-name=\"P1\">Body of the third topic.<text:bookmark text:name=\"End\"/></text:p>"
      "</office:text></office:body></office:document>\n");
}

// The same topic written as RTF (the office's own RTF of it loses the text).
QByteArray twoSectionRtfTopic(const QString &label, const QString &token) {
  const QString t = label + token;
  return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw11906\\paperh16838"
                        "\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\margtsxn567\\margbsxn567"
                        "{\\header\\pard\\plain Header for section-0 %1\\par}"
                        "{\\footer\\pard\\plain Footer for section-0 %1\\par}"
                        "\\pard\\plain Sections topic, part one, %2\\par"
                        "\\sect\\sectd\\pgwsxn11906\\pghsxn16838"
                        "{\\header\\pard\\plain Header for section-1 %1\\par}"
                        "{\\footer\\pard\\plain Footer for section-1 %1\\par}"
                        "\\pard\\plain Sections topic, part two\\par"
                        "\\pard\\plain Sections topic ends{\\*\\bkmkstart End}{\\*\\bkmkend End}\\par}")
      .arg(t, token)
      .toLatin1();
}

// The main window on the demo Product, with the first `topics.size()` topics
// ticked and their documents replaced by `topics`, the conclusion chosen and
// nothing else optional.
void chooseTopics(MainWindow &w, const QStringList &topics) {
  ASSERT_TRUE(w.Load());
  for (QCheckBox *box : {w.CoverPage, w.CourseBrief, w.TOC, w.SmartFieldChk})
    box->setChecked(false);
  w.Conclusion->setChecked(true);
  for (int n = 1; n <= 10; ++n)
    w.UserDef[n]->setChecked(false);
  for (int k = 0; k < topics.size(); ++k) {
    w.Check[k]->click();
    MainWindowViewModule::TopicData.paths[k] = topics[k];
  }
}

void build(MainWindow &w, const QString &manual) {
  w.OutputDocument->setText(manual);
  DCEWindow &compiling = DCEWindow::instance();
  compiling.show();
  compiling.initDCEModule();
}

// Every text of a saved manual: the main text and every story (headers and
// footers of every page style included).
struct ReadBack {
  QString body;
  QStringList stories;
  QString all() const { return body + QLatin1Char('\n') + stories.join(QLatin1Char('\n')); }
};

ReadBack readBack(word::Application &app, const QString &path) {
  ReadBack r;
  auto doc = app.documents().open(path, true);
  r.body = doc->text();
  for (const word::Story &s : doc->stories())
    if (s.type() != word::StoryType::MainText)
      r.stories << s.text();
  doc->close();
  return r;
}

// Where each of `needles` is in `text`, in order; -1 for one that is missing.
QList<qsizetype> positions(const QString &text, const QStringList &needles) {
  QList<qsizetype> at;
  for (const QString &n : needles)
    at << text.indexOf(n);
  return at;
}

bool ascending(const QList<qsizetype> &at) {
  for (qsizetype i = 0; i < at.size(); ++i)
    if (at[i] < 0 || (i > 0 && at[i] <= at[i - 1]))
      return false;
  return true;
}

// The header and footer of each page of a saved manual, one line a page,
// "landscape" in front for a page wider than high.
QStringList pageHeaders(word::Application &app, const QString &path) {
  auto doc = app.documents().open(path, true);
  QStringList lines;
  for (const word::Document::Page &p : doc->pages())
    lines << (p.width > p.height ? QStringLiteral("landscape ") : QString()) + p.header.trimmed() +
                 QStringLiteral(" | ") + p.footer.trimmed();
  doc->close();
  return lines;
}

// The demo template's header, its SmartField replaced.
const QString kManualHeader = QStringLiteral("Brewmaster 3000 \u2013 prepared for ACME Coffee");

// Checks, page by page, that the pages in `own` (page number: label) show the
// first section of the two-section topic of that label, its SmartField
// replaced, and that every other page shows the manual's header.
void expectOwnHeadersOnlyOn(const QStringList &pages, const QMap<int, QString> &own,
                            const QString &header = QStringLiteral("Header")) {
  for (qsizetype i = 0; i < pages.size(); ++i) {
    const QString page = pages[i];
    SCOPED_TRACE(QStringLiteral("page %1 of\n%2").arg(i + 1).arg(pages.join('\n')).toStdString());
    if (own.contains(int(i) + 1)) {
      const QString label = own[int(i) + 1];
      EXPECT_EQ(page, QStringLiteral("landscape %2 for section-0 %1ACME Coffee | Footer for section-0 %1ACME Coffee")
                          .arg(label, header));
    } else {
      EXPECT_TRUE(page.startsWith(kManualHeader + QStringLiteral(" | Trainer: "))) << page.toStdString();
    }
  }
}

// Whether a process listens on `pipe` with an office's command line.
bool officeListensOn(const QString &pipe) {
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
    if (entry.at(0).isDigit() && cmdline.open(QIODevice::ReadOnly) &&
        cmdline.readAll().contains(QByteArray("pipe,name=") + pipe.toUtf8() + ';'))
      return true;
  }
  return false;
}

class RealOfficeParts : public ::testing::Test {
protected:
  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, dir;
  word::OfficeOptions options;
  MainWindow *w = nullptr;
  std::unique_ptr<MainWindow> window;

  void SetUp() override {
    if (word::OfficeOptions::findProgram().isEmpty())
      GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    ASSERT_TRUE(reg::importSettingsFile(kDemoSettings).ok);
    options = testOptions(QStringLiteral("parts"), profile.path());
    DCEModule::setDriverFactory([this] { return std::make_unique<OfficeDriver>(options); });
    MainWindow::setProgramEnder([] {});
    window = std::make_unique<MainWindow>();
    w = window.get();
  }
  void TearDown() override {
    if (DCEModule::WordApp)
      DCEWindow::instance().CloseAndReturn();
    DCEModule::setDriverFactory(nullptr);
    MainWindow::setProgramEnder(nullptr);
    // No office of this test is left behind.
    try {
      auto left = word::Application::attach(options);
      left->quit();
    } catch (...) {
    }
  }

  QString path(const QString &name) const { return dir.filePath(name); }
};

// Topics without "End" around one with it, the last a flat OpenDocument
// text: each is whole in its place (before the next topic and the
// conclusion), and the Build ends without a word of it: there is nothing for
// the user to do.
TEST_F(RealOfficeParts, ATopicWithoutEndKeepsItsPlace) {
  const QString first = path("first.rtf"), second = path("second.rtf"), third = path("third.fodt");
  writeFile(first, rtfTopicWithoutEnd("First topic", "Body of the first topic."));
  writeFile(second, wordtest::rtfTopic("Second topic", "Second", "Body of the second topic, which has an End."));
  writeFile(third, wordtest::fodt(wordtest::heading(QStringLiteral("Third topic")) +
                                  wordtest::para(QStringLiteral("Body of the third topic."))));
  chooseTopics(*w, {first, second, third});
  const QString manual = path("manual.doc");
  build(*w, manual);
  ASSERT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
  EXPECT_TRUE(DCEModule::LastOutcome.leftOut.isEmpty()) << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
  EXPECT_TRUE(script.shown().isEmpty());
  EXPECT_FALSE(officeListensOn(options.pipeName + QStringLiteral("-parts")))
      << "the office that copied the parts ended with the Build";
  DCEWindow::instance().CloseAndReturn();

  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quit{app.get()};
  const QString text = readBack(*app, manual).body;
  EXPECT_TRUE(ascending(positions(text, {"Body of the first topic.", "Body of the second topic",
                                         "Body of the third topic.", "You have covered:"})))
      << text.toStdString();
}

// A topic of two sections, each with its own header and footer, between
// topics of one, as a Word 97, Word 2007, RTF and OpenDocument file: as a word
// processor inserts a document, its first section keeps its own page setup
// (header, footer, landscape pages), SmartField replaced, and its last one
// takes the manual's, so that the later topic and the conclusion carry the
// manual's header, never the topic's. The later topic is of one section that
// names a page style of its own: it too goes in with the manual's.
TEST_F(RealOfficeParts, ATopicsFirstSectionsKeepTheirOwnPageSetup) {
  const QString token = QStringLiteral("<!Customer Name!>");
  const QString first = path("first.rtf");
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  QString third;
  const QStringList kinds = {QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("rtf"), QStringLiteral("odt")};
  QStringList parts;
  {
    auto app = word::Application::attachOrStart(options);
    const QuitAtTheEnd quit{app.get()};
    third = wordtest::convert(*app, dir.path(), QStringLiteral("third"), oneSectionTopicWithOwnStyle(),
                              QStringLiteral("odt"));
    for (const QString &kind : kinds) {
      const QString label = kind + QLatin1Char(' ');
      if (kind == QLatin1String("rtf")) {
        parts << path(QStringLiteral("sections-rtf.rtf"));
        writeFile(parts.last(), twoSectionRtfTopic(label, token));
      } else {
        parts << wordtest::convert(*app, dir.path(), QStringLiteral("sections-") + kind, twoSectionTopic(label, token),
                                   kind);
      }
    }
  }
  for (qsizetype k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(kinds[k].toStdString());
    chooseTopics(*w, {first, parts[k], third});
    w->SmartFieldChk->setChecked(true);
    SmartFieldModule::Fields = {{token, QStringLiteral("ACME Coffee")}};
    const QString manual = path(QStringLiteral("manual-%1.doc").arg(kinds[k]));
    build(*w, manual);
    ASSERT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
    DCEWindow::instance().CloseAndReturn();

    auto app = word::Application::attachOrStart(options);
    const QuitAtTheEnd quit{app.get()};
    // The first topic; the topic's own first section; its second section,
    // the third topic and the conclusion in the manual's setup.
    const QStringList pages = pageHeaders(*app, manual);
    EXPECT_EQ(pages.size(), 5) << pages.join('\n').toStdString();
    expectOwnHeadersOnlyOn(pages, {{2, kinds[k] + QLatin1Char(' ')}});
    const QString text = readBack(*app, manual).body;
    EXPECT_TRUE(ascending(positions(text, {"Body of the first topic.", "Sections topic, part one",
                                           "Sections topic, part two", "Body of the third topic.",
                                           "You have covered:"})))
        << text.toStdString();
  }
}

// SmartFields in the headers and footers that topics made from Word 97
// documents keep are replaced in the saved manual, however many such topics
// it holds: the office's import names their page styles alike ("Convert 0",
// ...), and from the third one on a handle kept of a style renamed since
// would hide the new one of that name.
TEST_F(RealOfficeParts, SmartFieldsAreReplacedInEveryHeaderAndFooter) {
  const QString token = QStringLiteral("<!Customer Name!>");
  const QStringList labels = {QStringLiteral("Topic A "), QStringLiteral("Topic B "), QStringLiteral("Topic C ")};
  QStringList sections;
  {
    auto app = word::Application::attachOrStart(options);
    const QuitAtTheEnd quit{app.get()};
    for (int k = 0; k < labels.size(); ++k)
      sections << wordtest::convert(*app, dir.path(), QStringLiteral("sections-%1").arg(k),
                                    twoSectionTopic(labels[k], token, true), QStringLiteral("doc"));
  }
  const QString first = path("first.rtf"), third = path("third.rtf");
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  writeFile(third, wordtest::rtfTopic("Third topic", "Third", "Body of the third topic."));
  chooseTopics(*w, {first, sections[0], sections[1], sections[2], third});
  w->SmartFieldChk->setChecked(true);
  SmartFieldModule::Fields = {{token, QStringLiteral("ACME Coffee")}};
  const QString manual = path("manual.doc");
  build(*w, manual);
  ASSERT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
  EXPECT_TRUE(DCEModule::LastOutcome.leftOut.isEmpty()) << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
  DCEWindow::instance().CloseAndReturn();

  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quit{app.get()};
  const ReadBack back = readBack(*app, manual);
  EXPECT_FALSE(back.all().contains(token)) << back.all().toStdString();
  // Each topic's first section has one page, an even one, so its left-page
  // header shows; its right-page header is on no page yet.
  const QString stories = back.stories.join('\n');
  for (const QString &label : labels) {
    const QString right = QStringLiteral("Header for section-0 %1ACME Coffee").arg(label);
    EXPECT_TRUE(stories.contains(right)) << right.toStdString() << "\n" << stories.toStdString();
  }
  const QStringList pages = pageHeaders(*app, manual);
  EXPECT_EQ(pages.size(), 9) << pages.join('\n').toStdString();
  expectOwnHeadersOnlyOn(pages, {{2, labels[0]}, {4, labels[1]}, {6, labels[2]}}, QStringLiteral("Left header"));
}

// A Word 2007 topic of many pages whose footnotes and endnotes hold
// SmartFields, anchored in table cells and in body text, some far on:
// pages the office lays out only later, so its search does not reach those
// notes when the replace runs.
QByteArray notesTopic() {
  const auto run = [](const QByteArray &text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; };
  const auto ref = [](const QByteArray &kind, int id) {
    return "<w:r><w:" + kind + "Reference w:id=\"" + QByteArray::number(id) + "\"/></w:r>";
  };
  const auto cell = [](const QByteArray &content, const QByteArray &merge = QByteArray()) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/>" + merge + "</w:tcPr><w:p>" + content + "</w:p></w:tc>";
  };
  // A cell spanning two rows, and one spanning two columns below.
  const auto table = [&](int at) {
    return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
           "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
           cell(run("Rowspan") + ref("footnote", at), "<w:vMerge w:val=\"restart\"/>") + cell(run("B1")) +
           cell(run("C1")) + "</w:tr><w:tr>" + cell(QByteArray(), "<w:vMerge/>") + cell(run("B2")) + cell(run("C2")) +
           "</w:tr><w:tr>" + cell(run("Colspan") + ref("endnote", at), "<w:gridSpan w:val=\"2\"/>") + cell(run("C3")) +
           "</w:tr></w:tbl>";
  };
  QByteArray body;
  const auto filler = [&](int from, int to) {
    for (int k = from; k < to; ++k)
      body += wordtest::wParagraph(QStringLiteral("Filler paragraph %1 of the notes topic, long enough to fill a good "
                                                  "part of a line and then some more words on the next one.")
                                       .arg(k));
  };
  body += wordtest::wParagraph(QStringLiteral("Notes topic begins."));
  filler(0, 20);
  body += table(2);
  body += "<w:p>" + run("Body words") + ref("footnote", 3) + run(" and more") + ref("endnote", 3) + "</w:p>";
  filler(20, 3000);
  body += table(4);
  body += "<w:p>" + run("Last words") + ref("footnote", 5) + ref("endnote", 5) + "</w:p>";
  const auto notes = [](const QByteArray &kind) {
    QByteArray xml = "<w:" + kind + " w:type=\"separator\" w:id=\"0\"><w:p><w:r><w:separator/></w:r></w:p></w:" + kind +
                     "><w:" + kind + " w:type=\"continuationSeparator\" w:id=\"1\"><w:p><w:r><w:continuationSeparator/>"
                     "</w:r></w:p></w:" + kind + ">";
    const QByteArray said[] = {"Site &lt;!Site Name!&gt; for &lt;!Customer Name!&gt;", "Customer &lt;!Customer Name!&gt;",
                               "At &lt;!Site Name!&gt;"};
    for (int id = 2; id <= 5; ++id)
      xml += "<w:" + kind + " w:id=\"" + QByteArray::number(id) + "\"><w:p><w:r><w:t xml:space=\"preserve\">" + kind +
             " " + QByteArray::number(id) + ": " + said[(id - 2) % 3] + "</w:t></w:r></w:p></w:" + kind + ">";
    return xml;
  };
  return wordtest::docx(body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>",
                        {{"footnotes", 1, notes("footnote")}, {"endnotes", 1, notes("endnote")}});
}

// Every SmartField in the notes of a long topic is replaced, in a first
// Build and in a repeated one, whether the office has laid out the note's
// page or not, and the Build has nothing to say. In the repeated Build (the
// topic's copy made already) the office's search reaches none of the notes
// when the replace runs: only the look at every note replaces them there.
TEST_F(RealOfficeParts, SmartFieldsAreReplacedInEveryNote) {
  const QString topic = path("notes.docx"), first = path("first.rtf");
  writeFile(topic, notesTopic());
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    chooseTopics(*w, {first, topic});
    w->SmartFieldChk->setChecked(true);
    SmartFieldModule::Fields = {{QStringLiteral("<!Site Name!>"), QStringLiteral("Riverside")},
                                {QStringLiteral("<!Customer Name!>"), QStringLiteral("ACME Coffee")}};
    const QString manual = path(QStringLiteral("manual-%1.doc").arg(round));
    build(*w, manual);
    ASSERT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
    EXPECT_TRUE(DCEModule::LastOutcome.leftOut.isEmpty()) << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
    DCEWindow::instance().CloseAndReturn();

    auto app = word::Application::attachOrStart(options);
    const QuitAtTheEnd quit{app.get()};
    const ReadBack back = readBack(*app, manual);
    const QString notes = back.stories.join('\n');
    for (const auto &field : SmartFieldModule::Fields)
      EXPECT_FALSE(back.all().contains(field.token)) << notes.toStdString();
    for (const char *kind : {"footnote", "endnote"})
      for (const QString &said : {QStringLiteral("%1 2: Site Riverside for ACME Coffee"),
                                  QStringLiteral("%1 3: Customer ACME Coffee"), QStringLiteral("%1 4: At Riverside"),
                                  QStringLiteral("%1 5: Site Riverside for ACME Coffee")})
        EXPECT_TRUE(notes.contains(said.arg(QLatin1String(kind)))) << said.arg(kind).toStdString() << "\n"
                                                                 << notes.toStdString();
  }
}

// A flat OpenDocument topic of two sections whose body and whose first
// section's header each hold a text frame, a drawing shape and a group of two
// shapes with `token` in their text.
QByteArray framesAndShapesTopic(const QString &token) {
  const QString t = token.toHtmlEscaped();
  const auto shape = [](const QString &x, const QString &text) {
    return QStringLiteral("<draw:custom-shape text:anchor-type=\"paragraph\" svg:width=\"4cm\" svg:height=\"1.5cm\" "
                          "svg:x=\"%1\" svg:y=\"0cm\"><text:p>%2</text:p><draw:enhanced-geometry "
                          "svg:viewBox=\"0 0 21600 21600\" draw:type=\"rectangle\"/></draw:custom-shape>")
        .arg(x, text);
  };
  const auto anchored = [&](const QString &where, const QString &style) {
    return QStringLiteral("<text:p%1><draw:frame text:anchor-type=\"paragraph\" svg:width=\"4cm\" svg:height=\"1.5cm\" "
                          "svg:x=\"0cm\" svg:y=\"0cm\"><draw:text-box><text:p>%2 frame %3</text:p></draw:text-box>"
                          "</draw:frame>%4<draw:g text:anchor-type=\"paragraph\">%5%6</draw:g>%2 words</text:p>")
        .arg(style, where, t, shape(QStringLiteral("4.5cm"), where + QStringLiteral(" shape ") + t),
             shape(QStringLiteral("9cm"), where + QStringLiteral(" grouped ") + t),
             shape(QStringLiteral("13.5cm"), where + QStringLiteral(" second grouped ") + t));
  };
  return wordtest::fodtXml(
             anchored(QStringLiteral("Body"), QStringLiteral(" text:style-name=\"P1\"")) +
                 QStringLiteral("<text:p text:style-name=\"P2\">Second section</text:p>"
                                "<text:section text:name=\"Locked\" text:protected=\"true\"><text:p>Locked "
                                "&lt;!Site!&gt;</text:p></text:section><text:p>Topic ends"
                                "<text:bookmark text:name=\"End\"/></text:p>"),
             QString(), QString(),
             QStringLiteral("<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"Own\"/>"
                            "<style:style style:name=\"P2\" style:family=\"paragraph\" "
                            "style:master-page-name=\"Standard\"/>"))
      .replace("</office:master-styles>",
               QStringLiteral("<style:master-page style:name=\"Own\" style:page-layout-name=\"pm1\"><style:header>%1"
                              "</style:header></style:master-page></office:master-styles>")
                   .arg(anchored(QStringLiteral("Header"), QString()))
                   .toUtf8());
}

// SmartFields in the text frames, drawing shapes and grouped shapes of an
// OpenDocument topic, in its body and in its header, are replaced in a first
// Build and in a repeated one, and the Build says nothing of them; of a
// SmartField in a section its author protected, which no replace changes, it
// says where it is still.
TEST_F(RealOfficeParts, SmartFieldsAreReplacedInFramesAndShapes) {
  const QString topic = path("shapes.fodt"), first = path("first.rtf");
  writeFile(topic, framesAndShapesTopic(QStringLiteral("<!Customer Name!>")));
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    chooseTopics(*w, {first, topic});
    w->SmartFieldChk->setChecked(true);
    SmartFieldModule::Fields = {{QStringLiteral("<!Customer Name!>"), QStringLiteral("ACME Coffee")},
                                {QStringLiteral("<!Site!>"), QStringLiteral("Plant 7")}};
    const QString manual = path(QStringLiteral("manual-%1.doc").arg(round));
    build(*w, manual);
    ASSERT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
    EXPECT_EQ(DCEModule::LastOutcome.leftOut,
              QStringList{QStringLiteral("The SmartField <!Site!> is still in the text of the manual: it could not be "
                                         "replaced there.")});
    DCEWindow::instance().CloseAndReturn();

    auto app = word::Application::attachOrStart(options);
    const QuitAtTheEnd quit{app.get()};
    const ReadBack back = readBack(*app, manual);
    EXPECT_FALSE(back.all().contains(QStringLiteral("<!Customer Name!>"))) << back.all().toStdString();
    EXPECT_TRUE(back.all().contains(QStringLiteral("Locked <!Site!>"))) << back.all().toStdString();
    for (const char *where : {"Body", "Header"})
      for (const char *what : {"frame", "shape", "grouped", "second grouped"}) {
        const QString said = QStringLiteral("%1 %2 ACME Coffee").arg(QLatin1String(where), QLatin1String(what));
        EXPECT_TRUE(back.all().contains(said)) << said.toStdString() << "\n" << back.all().toStdString();
      }
  }
}

// A topic of random bytes named .doc between two good ones: the manual is
// saved with both good topics, the notes name the bad one, and the next
// Build in the same run works, with no document of the first left in the
// office.
TEST_F(RealOfficeParts, ADamagedTopicIsLeftOutAndTheNextBuildStartsClean) {
  const QString first = path("first.rtf"), damaged = path("damaged.doc"), third = path("third.rtf");
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  QByteArray junk(20000, '\0');
  QRandomGenerator random(23);
  for (char &c : junk)
    c = char(random.generate() & 0xff);
  writeFile(damaged, junk);
  writeFile(third, wordtest::rtfTopic("Third topic", "Third", "Body of the third topic."));

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    chooseTopics(*w, {first, damaged, third});
    const QString manual = path(QStringLiteral("manual-%1.doc").arg(run));
    build(*w, manual);
    ASSERT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
    EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Completed"));
    const QStringList bad = DCEModule::LastOutcome.leftOut.filter(damaged);
    ASSERT_EQ(bad.size(), 1) << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
    EXPECT_TRUE(bad.first().contains(QStringLiteral("left out"))) << bad.first().toStdString();
    // The office holds the manual alone: nothing half-built, nothing of the
    // damaged topic.
    auto app = word::Application::attach(options);
    QStringList open;
    for (const auto &doc : app->documents().all())
      open << doc->fullName();
    EXPECT_EQ(open, QStringList{manual});
    app.reset();
    // Return: the office the Build started is ended.
    DCEWindow::instance().CloseAndReturn();

    auto reader = word::Application::attachOrStart(options);
    const QuitAtTheEnd quit{reader.get()};
    const QString text = readBack(*reader, manual).body;
    EXPECT_TRUE(ascending(positions(text, {"Body of the first topic.", "Body of the third topic.",
                                           "You have covered:"})))
        << text.toStdString();
  }
}

// A save into a missing folder fails, and its message still carries the
// Build's notes: the topics left out, each named for what it is (one
// protected by a password, one empty), and nothing of the parts without
// "End", which are whole in it.
TEST_F(RealOfficeParts, AFailedSaveStillNamesWhatWasLeftOut) {
  const QString first = path("first.rtf"), locked = path("locked.docx"), empty = path("empty.doc"),
                noEndA = path("no-end-a.rtf"), noEndB = path("no-end-b.rtf");
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  writeFile(path("locked.fodt"), wordtest::fodt(wordtest::para(QStringLiteral("Secret"))));
  protectedDocument::saveAll(options, {{path("locked.fodt"), locked, "MS Word 2007 XML", QStringLiteral("secret")}});
  writeFile(empty, QByteArray());
  writeFile(noEndA, rtfTopicWithoutEnd("Topic A", "Body of topic A."));
  writeFile(noEndB, rtfTopicWithoutEnd("Topic B", "Body of topic B."));
  chooseTopics(*w, {first, locked, empty, noEndA, noEndB});
  const QString manual = path("missing/manual.doc");
  build(*w, manual);
  EXPECT_FALSE(DCEModule::LastOutcome.saved);
  EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Failed"));
  ASSERT_EQ(script.shown().size(), 1);
  const QString text = script.shown().first().text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("The manual could not be saved as %1: the folder").arg(manual)))
      << text.toStdString();
  // Each file is named once in its sentence.
  EXPECT_EQ(text.count(manual), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("The topic (%1) was left out: the file is protected by a password").arg(locked)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("The topic (%1) was left out: the file is empty").arg(empty)))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("\"End\""))) << text.toStdString();
  EXPECT_FALSE(text.contains(noEndA)) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("damaged"))) << text.toStdString();
}

} // namespace
