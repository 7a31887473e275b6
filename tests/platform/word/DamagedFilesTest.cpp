// Damaged files: a part that is not the document its name says is refused
// with nothing inserted, and an office whose connection is lost while it runs
// on is ended, so that a new one starts clean.
#include <QRandomGenerator>
#include <csignal>

#include "tests/platform/word/WordTestSupport.h"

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
