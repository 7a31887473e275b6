// Documents: made from templates, listed, closed, saved in each format.
#include "tests/platform/word/WordTestSupport.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>

using namespace wordtest;

// The manual is made from the template without touching it, the list runs
// newest first, closing takes a document out of it, and saving writes the
// format the name asks for, replacing an older file whole.
TEST(WordDocuments, AddFromTemplateListCloseAndSaveAs) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString dot = convert(app, dir.path(), QStringLiteral("template"),
                              fodt(para(QStringLiteral("Template text")) + paraWithPlace(QString(), QStringLiteral("End"))),
                              QStringLiteral("dot"));
  const QByteArray templateBytes = readFile(dot);
  const int before = app.documents().count();

  auto manual = app.documents().add(dot);
  EXPECT_EQ(manual->text().trimmed(), QStringLiteral("Template text"));
  EXPECT_TRUE(manual->hasBookmark(QStringLiteral("End")));
  EXPECT_NE(manual->fullName(), dot) << "a document made from a template is a new, untitled one";
  auto other = app.documents().add();
  EXPECT_EQ(app.documents().count(), before + 2);
  EXPECT_EQ(app.documents().item(1), other) << "the newest is first";
  EXPECT_EQ(app.documents().item(2), manual);
  EXPECT_EQ(app.activeDocument(), other);
  app.activate(manual);
  EXPECT_EQ(app.activeDocument(), manual);
  EXPECT_THROW(app.documents().item(before + 3), word::Error);
  EXPECT_THROW(app.documents().item(0), word::Error);
  EXPECT_FALSE(app.isVisible());
  app.setVisible(true);
  EXPECT_TRUE(app.isVisible());
  app.setVisible(false);
  EXPECT_FALSE(app.isVisible());

  other->close();
  EXPECT_FALSE(other->isOpen());
  EXPECT_NO_THROW(other->close()) << "closing twice does nothing";
  EXPECT_THROW(other->text(), word::Error);
  EXPECT_EQ(app.documents().count(), before + 1);

  manual->selection().insertAfter(QStringLiteral("Manual text "));
  // Each format by its extension, checked by the file's signature.
  const struct {
    const char *name;
    QByteArray signature;
  } formats[] = {
      {"manual.doc", QByteArray::fromHex("d0cf11e0a1b11ae1")},
      {"manual.docx", "PK"},
      {"manual.odt", "PK"},
      {"manual.rtf", "{\\rtf"},
      {"manual.out", QByteArray::fromHex("d0cf11e0a1b11ae1")}, // any other name: a Word document
  };
  for (const auto &f : formats) {
    const QString path = dir.path() + QLatin1Char('/') + QLatin1String(f.name);
    ASSERT_NO_THROW(manual->saveAs(path)) << f.name;
    EXPECT_TRUE(readFile(path).startsWith(f.signature)) << f.name;
    EXPECT_EQ(manual->fullName(), path);
  }
  EXPECT_EQ(readFile(dot), templateBytes) << "the template is never written";

  // A second save over the first replaces it whole (a new file put in its
  // place), and leaves nothing else but the office's lock of its open file.
  const QString doc = dir.path() + QStringLiteral("/manual.doc");
  const auto inode = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const ino_t first = inode(doc);
  manual->selection().insertAfter(QStringLiteral("More"));
  manual->saveAs(doc);
  EXPECT_NE(inode(doc), first) << "the old file must be replaced, not written over in place";
  const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  for (const QString &name : left)
    EXPECT_TRUE(!name.startsWith(QLatin1Char('.')) || name == QStringLiteral(".~lock.manual.doc#"))
        << "temporary file left behind: " << name.toStdString();

  // Read back through the office.
  auto back = app.documents().open(doc, true);
  EXPECT_EQ(lines(back->text()), QStringList({QStringLiteral("Manual text MoreTemplate text")}));
  EXPECT_TRUE(back->hasBookmark(QStringLiteral("End")));
  EXPECT_EQ(back->fullName(), doc);
  back->close();

  // A save that cannot happen is an error and writes nothing.
  EXPECT_THROW(manual->saveAs(dir.path() + QStringLiteral("/no such folder/manual.doc")), word::Error);
  EXPECT_THROW(manual->saveAs(QString()), word::Error);
  EXPECT_THROW(manual->saveAs(dir.path()), word::Error);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), left);
  manual->close();
}

// After a save the office's document is the saved file; a save the word
// processor would refuse writes nothing; the compile's Word format holds
// whatever the name.
TEST(WordDocuments, SaveMakesTheFileTheDocumentsOwnAndRefusesWhatCannotBeWritten) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  auto manual = app.documents().add();
  manual->selection().insertAfter(QStringLiteral("Manual"));

  const QString odt = dir.filePath(QStringLiteral("manual.odt"));
  manual->saveAs(odt, word::Document::Format::Word97);
  EXPECT_TRUE(readFile(odt).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) << "a Word document, not ODF";
  // The office itself names the document by the saved file (asked of it).
  EXPECT_EQ(manual->fullName(), odt);
  EXPECT_EQ(manual->name(), QStringLiteral("manual.odt"));

  const QByteArray old = QByteArrayLiteral("the user's own file");
  const QString readOnly = dir.filePath(QStringLiteral("read-only.doc"));
  writeFile(readOnly, old);
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  const QString locked = dir.filePath(QStringLiteral("locked.doc"));
  writeFile(locked, old);
  writeFile(dir.filePath(QStringLiteral(".~lock.locked.doc#")), "someone else,host,");
  const struct {
    QString path;
    const char *why;
  } refused[] = {
      {readOnly, "read-only"},
      {locked, "locked"},
      {dir.filePath(QStringLiteral("missing/manual.doc")), "does not exist"},
  };
  for (const auto &r : refused) {
    try {
      manual->saveAs(r.path, word::Document::Format::Word97);
      ADD_FAILURE() << "saved over " << r.path.toStdString();
    } catch (const word::Error &e) {
      EXPECT_TRUE(e.message().contains(QLatin1String(r.why))) << e.message().toStdString();
    }
    if (QFileInfo::exists(r.path)) {
      EXPECT_EQ(readFile(r.path), old) << r.path.toStdString();
    }
  }
  EXPECT_EQ(manual->fullName(), odt) << "a refused save leaves the document where it was";

  // A lock our own office left behind when it was ended holds nothing.
  const QString stale = dir.filePath(QStringLiteral("stale.doc"));
  writeFile(stale, old);
  QString profileUrl = QUrl::fromLocalFile(Office::instance().profilePath()).toString();
  writeFile(dir.filePath(QStringLiteral(".~lock.stale.doc#")),
            QStringLiteral(",me,%1,17.12.2026 09:16,%2;").arg(QSysInfo::machineHostName(), profileUrl).toUtf8());
  EXPECT_NO_THROW(manual->saveAs(stale, word::Document::Format::Word97));
  EXPECT_NE(readFile(stale), old);
  // So does one of an office of this machine on a profile no office runs on.
  const QString leftOver = dir.filePath(QStringLiteral("left-over.doc"));
  writeFile(leftOver, old);
  writeFile(dir.filePath(QStringLiteral(".~lock.left-over.doc#")),
            QStringLiteral(",me,%1,17.12.2026 09:16,%2;")
                .arg(QSysInfo::machineHostName(), QUrl::fromLocalFile(dir.filePath("gone-profile")).toString())
                .toUtf8());
  EXPECT_NO_THROW(manual->saveAs(leftOver, word::Document::Format::Word97));
  EXPECT_NE(readFile(leftOver), old);
  manual->close();
}

// A file that is missing, or there but no file (a folder, a named pipe), is
// an error that names it and says which, for a template, a document, a part
// and a save; nothing is half-opened and the office is never asked to read
// a pipe.
TEST(WordDocuments, MissingOrUnusableFilesAreErrors) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.dot"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  auto manual = app.documents().add();
  const int before = app.documents().count();
  const struct {
    QString path;
    const char *says;
  } cases[] = {
      {dir.filePath(QStringLiteral("missing.dot")), "does not exist"},
      {dir.path(), "is a folder, not a file"},
      {fifo, "is a named pipe (FIFO), not a file"},
  };
  const std::function<void(const QString &)> uses[] = {
      [&](const QString &p) { app.documents().add(p); },
      [&](const QString &p) { app.documents().open(p); },
      [&](const QString &p) { manual->selection().insertFile(p); },
      [&](const QString &p) { manual->saveAs(p); },
  };
  for (const auto &c : cases)
    for (size_t use = 0; use < std::size(uses); ++use) {
      if (use == 3 && c.path.endsWith(QStringLiteral("missing.dot")))
        continue; // a new file to save: no error
      try {
        uses[use](c.path);
        ADD_FAILURE() << "use " << use << " of " << c.path.toStdString() << " must be an error";
      } catch (const word::Error &e) {
        EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String(use == 3 && c.path == dir.path() ? "is a folder" : c.says)))
            << e.message().toStdString();
      }
    }
  EXPECT_EQ(app.documents().count(), before) << "nothing half-opened stays behind";
  EXPECT_EQ(manual->text(), QString());
  manual->close();
}

// An office whose locale cannot write a name (one left running from before,
// under the POSIX locale) saves under a wrong name or not at all: either way
// the save is an error, no file is left behind under any name, and a file
// already there under the right name is kept as it was.
TEST(WordDocuments, ANameTheOfficeCannotWriteLeavesNoFileBehind) {
  REQUIRE_OFFICE();
  QTemporaryDir dir, profile, out;
  const QString standIn = dir.filePath(QStringLiteral("soffice-posix"));
  writeFile(standIn, QStringLiteral("#!/bin/sh\nLC_ALL=C; export LC_ALL\nexec '%1' \"$@\"\n")
                         .arg(word::OfficeOptions::findProgram())
                         .toUtf8());
  QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  word::OfficeOptions options = testOptions(QStringLiteral("posix"), profile.path());
  options.program = standIn;
  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitAtTheEnd{app.get()};
  auto manual = app->documents().add();
  manual->selection().insertAfter(QStringLiteral("Manual"));
  // Every name in the folder as the file system holds it (a name that is
  // not UTF-8 too, which Qt does not list).
  const auto everything = [&] {
    QStringList names;
    if (DIR *d = ::opendir(QFile::encodeName(out.path()).constData())) {
      while (const dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          names << QString::fromLatin1(QByteArray(e->d_name).toHex());
      ::closedir(d);
    }
    return names;
  };
  const auto hexName = [](const char *name) { return QString::fromLatin1(QByteArray(name).toHex()); };

  const QString latin = out.filePath(QStringLiteral("Kaffeeröster O'Brien.doc")); // written as Latin-1 there
  const QString greek = out.filePath(QStringLiteral("Ωμέγα.doc"));                 // not written at all
  for (const QString &path : {latin, greek}) {
    EXPECT_THROW(manual->saveAs(path, word::Document::Format::Word97), word::Error) << path.toStdString();
    EXPECT_EQ(everything(), QStringList()) << path.toStdString();
  }
  writeFile(latin, "the user's own file");
  try {
    manual->saveAs(latin, word::Document::Format::Word97);
    ADD_FAILURE() << "a file the office did not write is no save";
  } catch (const word::Error &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("wrong name"))) << e.message().toStdString();
  }
  EXPECT_EQ(everything(), QStringList{hexName("Kaffeeröster O'Brien.doc")});
  EXPECT_EQ(readFile(latin), "the user's own file");
  manual->close();
}
