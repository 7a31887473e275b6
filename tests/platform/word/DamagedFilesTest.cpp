// Damaged files: a part that is not the document its name says is refused
// with nothing inserted, and an office whose connection is lost while it runs
// on is ended, so that a new one starts clean.
#include <QRandomGenerator>
#include <csignal>
#include <zlib.h>

#include "tests/platform/word/ShownWindows.h"
#include "tests/platform/word/WordTestSupport.h"
#include "tests/support/ProtectedDocument.h"

using namespace wordtest;

namespace {

QByteArray randomBytes(int size, quint32 seed) {
  QByteArray bytes(size, '\0');
  QRandomGenerator random(seed);
  for (char &c : bytes)
    c = char(random.generate() & 0xff);
  return bytes;
}

// A Word 2007 document of two paragraphs, its main part's XML as given.
// `extra` members are added as they are; `documentRels` are the main part's
// relationships (none when empty).
QByteArray wordPackage(const QByteArray &body, const QList<std::pair<QByteArray, QByteArray>> &extra = {},
                       const QByteArray &documentRels = QByteArray(), bool deflated = false) {
  QList<std::pair<QByteArray, QByteArray>> members = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>"}};
  if (!documentRels.isEmpty())
    members.append({"word/_rels/document.xml.rels",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                        documentRels + "</Relationships>"});
  members += extra;
  return storedZip(members, deflated);
}

// The message with which inserting `path` into `doc` is refused; a failure
// when the part goes in or the office goes, and when the text changed.
QString refusal(word::Document &doc, const QString &path) {
  const QString before = doc.text();
  QString message;
  try {
    doc.selection().insertFile(path);
    ADD_FAILURE() << "inserted";
  } catch (const word::OfficeGone &e) {
    ADD_FAILURE() << "the office went: " << e.what();
  } catch (const word::Error &e) {
    message = e.message();
  }
  EXPECT_EQ(doc.text(), before);
  return message;
}

bool running(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

TEST(DamagedFiles, ADamagedPartIsRefusedWithNothingInserted) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  auto doc = Office::instance().app().documents().add();
  doc->selection().insertAfter(QStringLiteral("Before"));
  doc->selection().collapse();
  const struct {
    const char *name;
    QByteArray bytes;
    const char *says; // empty: inserted
  } cases[] = {
      {"random.doc", randomBytes(20000, 23), "damaged"},
      {"random.txt", randomBytes(20000, 24), "damaged"},
      {"text.doc", "Only a line of text, named as a Word document.\n", "damaged"},
      // The marks that begin a Word 97 document or a document package,
      // followed by random bytes.
      {"compound.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + randomBytes(20000, 25), "damaged"},
      {"package.docx", QByteArray("PK\x03\x04", 4) + randomBytes(20000, 26), "damaged"},
      {"flat.fodt", "<?xml version=\"1.0\"?>\n" + randomBytes(20000, 27), "damaged"},
      // A document cut short: the office cannot open it at all.
      {"cut.docx", wordPackage(QByteArray(4000, ' ') + "<w:p><w:r><w:t>Lost.</w:t></w:r></w:p>", {}, {}, true).left(300),
       "damaged: the office cannot open it"},
      {"notes.txt", "A plain text part.\nIts second line.\n", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromUtf8(c.name));
    writeFile(path, c.bytes);
    if (*c.says) {
      const QString message = refusal(*doc, path);
      EXPECT_TRUE(message.contains(path)) << message.toStdString();
      EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
      EXPECT_FALSE(message.contains(QLatin1String("plain text"))) << message.toStdString();
    } else {
      EXPECT_NO_THROW(doc->selection().insertFile(path));
      EXPECT_TRUE(doc->text().contains(QStringLiteral("Its second line."))) << doc->text().toStdString();
      doc->selection().collapse();
    }
  }
  doc->close();
}

// A part protected by a password, as the office writes a Word 97 and a Word
// 2007 document with one, and an empty file are refused, named for what they
// are, with nothing inserted; the same documents without a password go in.
TEST(DamagedFiles, AProtectedOrEmptyPartIsNamedForWhatItIs) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString source = dir.filePath(QStringLiteral("source.fodt"));
  writeFile(source, fodt(para(QStringLiteral("Secret topic text."))));
  struct Case {
    QString path;
    const char *says; // empty: inserted
  };
  QList<Case> cases;
  std::vector<protectedDocument::Wanted> files;
  for (const auto &[ext, filter] : {std::pair{"doc", "MS Word 97"}, std::pair{"docx", "MS Word 2007 XML"}}) {
    const QString locked = dir.filePath(QStringLiteral("locked.%1").arg(QLatin1String(ext)));
    files.push_back({source, locked, filter, QStringLiteral("secret")});
    cases.append({locked, "the file is protected by a password"});
    const QString open = dir.filePath(QStringLiteral("open.%1").arg(QLatin1String(ext)));
    files.push_back({source, open, filter, QString()});
    cases.append({open, ""});
  }
  QTemporaryDir writerProfile;
  try {
    protectedDocument::saveAll(testOptions(QStringLiteral("writer"), writerProfile.path()), files);
  } catch (const std::exception &e) {
    FAIL() << e.what();
  }
  for (const char *name : {"empty.doc", "empty.docx", "empty.txt"}) {
    cases.append({dir.filePath(QString::fromLatin1(name)), "the file is empty"});
    writeFile(cases.last().path, QByteArray());
  }

  auto doc = app.documents().add();
  doc->selection().insertAfter(QStringLiteral("Before"));
  doc->selection().collapse();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    if (*c.says) {
      EXPECT_EQ(refusal(*doc, c.path), QStringLiteral("Could not insert %1: %2").arg(c.path, QLatin1String(c.says)));
    } else {
      EXPECT_NO_THROW(doc->selection().insertFile(c.path));
      EXPECT_TRUE(doc->text().contains(QStringLiteral("Secret topic text."))) << doc->text().toStdString();
      doc->selection().collapse();
    }
  }
  EXPECT_EQ(app.documents().count(), 1) << "nothing was left open";
  doc->close();
}

// Read over the connection, the text the office makes of random bytes (it
// opens such a file as text) loses the connection while the office runs on:
// that office is ended, the error says so, and the next start is a new,
// working office.
TEST(DamagedFiles, AnOfficeWhoseConnectionIsLostIsEnded) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QString junk = dir.filePath(QStringLiteral("random.doc"));
  writeFile(junk, randomBytes(20000, 23));
  const word::OfficeOptions options = testOptions(QStringLiteral("lost"), dir.filePath(QStringLiteral("profile")));
  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quit{app.get()};
  const qint64 pid = app->processId();
  ASSERT_TRUE(running(pid));
  try {
    auto doc = app->documents().open(junk, true);
    const QString text = doc->text();
    GTEST_SKIP() << "this office passed the text back (" << text.size() << " characters)";
  } catch (const word::OfficeGone &e) {
    EXPECT_TRUE(e.connectionLost()) << e.what();
    EXPECT_TRUE(e.message().contains(QLatin1String("connection to the office was lost"))) << e.what();
  }
  EXPECT_FALSE(app->isConnected());
  EXPECT_FALSE(running(pid)) << "the office was left running";

  auto next = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitNext{next.get()};
  EXPECT_TRUE(next->startedHere());
  EXPECT_EQ(next->documents().count(), 0);
  auto doc = next->documents().add();
  doc->selection().insertAfter(QStringLiteral("works"));
  EXPECT_EQ(doc->text(), QStringLiteral("works"));
  doc->close();
}

// A Word 2007 part whose XML is not well-formed asks the office's user
// nothing: on a display, where the office would show its own question and
// wait on it, the insert is refused at once, named as damaged, with nothing
// inserted, and the office goes on with the next part. (Where there is no
// display the office runs headless; ctest runs this test once more on a
// display of its own.)
TEST(DamagedFiles, AWordPartWithBrokenXmlAsksTheUserNothing) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  word::OfficeOptions options = testOptions(QStringLiteral("asks"), dir.filePath(QStringLiteral("profile")));
  if (!qEnvironmentVariableIsEmpty("DISPLAY"))
    options.display = word::OfficeOptions::Display::Invisible;
  options.callTimeoutMs = 30000; // a question on the screen would hold the insert
  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quit{app.get()};
  const qint64 pid = app->processId();
  const QString good = dir.filePath(QStringLiteral("good.docx"));
  writeFile(good, wordPackage("<w:p><w:r><w:t>A good part.</w:t></w:r></w:p>"));
  // XML that breaks off, and a name whose prefix is declared nowhere: either
  // stops the office's import.
  const QString broken[] = {dir.filePath(QStringLiteral("cut.docx")), dir.filePath(QStringLiteral("prefix.docx"))};
  writeFile(broken[0], wordPackage("<w:p><w:r><w:t>Read before the fault.</w:t></w:r></w:p><w:p><w:r><w:t>cut</w:r>"));
  writeFile(broken[1], wordPackage("<w:p><w:r><w:t>Read before the fault.</w:t></w:r><x:unknown/></w:p>"));

  auto doc = app->documents().add();
  doc->selection().insertAfter(QStringLiteral("Before"));
  doc->selection().collapse();
  for (const QString &path : broken) {
    SCOPED_TRACE(path.toStdString());
    const QString message = refusal(*doc, path);
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Could not insert %1: the file is damaged: its part word/document.xml is not well-formed XML")
            .arg(path)))
        << message.toStdString();
    doc->selection().insertFile(good);
    doc->selection().collapse();
  }
  // A table of contents (the package's directory) that runs past its end
  // record: refused as such, before the office reads it.
  QByteArray past = wordPackage("<w:p><w:r><w:t>A part of a damaged package.</w:t></w:r></w:p>");
  const qsizetype end = past.lastIndexOf("PK\x05\x06");
  ASSERT_GT(end, 0);
  const quint32 size = quint32(quint8(past[end + 12])) | quint32(quint8(past[end + 13])) << 8;
  past[end + 12] = char((size + 1) & 0xff);
  past[end + 13] = char((size + 1) >> 8 & 0xff);
  const QString damaged = dir.filePath(QStringLiteral("directory.docx"));
  writeFile(damaged, past);
  EXPECT_EQ(refusal(*doc, damaged),
            QStringLiteral("Could not insert %1: the file is damaged: the package's table of contents is damaged")
                .arg(damaged));
  EXPECT_TRUE(running(pid));
  EXPECT_EQ(lines(doc->text()),
            (QStringList{QStringLiteral("Before"), QStringLiteral("A good part."), QStringLiteral("A good part.")}));
  doc->close();
}

// The check of a Word 2007 part's XML looks at what the office reads: a
// broken member that nothing refers to (here 60 of them, a megabyte of
// blanks each) is no fault and the part goes in; a broken part that the
// document refers to (its styles) is named.
TEST(DamagedFiles, OnlyTheXmlTheOfficeReadsIsChecked) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QByteArray text = "<w:p><w:r><w:t>Read in full.</w:t></w:r></w:p>";
  QList<std::pair<QByteArray, QByteArray>> unused;
  for (int i = 0; i < 60; ++i)
    unused.append({"customXml/item" + QByteArray::number(i) + ".xml", "<a>" + QByteArray(1 << 20, ' ')});
  const QString spare = dir.filePath(QStringLiteral("unused.docx"));
  writeFile(spare, wordPackage(text, unused, QByteArray(), true));
  const QString styles = dir.filePath(QStringLiteral("styles.docx"));
  writeFile(styles, wordPackage(text, {{"word/styles.xml", "<w:styles><w:style>"}},
                                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                                "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"));

  auto doc = Office::instance().app().documents().add();
  EXPECT_TRUE(refusal(*doc, styles).startsWith(
      QStringLiteral("Could not insert %1: the file is damaged: its part word/styles.xml is not well-formed XML")
          .arg(styles)));
  doc->selection().insertFile(spare);
  EXPECT_EQ(lines(doc->text()), QStringList{QStringLiteral("Read in full.")});
  doc->close();
}

// A part whose fault lies past what the check unpacks (here at the end of 30
// MB of blanks) is left to the office that copies parts: it cannot show the
// question it asks about such a file, the part is refused as damaged, with
// nothing inserted, well within the time limit, and the compiling office
// goes on with the next part. (ctest runs this once more on a display of
// its own, beside a window manager and another program's window, which are
// none of the office's.)
TEST(DamagedFiles, APartTheOfficeWouldAskAboutIsRefusedWithNothingShown) {
  REQUIRE_OFFICE();
  if (const QString other = qEnvironmentVariable("TOVU_OTHER_WINDOW"); !other.isEmpty())
    ASSERT_TRUE(shownWindowTitles(true).contains(other)) << "the other program's window is not on the display";
  QTemporaryDir dir;
  word::OfficeOptions options = testOptions(QStringLiteral("asks2"), dir.filePath(QStringLiteral("profile")));
  if (!qEnvironmentVariableIsEmpty("DISPLAY"))
    options.display = word::OfficeOptions::Display::Invisible;
  options.callTimeoutMs = 60000; // a question on the screen would hold the insert
  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quit{app.get()};
  const qint64 pid = app->processId();
  const QString big = dir.filePath(QStringLiteral("big.docx"));
  writeFile(big, wordPackage("<w:p><w:r><w:t>Before the fault.</w:t></w:r></w:p>" + QByteArray(30 << 20, ' ') +
                                 "<w:p><w:r><w:t>cut</w:r>",
                             {}, QByteArray(), true));
  const QString good = dir.filePath(QStringLiteral("good.docx"));
  writeFile(good, wordPackage("<w:p><w:r><w:t>A good part.</w:t></w:r></w:p>"));

  auto doc = app->documents().add();
  ShownWindowsWatch watch;
  const QString message = refusal(*doc, big);
  EXPECT_EQ(watch.stop(), QStringList()) << "a window was shown";
  EXPECT_TRUE(message.startsWith(QStringLiteral("Could not insert %1: the file is damaged").arg(big)))
      << message.toStdString();
  doc->selection().insertFile(good);
  EXPECT_TRUE(running(pid));
  EXPECT_EQ(lines(doc->text()), QStringList{QStringLiteral("A good part.")});
  doc->close();
  word::endPartConverter();
}

} // namespace
