/*
 * Drives the update tool's window through its Backup and Restore methods and checks the files, the
 * settings store, the dialogs and the end of the program. The store tests set up a temporary
 * registry first, then a window, then a dialog script. The script's file answers are queued before
 * the method that asks for them, and what was shown is read back afterwards. A backup must leave
 * the program running, while a restore must end it exactly once.
 */
#include "update/UpdateToolMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>

#include "common/Twips.h"
#include "main/backup/Backup.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/SettingsTree.h"
#include "tests/main/backup/BackupFixtures.h"
#include "tests/support/DamagedStore.h"
#include "tests/support/Files.h"
#include "tests/support/HomeAs.h"
#include "tests/support/TempRegistry.h"

using namespace fixture;

namespace {

// The macro has to expand to a string literal, since it is joined with the rest of the path at
// compile time.
const QString kGolden = QStringLiteral(TOVU_SOURCE_DIR "/tests/main/backup/data/backup.gvs");

// A fresh window whose program end is counted instead of leaving the loop.
struct Tool {
  Tool() {
    // The ender is set on the class and not on the window, so it is shared by all windows. It
    // holds this object's address: keep one Tool alive at a time and do not copy it.
    UpdateToolMain::setProgramEnder([this] { ++ended; });
    window.show();
  }
  // Runs before the members are destroyed, so the ender no longer points at this object while the
  // window goes away or when the next test starts.
  ~Tool() { UpdateToolMain::setProgramEnder({}); }
  UpdateToolMain window;
  int ended = 0;
};

// Taken before and after an operation, two of these lists show whether the tree changed.
QStringList tovuTree() { return dump(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu")); }

// The script records file dialogs as well as message boxes. A failed backup therefore shows a save
// dialog and a message, of which only the message is kept here, in the order shown.
QList<dialogs::Shown> messages(const dialogs::Script &script) {
  QList<dialogs::Shown> out;
  for (const dialogs::Shown &s : script.shown())
    if (s.kind == dialogs::Kind::Message)
      out << s;
  return out;
}

} // namespace

TEST(UpdateToolMain, WindowDesign) {
  Tool tool;
  UpdateToolMain &w = tool.window;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Gorvamet Update Tool"));
  // Window size and picture positions are compared through twipsToPixels, while the picture size
  // further down is given in pixels directly.
  EXPECT_EQ(w.size(), twipsToPixels(QSize(4020, 1605)));
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0xF4, 0xF3, 0xEE));
  const struct {
    const char *name, *label, *caption;
    int top;
  } buttons[] = {{"BackupBtn", "BackupBtnLbl", "Backup", 120}, {"RestoreBtn", "RestoreBtnLbl", "Restore", 1080}};
  for (const auto &b : buttons) {
    SCOPED_TRACE(b.name);
    auto *button = w.findChild<ImageButton *>(QLatin1String(b.name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->pictureCount(), 3);
    // The picture's corner is in the button's own coordinates and is mapped to the window's, so
    // the check holds even when the button is larger than its picture.
    EXPECT_EQ(button->mapTo(&w, button->pictureRect().topLeft()), twipsToPixels(QPoint(360, b.top)));
    EXPECT_EQ(button->pictureRect().size(), QSize(222, 23));
    auto *label = w.findChild<QLabel *>(QLatin1String(b.label));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QLatin1String(b.caption));
  }
}

// Moving over the background returns both buttons to their normal picture.
TEST(UpdateToolMain, BackgroundMoveResetsBothButtons) {
  Tool tool;
  // Both buttons start away from the expected state, with picture 0 hidden and picture 1 shown,
  // and Restore also gets picture 2. Only a real reset of each picture can leave the list at {0}.
  for (ImageButton *b : {tool.window.BackupBtn, tool.window.RestoreBtn}) {
    b->setPictureVisible(0, false);
    b->setPictureVisible(1, true);
  }
  tool.window.RestoreBtn->setPictureVisible(2, true);
  // Sent to the native window, which exists because Tool has shown it, so Qt itself finds the
  // widget under the point. The point lies left of the pictures, which begin at 360 twips, and its
  // height of 700 lies between their tops at 120 and 1080.
  QTest::mouseMove(tool.window.windowHandle(), QPoint(5, twipsToPixels(700)));
  for (ImageButton *b : {tool.window.BackupBtn, tool.window.RestoreBtn})
    EXPECT_EQ(b->visiblePictures(), QList<int>{0});
}

// The update tool's file is the main program's backup of the same tree,
// byte for byte; a later Restore proposes the name chosen for the Backup.
TEST(UpdateToolMain, BackupWritesWhatTheMainProgramsBackupWrites) {
  TempRegistry store;
  buildFixtureTree();
  QTemporaryDir dir;
  const QString mine = dir.filePath(QStringLiteral("update.gvs"));
  const QString theirs = dir.filePath(QStringLiteral("main.gvs"));
  Tool tool;
  dialogs::Script script;
  // The answers are used in this order: the backup takes the file name, and the later restore is
  // cancelled, so it loads nothing.
  script.chooseFile(mine);
  script.cancelFile();

  tool.window.BackupAllProducts();
  ASSERT_TRUE(BackupSettings(theirs, kTovu, tree::kProducts, tree::kTopics, tree::kToolkit).ok);
  EXPECT_EQ(readFile(mine), readFile(theirs));
  // Comparing the two fresh files alone would miss a change that alters both in the same way; the
  // stored file catches it.
  EXPECT_EQ(readFile(mine), readFile(kGolden));
  EXPECT_EQ(tool.ended, 0);
  EXPECT_TRUE(tool.window.isVisible());

  tool.window.RestoreFromBackup();
  const QList<dialogs::Shown> shown = script.shown();
  ASSERT_EQ(shown.size(), 2); // no message on success
  EXPECT_EQ(shown[0].kind, dialogs::Kind::SaveFile);
  EXPECT_EQ(shown[0].title, QStringLiteral("Backup Settings"));
  EXPECT_EQ(shown[0].proposedName, QStringLiteral("export.gvs"));
  EXPECT_EQ(shown[0].filter, QStringLiteral("Gorvamet Settings File (*.gvs)|*.gvs"));
  EXPECT_EQ(shown[1].kind, dialogs::Kind::OpenFile);
  EXPECT_EQ(shown[1].title, QStringLiteral("Restore Settings"));
  // The whole path comes back as the proposal, not just the file name.
  EXPECT_EQ(shown[1].proposedName, mine);
}

TEST(UpdateToolMain, BackupThenCancelWritesNothing) {
  TempRegistry store;
  // Gives the store something to write, so an empty folder at the end is due to Cancel and not to
  // an empty tree.
  saveMachine(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
  QTemporaryDir dir;
  const QString before = QDir::currentPath();
  // Makes an empty folder the working folder, so that a file written under a relative name such as
  // the proposed "export.gvs" would be found there.
  QDir::setCurrent(dir.path());
  Tool tool;
  dialogs::Script script;
  script.cancelFile();
  tool.window.BackupAllProducts();
  // Put back before the temporary folder is removed, or the process would be left in a folder that
  // no longer exists.
  QDir::setCurrent(before);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_EQ(script.shown().size(), 1);
  EXPECT_EQ(tool.ended, 0);
}

// A relative name lies in the home folder, never in the working folder.
TEST(UpdateToolMain, BackupTakesARelativeNameInTheHomeFolder) {
  TempRegistry store;
  saveMachine(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
  QTemporaryDir home;
  HomeAs as(home.path().toLocal8Bit().constData());
  QTemporaryDir working;
  const QString before = QDir::currentPath();
  QDir::setCurrent(working.path());
  Tool tool;
  dialogs::Script script;
  script.chooseFile(QStringLiteral("rel.gvs"));
  tool.window.BackupAllProducts();
  QDir::setCurrent(before);
  EXPECT_TRUE(messages(script).isEmpty());
  // The list must match exactly, so a second visible file left beside the backup fails the test
  // too.
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{QStringLiteral("rel.gvs")});
  EXPECT_TRUE(readFile(home.filePath(QStringLiteral("rel.gvs"))).contains("\"Demo\"=\"DEMO\""));
  // Hidden entries are listed as well, so a leftover dot file in the working folder does not go
  // unnoticed.
  EXPECT_TRUE(QDir(working.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A backup that cannot be made says why and leaves the old file alone.
TEST(UpdateToolMain, AFailedBackupSaysWhyAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString old = dir.filePath(QStringLiteral("old.gvs"));
  const QByteArray oldBytes("REGEDIT4\r\n\r\nthe previous backup\r\n");
  // One way to fail: storeGone and diskFull choose the fault to set up, and says is a piece of
  // text the message must contain. With both false, the file name itself is the cause.
  struct Case {
    const char *what;
    QString file;
    bool storeGone;
    bool diskFull;
    const char *says;
  };
  const Case cases[] = {
      {"a folder that does not exist", dir.filePath(QStringLiteral("missing/x.gvs")), false, false, "x.gvs"},
      {"a store that cannot be read", old, true, false, "settings store"},
      {"a full disk", old, false, true, "no space is left on the device (0 of "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry store;
    saveMachine(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
    // Written afresh for each case. In the first case the backup aims at another path, and this
    // file merely has to stay untouched.
    writeFile(old, oldBytes);
    if (c.storeGone) {
      // The connections go before the folder does, so the backup cannot carry on through one that
      // saveMachine opened.
      reg::resetConnections();
      ASSERT_TRUE(QDir(store.path()).removeRecursively());
    }
    Tool tool;
    dialogs::Script script;
    script.chooseFile(c.file);
    if (c.diskFull)
      setSettingsFileCallsForTests({.write = [](int, const void *, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      }});
    tool.window.BackupAllProducts();
    // Reset before the checks, because a failing ASSERT leaves the function at once and would
    // otherwise leave the replaced write in place for later tests.
    setSettingsFileCallsForTests({});
    const QList<dialogs::Shown> shown = messages(script);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Backup Settings"));
    EXPECT_TRUE(shown[0].text.contains(QLatin1String(c.says))) << shown[0].text.toStdString();
    EXPECT_EQ(readFile(old), oldBytes);
    EXPECT_EQ(tool.ended, 0);
  }
}

// Backup and Restore on a damaged store: each says the store is damaged,
// no file is written, and the store's file is left as it was.
TEST(UpdateToolMain, ADamagedStoreIsSaidAndLeftAsItIs) {
  QTemporaryDir dir;
  const QString backup = dir.filePath(QStringLiteral("backup.gvs"));
  const QString restore = dir.filePath(QStringLiteral("restore.gvs"));
  // This file is well formed, so the refusal of the restore has to come from the store.
  writeFile(restore, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n\"Other\"=\"OTHER\"\r\n");
  for (const StoreDamage damage : kStoreDamages) {
    SCOPED_TRACE(describe(damage));
    TempRegistry damaged;
    // Comes after the temporary registry, which has to be in place before its store is damaged.
    const DamagedStore store(damage);
    Tool tool;
    dialogs::Script script;
    script.chooseFile(backup);
    tool.window.BackupAllProducts();
    script.chooseFile(restore);
    tool.window.RestoreFromBackup();
    const QList<dialogs::Shown> shown = messages(script);
    // One message for each operation: index 0 is the backup's and index 1 the restore's.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("damaged"))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("is damaged"))) << shown[1].text.toStdString();
    EXPECT_FALSE(QFile::exists(backup));
    // Connections are dropped first, so the file is compared after anything they might still do to
    // it on closing.
    reg::resetConnections();
    EXPECT_EQ(store.now(), store.bytes());
  }
}

// Restore loads a good file (merging: what the file does not name stays),
// refuses a bad one whole with a message naming the file and the line, and
// ends the program every time, also after Cancel.
TEST(UpdateToolMain, RestoreLoadsOrRefusesWholeAndEndsTheProgram) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good backup.gvs"));
  const QString bad = dir.filePath(QStringLiteral("bad.gvs"));
  // The C++ escapes halve the backslashes once and the loader halves them again: the file holds
  // C:\\Docs\\toc.doc, and the store must end up with C:\Docs\toc.doc.
  writeFile(good, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\DEMO\\Options]\r\n"
                  "\"ShowTOC\"=\"1\"\r\n\"TOCPath\"=\"C:\\\\Docs\\\\toc.doc\"\r\n");
  writeFile(bad, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\DEMO\\Options]\r\n"
                 "\"ShowTOC\"=\"1\"\r\n\"TOCPath\"=broken\r\n");
  struct Case {
    const char *what;
    std::optional<QString> file;
    bool loads;
  };
  const Case cases[] = {{"a good file", good, true}, {"a bad file", bad, false}, {"Cancel", std::nullopt, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry store;
    // Both files set ShowTOC to "1", so starting from "0" makes a load visible. Neither file names
    // AllowNoTOC, which shows that a load merges.
    saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("ShowTOC"), QStringLiteral("0"));
    saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("AllowNoTOC"), QStringLiteral("1"));
    const QStringList before = tovuTree();
    Tool tool;
    dialogs::Script script;
    if (c.file)
      script.chooseFile(*c.file);
    else
      script.cancelFile();
    tool.window.RestoreFromBackup();
    EXPECT_EQ(tool.ended, 1);
    EXPECT_FALSE(tool.window.isVisible());
    const QList<dialogs::Shown> shown = messages(script);
    if (c.loads) {
      EXPECT_TRUE(shown.isEmpty());
      EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("DEMO\\Options"), QStringLiteral("ShowTOC"), QString()),
                QStringLiteral("1"));
      EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("DEMO\\Options"), QStringLiteral("TOCPath"), QString()),
                QStringLiteral("C:\\Docs\\toc.doc"));
      EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("DEMO\\Options"), QStringLiteral("AllowNoTOC"), QString()),
                QStringLiteral("1"));
    } else {
      // The whole tree is compared, so a partly applied file fails as well as a changed ShowTOC.
      EXPECT_EQ(tovuTree(), before);
    }
    if (c.file && !c.loads) {
      ASSERT_EQ(shown.size(), 1);
      EXPECT_EQ(shown[0].title, QStringLiteral("Restore Settings"));
      EXPECT_TRUE(shown[0].text.contains(QStringLiteral("bad.gvs"))) << shown[0].text.toStdString();
      EXPECT_TRUE(shown[0].text.contains(QStringLiteral("line 5"))) << shown[0].text.toStdString();
    }
    if (!c.file)
      EXPECT_TRUE(shown.isEmpty());
  }
}

// A file that is not UTF-8 is read as Windows-1252, and Restore says so,
// naming the file and the line of its first byte that is not UTF-8, whether
// the file loads or is refused: its UTF-8 text comes back other than it was
// written, and the user learns why.
TEST(UpdateToolMain, RestoreSaysAFileWasReadAsWindows1252) {
  QTemporaryDir dir;
  const QByteArray body = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Caf\xc3\xa9]\r\n\"Owner\"=\"M\xfcller\"\r\n";
  const struct {
    const char *name;
    QByteArray bytes;
    const char *says;
    bool loads;
  } cases[] = {
      {"ansi.gvs", body, "The settings file was restored.", true},
      {"ansi and bad.gvs", body + "\"Broken\"=broken\r\n", "line 5: a value is", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempRegistry store;
    const QString file = dir.filePath(QLatin1String(c.name));
    writeFile(file, c.bytes);
    Tool tool;
    dialogs::Script script;
    script.chooseFile(file);
    tool.window.RestoreFromBackup();
    EXPECT_EQ(tool.ended, 1);
    const QList<dialogs::Shown> shown = messages(script);
    // The outcome and the note about the encoding must share a single message box.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Restore Settings"));
    EXPECT_TRUE(shown[0].text.contains(QLatin1String(c.says))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(file + QStringLiteral(" is not UTF-8 text (the first byte that is not UTF-8 "
                                                             "stands in line 4); it was read as Windows-1252")))
        << shown[0].text.toStdString();
    // Read as Windows-1252: the letter is right, the key's UTF-8 name is not.
    EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("Caf\u00c3\u00a9"), QStringLiteral("Owner"), QStringLiteral("none")),
              c.loads ? QStringLiteral("M\u00fcller") : QStringLiteral("none"));
  }
}

TEST(UpdateToolMain, ClosingTheWindowEndsTheProgram) {
  Tool tool;
  // No file dialog or restore is involved here: closing the window must reach the ender by itself,
  // and only once.
  tool.window.close();
  EXPECT_EQ(tool.ended, 1);
}
