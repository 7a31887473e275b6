// Documents: made from templates, listed, closed, saved in each format.
#include "tests/platform/word/WordTestSupport.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>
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

TEST(WordDocuments, MissingOrUnusableFilesAreErrors) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const int before = app.documents().count();
  const QString missing = dir.path() + QStringLiteral("/missing.dot");
  try {
    app.documents().add(missing);
    FAIL() << "a missing template must be an error";
  } catch (const word::Error &e) {
    EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
  }
  EXPECT_THROW(app.documents().open(missing), word::Error);
  EXPECT_THROW(app.documents().open(dir.path()), word::Error);
  EXPECT_EQ(app.documents().count(), before) << "nothing half-opened stays behind";
}
