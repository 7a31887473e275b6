// Builds against the real office from topic documents that are not like the
// demo's: a topic without the place "End", a topic whose headers belong to a
// page style of its own second section, a damaged topic. Each manual is read
// back from the saved file.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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

// A topic in two sections, each with a page style of its own: the first with
// a header, the second with a header, a header of its own for left pages (in
// a table, and on no page yet: the section has one page) and a footer, each
// holding `label` and `token`; the place "End" at its end.
QByteArray twoSectionTopic(const QString &label, const QString &token) {
  const QString t = (label + token).toHtmlEscaped();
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
             "</office:automatic-styles>"
             "<office:master-styles>"
             "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
             "<style:master-page style:name=\"Part_20_One\" style:display-name=\"Part One\" "
             "style:page-layout-name=\"pm1\"><style:header><text:p>Header for section-0 %1</text:p></style:header>"
             "</style:master-page>"
             "<style:master-page style:name=\"Part_20_Two\" style:display-name=\"Part Two\" "
             "style:page-layout-name=\"pm1\"><style:header><text:p>Header for section-1 %1</text:p></style:header>"
             "<style:header-left><table:table table:name=\"LeftHeader\"><table:table-column/><table:table-row>"
             "<table:table-cell><text:p>Left header for section-1 %1</text:p></table:table-cell></table:table-row>"
             "</table:table></style:header-left>"
             "<style:footer><text:p>Footer for section-1 %1</text:p></style:footer></style:master-page>"
             "</office:master-styles>"
             "<office:body><office:text>"
             "<text:p text:style-name=\"P1\">Sections topic, part one, %2</text:p>"
             "<text:p text:style-name=\"P2\">Sections topic, part two</text:p>"
             "<text:p>Sections topic ends<text:bookmark text:name=\"End\"/></text:p>"
             "</office:text></office:body></office:document>\n")
      .arg(t, token.toHtmlEscaped())
      .toUtf8();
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

// A topic without "End" between two with it: it keeps its place (before the
// next topic and the conclusion), and the notes name it.
TEST_F(RealOfficeParts, ATopicWithoutEndKeepsItsPlace) {
  const QString first = path("first.rtf"), second = path("second.rtf"), third = path("third.rtf");
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  writeFile(second, rtfTopicWithoutEnd("Second topic", "Body of the second topic, which has no End."));
  writeFile(third, wordtest::rtfTopic("Third topic", "Third", "Body of the third topic."));
  chooseTopics(*w, {first, second, third});
  const QString manual = path("manual.doc");
  build(*w, manual);
  ASSERT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
  const QStringList notes = DCEModule::LastOutcome.leftOut;
  EXPECT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
  EXPECT_TRUE(notes.value(0).contains(second)) << notes.value(0).toStdString();
  EXPECT_TRUE(notes.value(0).contains(QStringLiteral("\"End\""))) << notes.value(0).toStdString();
  DCEWindow::instance().CloseAndReturn();

  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quit{app.get()};
  const QString text = readBack(*app, manual).body;
  EXPECT_TRUE(ascending(positions(text, {"Body of the first topic.", "Body of the second topic",
                                         "Body of the third topic.", "You have covered:"})))
      << text.toStdString();
}

// A SmartField in the headers and the footer of the page style of a topic's
// second section, as the office made it from a Word document, is replaced
// there in the saved manual; also with two such topics, whose page styles the
// office's import names alike.
TEST_F(RealOfficeParts, SmartFieldsAreReplacedInEveryHeaderAndFooter) {
  const QString token = QStringLiteral("<!Customer Name!>");
  const QStringList labels = {QStringLiteral("Topic A "), QStringLiteral("Topic B ")};
  QStringList sections;
  {
    auto app = word::Application::attachOrStart(options);
    const QuitAtTheEnd quit{app.get()};
    for (int k = 0; k < labels.size(); ++k)
      sections << wordtest::convert(*app, dir.path(), QStringLiteral("sections-%1").arg(k),
                                    twoSectionTopic(labels[k], token), QStringLiteral("doc"));
  }
  const QString first = path("first.rtf"), third = path("third.rtf");
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  writeFile(third, wordtest::rtfTopic("Third topic", "Third", "Body of the third topic."));
  chooseTopics(*w, {first, sections[0], sections[1], third});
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
  const QString stories = back.stories.join('\n');
  // (The first section of a part takes the page style of the paragraph it
  // goes into, so the part's own first header is not in the manual.)
  for (const QString &label : labels)
    for (const char *kind : {"Header", "Left header", "Footer"}) {
      const QString text = QStringLiteral("%1 for section-1 %2ACME Coffee").arg(QString::fromUtf8(kind), label);
      EXPECT_TRUE(stories.contains(text)) << text.toStdString() << "\n" << stories.toStdString();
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
// protected by a password, one empty), and the parts without "End" in one
// note.
TEST_F(RealOfficeParts, AFailedSaveStillNamesWhatWasLeftOut) {
  const QString first = path("first.rtf"), locked = path("locked.docx"), empty = path("empty.doc"),
                noEndA = path("no-end-a.rtf"), noEndB = path("no-end-b.rtf");
  writeFile(first, wordtest::rtfTopic("First topic", "First", "Body of the first topic."));
  writeFile(path("locked.fodt"), wordtest::fodt(wordtest::para(QStringLiteral("Secret"))));
  // (An office that closes while many start at once on a loaded machine is
  // started once more.)
  for (int attempt = 1; attempt <= 2; ++attempt) {
    auto app = word::Application::attachOrStart(options);
    const QuitAtTheEnd quit{app.get()};
    try {
      protectedDocument::save(app->pipeName(), path("locked.fodt"), locked, "MS Word 2007 XML",
                              QStringLiteral("secret"));
      break;
    } catch (const std::runtime_error &e) {
      if (attempt == 2)
        FAIL() << e.what();
    }
  }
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
  EXPECT_TRUE(text.startsWith(QStringLiteral("The manual could not be saved as %1").arg(manual))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("The topic (%1) was left out: Could not insert %1: the file is protected "
                                           "by a password")
                                .arg(locked)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("The topic (%1) was left out: Could not insert %1: the file is empty")
                                .arg(empty)))
      << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("\"End\"")), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("the topics %1, %2").arg(noEndA, noEndB))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("damaged"))) << text.toStdString();
}

} // namespace
