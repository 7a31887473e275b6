// Damaged files: a part that is not the document its name says is refused
// with nothing inserted, and an office whose connection is lost while it runs
// on is ended, so that a new one starts clean.
#include <QRandomGenerator>
#include <csignal>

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
      {"notes.txt", "A plain text part.\nIts second line.\n", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromUtf8(c.name));
    writeFile(path, c.bytes);
    const QString before = doc->text();
    if (*c.says) {
      try {
        doc->selection().insertFile(path);
        ADD_FAILURE() << "inserted";
      } catch (const word::OfficeGone &e) {
        FAIL() << "the office went: " << e.what();
      } catch (const word::Error &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.what();
      }
      EXPECT_EQ(doc->text(), before);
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
  for (const auto &[ext, filter] : {std::pair{"doc", "MS Word 97"}, std::pair{"docx", "MS Word 2007 XML"}}) {
    const QString locked = dir.filePath(QStringLiteral("locked.%1").arg(QLatin1String(ext)));
    protectedDocument::save(app.pipeName(), source, locked, filter, QStringLiteral("secret"));
    cases.append({locked, "the file is protected by a password"});
    const QString open = dir.filePath(QStringLiteral("open.%1").arg(QLatin1String(ext)));
    protectedDocument::save(app.pipeName(), source, open, filter, QString());
    cases.append({open, ""});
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
    const QString before = doc->text();
    if (*c.says) {
      try {
        doc->selection().insertFile(c.path);
        ADD_FAILURE() << "inserted";
      } catch (const word::OfficeGone &e) {
        FAIL() << "the office went: " << e.what();
      } catch (const word::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not insert %1: %2").arg(c.path, QLatin1String(c.says)));
      }
      EXPECT_EQ(doc->text(), before);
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

} // namespace
