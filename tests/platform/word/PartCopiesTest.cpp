// Parts of other kinds than Word 97 go in as what they say: tracked changes
// stay pending, notes stay behind their own words, a token in a comment is
// replaced, and a part is copied again when its file changes.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QXmlStreamReader>

#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "platform/word/WordPrivate.h"
#include "tests/platform/word/WordTestSupport.h"
#include "tests/support/SignalledOffice.h"

using namespace wordtest;

namespace {

// A flat ODF text with the namespaces of changes and comments.
QByteArray fodtWithMeta(const QString &body) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                        "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                        "<office:body><office:text>%1</office:text></office:body></office:document>\n")
      .arg(body)
      .toUtf8();
}

QString note(const QString &cls, const QString &id, const QString &text) {
  return QStringLiteral("<text:note text:id=\"%1\" text:note-class=\"%2\"><text:note-citation>1</text:note-citation>"
                        "<text:note-body><text:p>%3</text:p></text:note-body></text:note>")
      .arg(id, cls, text);
}

// A topic whose paragraph ends each of `anchors` with a footnote, and the
// last one with an endnote as well.
QByteArray notesTopic(const QString &name, const QStringList &anchors) {
  QString p = QStringLiteral("<text:p>%1 begins.").arg(name);
  for (const QString &a : anchors)
    p += QStringLiteral(" Words %1").arg(a) + note(QStringLiteral("footnote"), name + a, QStringLiteral("Note %1").arg(a));
  p += QStringLiteral(" Last %1end").arg(name) +
       note(QStringLiteral("endnote"), name + QStringLiteral("E"), QStringLiteral("Endnote of %1").arg(name));
  return fodtWithMeta(p + QStringLiteral("</text:p>"));
}

// Each note of a flat ODF text as (the word in front of it, its text), in
// document order.
QList<std::pair<QString, QString>> notesIn(const QString &fodtPath) {
  QFile f(fodtPath);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  QXmlStreamReader r(&f);
  QList<std::pair<QString, QString>> notes;
  QString outside, inside;
  int depth = 0; // inside a note body
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == QLatin1String("note")) {
      const QStringList words = outside.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      notes.append({words.isEmpty() ? QString() : words.last(), QString()});
      ++depth;
      inside.clear();
    } else if (r.isEndElement() && r.name() == QLatin1String("note")) {
      --depth;
      notes.last().second = inside.trimmed();
    } else if (r.isStartElement() && r.name() == QLatin1String("note-citation")) {
      r.readElementText();
    } else if (r.isCharacters()) {
      (depth > 0 ? inside : outside) += r.text();
    } else if (r.isStartElement() && r.name() == QLatin1String("p") && depth == 0) {
      outside += QLatin1Char(' ');
    }
  }
  return notes;
}

QString readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The tracked changes of an OpenDocument topic stay pending in the manual,
// each as it was: the deletion keeps its text, the insertion is marked.
TEST(PartCopies, TrackedChangesOfAnOdtStayPending) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString info = QStringLiteral("<office:change-info><dc:creator>Reviewer</dc:creator>"
                                      "<dc:date>2020-01-01T10:00:00</dc:date></office:change-info>");
  const QString topic = convert(
      app, dir.path(), QStringLiteral("changes"),
      fodtWithMeta(QStringLiteral("<text:tracked-changes>"
                                  "<text:changed-region text:id=\"c1\"><text:deletion>%1<text:p>struck words</text:p>"
                                  "</text:deletion></text:changed-region>"
                                  "<text:changed-region text:id=\"c2\"><text:insertion>%1</text:insertion>"
                                  "</text:changed-region></text:tracked-changes>"
                                  "<text:p>Kept <text:change text:change-id=\"c1\"/>and "
                                  "<text:change-start text:change-id=\"c2\"/>added words"
                                  "<text:change-end text:change-id=\"c2\"/> here.</text:p>")
                       .arg(info)),
      QStringLiteral("odt"));

  auto doc = app.documents().add();
  doc->selection().insertAfter(QStringLiteral("Before"));
  doc->selection().collapse();
  doc->selection().insertFile(topic);
  const QString saved = dir.filePath(QStringLiteral("manual.fodt"));
  doc->saveAs(saved);
  doc->close();
  const QString xml = readAll(saved);
  EXPECT_EQ(xml.count(QStringLiteral("<text:changed-region")), 2) << xml.toStdString();
  EXPECT_EQ(xml.count(QStringLiteral("<text:deletion>")), 1);
  EXPECT_EQ(xml.count(QStringLiteral("<text:insertion>")), 1);
  EXPECT_TRUE(xml.contains(QStringLiteral("struck words")));
}

// Word 2007 topics with footnotes and endnotes, one after the other and
// after an OpenDocument topic with notes of its own: each note keeps its own
// text behind its own words.
TEST(PartCopies, NotesOfTopicsInARowStayBehindTheirWords) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString first = convert(app, dir.path(), QStringLiteral("first"),
                                notesTopic(QStringLiteral("First"), {QStringLiteral("F1")}), QStringLiteral("odt"));
  const QString a = convert(app, dir.path(), QStringLiteral("a"),
                            notesTopic(QStringLiteral("TopicA"), {QStringLiteral("A1"), QStringLiteral("A2")}),
                            QStringLiteral("docx"));
  const QString b = convert(app, dir.path(), QStringLiteral("b"),
                            notesTopic(QStringLiteral("TopicB"), {QStringLiteral("B1"), QStringLiteral("B2")}),
                            QStringLiteral("docx"));

  auto doc = app.documents().add();
  for (const QString &part : {first, a, b}) {
    doc->selection().insertFile(part);
    doc->selection().collapse();
    doc->selection().insertBreak(word::BreakType::SectionNextPage);
  }
  const QString saved = dir.filePath(QStringLiteral("manual.fodt"));
  doc->saveAs(saved);
  doc->close();
  using Note = std::pair<QString, QString>;
  const QList<Note> want = {
      {"F1", "Note F1"},   {"Firstend", "Endnote of First"}, {"A1", "Note A1"}, {"A2", "Note A2"},
      {"TopicAend", "Endnote of TopicA"}, {"B1", "Note B1"}, {"B2", "Note B2"}, {"TopicBend", "Endnote of TopicB"},
  };
  EXPECT_EQ(notesIn(saved), want);
}

// A token in a comment is replaced with the one in the text around it.
TEST(PartCopies, ATokenInACommentIsReplaced) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString topic = convert(
      app, dir.path(), QStringLiteral("commented"),
      fodtWithMeta(QStringLiteral("<text:p>Visit &lt;!Site Name!&gt; today<office:annotation><dc:creator>Reviewer"
                                  "</dc:creator><text:p>Is &lt;!Site Name!&gt; the right name?</text:p>"
                                  "</office:annotation>.</text:p>")),
      QStringLiteral("docx"));
  auto doc = app.documents().add();
  doc->selection().insertFile(topic);
  EXPECT_EQ(doc->replaceAll(QStringLiteral("<!Site Name!>"), QStringLiteral("Riverside")), 2);
  QString comments;
  for (const word::Story &story : doc->stories())
    if (story.type() == word::StoryType::Comments)
      comments += story.text();
  EXPECT_EQ(comments, QStringLiteral("Is Riverside the right name?"));
  EXPECT_EQ(lines(doc->text()), QStringList{QStringLiteral("Visit Riverside today.")});
  doc->close();
}

// A part is copied once for each version of its file: the same file goes
// in from its copy, a changed one is copied again.
TEST(PartCopies, APartIsCopiedAgainOnlyWhenItsFileChanges) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString copies = Office::instance().profilePath() + QStringLiteral("/part-copies");
  const QString topic = convert(app, dir.path(), QStringLiteral("topic"), fodt(para(QStringLiteral("First text."))),
                                QStringLiteral("rtf"));
  auto doc = app.documents().add();
  const auto copiesMade = [&] { return QDir(copies).entryList({QStringLiteral("*.doc")}, QDir::Files).size(); };
  const qsizetype before = copiesMade();
  doc->selection().insertFile(topic);
  doc->selection().collapse();
  doc->selection().insertFile(topic);
  doc->selection().collapse();
  EXPECT_EQ(copiesMade(), before + 1);
  const QString changed = convert(app, dir.path(), QStringLiteral("changed"),
                                  fodt(para(QStringLiteral("Second text, longer."))), QStringLiteral("rtf"));
  QFile::remove(topic);
  ASSERT_TRUE(QFile::rename(changed, topic));
  doc->selection().insertFile(topic);
  EXPECT_EQ(copiesMade(), before + 2);
  EXPECT_EQ(lines(doc->text()), (QStringList{QStringLiteral("First text."), QStringLiteral("First text."),
                                             QStringLiteral("Second text, longer.")}));
  doc->close();
}


QString copiesFolder() { return Office::instance().profilePath() + QStringLiteral("/part-copies"); }

QSet<QString> copiesIn(const QString &folder) {
  const QStringList names = QDir(folder).entryList({QStringLiteral("*.doc")}, QDir::Files);
  return QSet<QString>(names.begin(), names.end());
}

// An RTF topic of one paragraph, written directly.
QString rtfPart(const QString &dir, const QString &name, const QString &text) {
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".rtf");
  writeFile(path, QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard %1\\par}").arg(text).toLatin1());
  return path;
}

// The text a part brings into a new document, or the message it is refused
// with.
QString inserted(const QString &path, word::Application *into = nullptr) {
  auto doc = (into ? *into : Office::instance().app()).documents().add();
  QString result;
  try {
    doc->selection().insertFile(path);
    result = lines(doc->text()).join(QLatin1Char('\n'));
  } catch (const word::OfficeGone &e) {
    ADD_FAILURE() << "the compiling office went: " << e.what();
  } catch (const word::Error &e) {
    result = QStringLiteral("refused: ") + e.message();
  }
  doc->close();
  return result;
}

// The copy a part's first insert made, as a path; empty when none was made.
QString copyMadeFor(const QString &part) {
  const QSet<QString> before = copiesIn(copiesFolder());
  EXPECT_FALSE(inserted(part).startsWith(QStringLiteral("refused")));
  const QSet<QString> made = copiesIn(copiesFolder()) - before;
  return made.size() == 1 ? copiesFolder() + QLatin1Char('/') + *made.begin() : QString();
}

QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy is used only when it is whole and the copy of that version of that
// file: one overwritten past its first bytes, one cut short and one replaced
// by another topic's copy (with its check, too) is made again, and the part
// goes in as it says.
TEST(PartCopies, ACopyThatIsNotTheWholeCopyOfItsPartIsMadeAgain) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QString other = rtfPart(dir.path(), QStringLiteral("other"), QStringLiteral("Another topic's text."));
  const QString otherCopy = copyMadeFor(other);
  ASSERT_FALSE(otherCopy.isEmpty());
  const QString otherCheck = otherCopy.chopped(4) + QStringLiteral(".check");

  const struct {
    const char *what;
    std::function<void(const QString &copy, const QString &check)> harm;
  } cases[] = {
      {"overwritten past its first bytes",
       [](const QString &copy, const QString &) {
         QByteArray bytes = readBytes(copy);
         QRandomGenerator random(7);
         for (qsizetype i = 8; i < bytes.size(); ++i)
           bytes[i] = char(random.generate() & 0xff);
         writeFile(copy, bytes);
       }},
      {"cut short", [](const QString &copy, const QString &) { QFile(copy).resize(QFileInfo(copy).size() / 2); }},
      {"swapped for another topic's copy",
       [&](const QString &copy, const QString &) { writeFile(copy, readBytes(otherCopy)); }},
      {"swapped with its check",
       [&](const QString &copy, const QString &check) {
         writeFile(copy, readBytes(otherCopy));
         writeFile(check, readBytes(otherCheck));
       }},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = QStringLiteral("Topic %1 says this.").arg(++n);
    const QString part = rtfPart(dir.path(), QStringLiteral("topic%1").arg(n), text);
    const QString copy = copyMadeFor(part);
    ASSERT_FALSE(copy.isEmpty());
    const QByteArray whole = readBytes(copy);
    c.harm(copy, copy.chopped(4) + QStringLiteral(".check"));
    ASSERT_NE(readBytes(copy), whole);
    EXPECT_EQ(inserted(part), text);
    EXPECT_TRUE(word::detail::compoundDocument(copy));
    EXPECT_EQ(inserted(part), text) << "the copy made again is used";
  }
}

void setTimes(const QString &path, const QDateTime &when) {
  const timespec t{when.toSecsSinceEpoch(), 0};
  const timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// A copy that is used has its time renewed, so that what has not been used
// for 60 days is removed and nothing else: a copy used today stays however
// old it is; unused ones go past 60 days (and a half-written one, or the
// lock of the office that wrote it, that a program which ended left behind,
// past a day); what is not of the folder's own forms stays.
TEST(PartCopies, AUsedCopyIsKeptAndAnUnusedOnePruned) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QDateTime now = QDateTime::currentDateTime();
  const QString part = rtfPart(dir.path(), QStringLiteral("used"), QStringLiteral("Used every day."));
  const QString copy = copyMadeFor(part);
  ASSERT_FALSE(copy.isEmpty());
  const QString check = copy.chopped(4) + QStringLiteral(".check");
  for (const QString &f : {copy, check})
    setTimes(f, now.addDays(-59));
  const QDateTime beforeUse = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_EQ(inserted(part), QStringLiteral("Used every day."));
  EXPECT_GE(QFileInfo(copy).lastModified(), beforeUse) << "renewed by its use";
  EXPECT_GE(QFileInfo(check).lastModified(), beforeUse);

  // Only files of the folder's own forms go: a file of the user's there
  // stays however old it is, and so does a link of a copy's form (and what
  // it leads to).
  const QString key(40, QLatin1Char('b'));
  const struct {
    QString name;
    int daysUnused;
    bool stays;
  } files[] = {
      {key + QStringLiteral(".doc"), 61, false},
      {key + QStringLiteral(".check"), 61, false},
      {QString(40, QLatin1Char('c')) + QStringLiteral(".doc"), 59, true},
      {QString(40, QLatin1Char('d')) + QStringLiteral(".refused"), 61, false},
      {key + QStringLiteral(".123.part.doc"), 2, false},
      {key + QStringLiteral(".123.part.check"), 2, false},
      {QStringLiteral(".~lock.") + key + QStringLiteral(".123.part.doc#"), 2, false},
      {key + QStringLiteral(".124.part.doc"), 0, true},
      {QStringLiteral("letter.doc"), 90, true},
      {QStringLiteral("unused.doc"), 90, true},
      {key.left(39) + QStringLiteral(".check"), 90, true},
  };
  for (const auto &f : files) {
    writeFile(copiesFolder() + QLatin1Char('/') + f.name, "x");
    setTimes(copiesFolder() + QLatin1Char('/') + f.name, now.addDays(-f.daysUnused).addSecs(-60));
  }
  const QString usersOld = dir.filePath(QStringLiteral("old.txt"));
  writeFile(usersOld, "the user's");
  setTimes(usersOld, now.addDays(-90));
  const QString link = copiesFolder() + QLatin1Char('/') + QString(40, QLatin1Char('e')) + QStringLiteral(".doc");
  ASSERT_TRUE(QFile::link(usersOld, link));
  for (const QString &f : {copy, check})
    setTimes(f, now.addDays(-59)); // as the next run finds it after 59 days
  word::detail::pruneUnusedCopies(copiesFolder());
  for (const auto &f : files)
    EXPECT_EQ(QFileInfo::exists(copiesFolder() + QLatin1Char('/') + f.name), f.stays) << f.name.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(usersOld));
  for (const auto &f : files)
    QFile::remove(copiesFolder() + QLatin1Char('/') + f.name);
  QFile::remove(link);
  EXPECT_TRUE(QFileInfo::exists(copy));
  EXPECT_TRUE(QFileInfo::exists(check));
}

// Each run of the program prunes the copies of its profile before its first
// copy: an office started on a profile whose copies have not been used for
// 61 days finds them gone after its first part.
TEST(PartCopies, EachRunPrunesItsCopiesOnce) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QString profile = dir.filePath(QStringLiteral("profile"));
  const QString folder = profile + QStringLiteral("/part-copies");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString old = folder + QLatin1Char('/') + QString(40, QLatin1Char('f')) + QStringLiteral(".doc");
  writeFile(old, "x");
  setTimes(old, QDateTime::currentDateTime().addDays(-61));
  auto app = word::Application::attachOrStart(testOptions(QStringLiteral("prune"), profile));
  const QuitAtTheEnd quit{app.get()};
  auto doc = app->documents().add();
  doc->selection().insertFile(rtfPart(dir.path(), QStringLiteral("part"), QStringLiteral("A part.")));
  EXPECT_FALSE(QFileInfo::exists(old));
  doc->close();
  word::endPartConverter();
}

struct CopyFaultsAs {
  explicit CopyFaultsAs(const word::CopyFaults &f) { word::setCopyFaults(f); }
  ~CopyFaultsAs() { word::setCopyFaults({}); }
};

const QString kKept = QStringLiteral("found when this version of the file was first read");

// A part whose copy cannot be made is refused for good (until its file
// changes) only when the cause lies in the file: a file that is no document
// is, but not when the folder for the office's temporary files was full or
// memory was low at the time, or the file could not be read for the
// moment; then the next Build reads it again.
TEST(PartCopies, ARefusalIsKeptOnlyForACauseInTheFile) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  static std::atomic<bool> full{false};
  word::OfficeOptions options = testOptions(QStringLiteral("kept"), dir.filePath(QStringLiteral("profile")));
  options.freeSpace = [](const QString &) { return full ? qint64(1) << 20 : qint64(1) << 40; };
  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quit{app.get()};
  EXPECT_EQ(inserted(rtfPart(dir.path(), QStringLiteral("first"), QStringLiteral("First.")), app.get()),
            QStringLiteral("First."))
      << "the office that copies runs";
  const struct {
    const char *what;
    bool full, lowMemory;
    const char *says;
  } cases[] = {
      {"in the file", false, false, nullptr},
      {"a full folder for temporary files", true, false, "is full"},
      {"low memory", false, true, "the machine is low on memory"},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Bytes no text holds, named as a Word 2007 document: damaged.
    const QString damaged = dir.filePath(QStringLiteral("damaged%1.docx").arg(++n));
    QByteArray bytes(20000, 'a');
    for (int i = 0; i < bytes.size(); i += 7)
      bytes[i] = '\x01';
    writeFile(damaged, bytes);
    word::CopyFaults faults;
    if (c.lowMemory)
      faults.memoryLeft = [] { return qint64(100) << 20; };
    word::setCopyFaults(faults);
    full = c.full;
    const QString first = inserted(damaged, app.get());
    full = false;
    word::setCopyFaults({});
    EXPECT_TRUE(first.startsWith(QStringLiteral("refused: Could not insert %1: ").arg(damaged))) << first.toStdString();
    EXPECT_FALSE(first.contains(kKept)) << first.toStdString();
    if (c.says) {
      EXPECT_TRUE(first.contains(QLatin1String(c.says))) << first.toStdString();
    }
    const QString again = inserted(damaged, app.get());
    EXPECT_TRUE(again.startsWith(QStringLiteral("refused: "))) << again.toStdString();
    EXPECT_EQ(again.contains(kKept), c.says == nullptr) << again.toStdString();
  }
  // A read that fails for the moment (the part's folder moved away while
  // the office reads it, and back): this Build only.
  const QString sub = dir.filePath(QStringLiteral("sub"));
  ASSERT_TRUE(QDir().mkpath(sub));
  const QString moved = rtfPart(sub, QStringLiteral("moved"), QStringLiteral("Moved for a moment."));
  word::CopyFaults faults;
  faults.whileCopying = [&](qint64) { QDir().rename(sub, sub + QStringLiteral("-away")); };
  word::setCopyFaults(faults);
  const QString first = inserted(moved, app.get());
  word::setCopyFaults({});
  ASSERT_TRUE(QDir().rename(sub + QStringLiteral("-away"), sub));
  EXPECT_EQ(first, QStringLiteral("refused: Could not insert %1: the office could not read the file").arg(moved));
  EXPECT_EQ(inserted(moved, app.get()), QStringLiteral("Moved for a moment.")) << "a passing read fault was kept";
  word::endPartConverter();
}

// The office that copies parts, when it goes or stops while it reads a part:
// a crash of its own is tried once more with a new one, and a part on which
// it crashes each time is refused for good; one ended or stopped from
// outside (also once, beside a crash) costs the part this Build only, said
// so, and the part goes in at the next Build.
TEST(PartCopies, AnOfficeThatCopiesEndedFromOutsideBlamesNoPart) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const struct {
    const char *what;
    std::vector<int> sent; // one for each office that reads it
    const char *says;         // nullptr: it goes in
    bool kept;
  } cases[] = {
      {"a crash once", {SIGABRT}, nullptr, false},
      {"killed twice", {SIGKILL, SIGKILL}, "the office that copies parts was ended from outside while reading it", false},
      {"killed, then a crash", {SIGKILL, SIGABRT},
       "the office that copies parts was ended from outside while reading it", false},
      {"a crash, then killed", {SIGABRT, SIGKILL},
       "the office that copies parts was ended from outside while reading it", false},
      {"stopped", {SIGSTOP}, "the office that copies parts was stopped from outside while reading it, so it was ended",
       false},
      {"a crash each time", {SIGABRT, SIGABRT}, "the office closed by itself each time it read it", true},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = QStringLiteral("Part %1 of the faults.").arg(++n);
    const QString part = rtfPart(dir.path(), QStringLiteral("fault%1").arg(n), text);
    size_t next = 0;
    word::CopyFaults faults;
    faults.whileCopying = [&](qint64 pid) {
      if (next < c.sent.size())
        signalOfficeAndWait(static_cast<pid_t>(pid), c.sent[next++]);
    };
    word::setCopyFaults(faults);
    const QString first = inserted(part);
    word::setCopyFaults({});
    if (!c.says) {
      EXPECT_EQ(first, text);
      continue;
    }
    EXPECT_EQ(first, QStringLiteral("refused: Could not insert %1: %2").arg(part, QLatin1String(c.says)));
    const QString again = inserted(part);
    if (c.kept)
      EXPECT_TRUE(again.contains(kKept)) << again.toStdString();
    else
      EXPECT_EQ(again, text);
  }
}

// The process that listens on `pipe` with an office command line, or 0.
qint64 officeOnPipe(const QString &pipe) {
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
    if (number && cmdline.open(QIODevice::ReadOnly) &&
        cmdline.readAll().contains(QByteArray("pipe,name=") + pipe.toUtf8() + ';'))
      return pid;
  }
  return 0;
}

// The office that copies parts is its own: when it goes (here it is killed
// between two parts), the compiling office goes on and the next part that
// needs a copy gets one from a new one.
TEST(PartCopies, AnOfficeThatCopiesPartsAndWentIsStartedAfresh) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString one = convert(app, dir.path(), QStringLiteral("one"), fodt(para(QStringLiteral("Part one."))),
                              QStringLiteral("docx"));
  const QString two = convert(app, dir.path(), QStringLiteral("two"), fodt(para(QStringLiteral("Part two."))),
                              QStringLiteral("odt"));
  auto doc = app.documents().add();
  doc->selection().insertFile(one);
  doc->selection().collapse();
  const qint64 copier = officeOnPipe(app.pipeName() + QStringLiteral("-parts"));
  ASSERT_GT(copier, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(copier), SIGKILL), 0);
  doc->selection().insertFile(two);
  EXPECT_EQ(lines(doc->text()), (QStringList{QStringLiteral("Part one."), QStringLiteral("Part two.")}));
  EXPECT_GT(officeOnPipe(app.pipeName() + QStringLiteral("-parts")), 0);
  doc->close();
  word::endPartConverter();
  // Its last process may take a moment to go.
  for (int i = 0; i < 200 && officeOnPipe(app.pipeName() + QStringLiteral("-parts")) > 0; ++i)
    QThread::msleep(50);
  EXPECT_EQ(officeOnPipe(app.pipeName() + QStringLiteral("-parts")), 0) << "ended with the Build";
}

// A Word 2007 document of `body`, with footers ("footerN.xml" to their
// text, each followed by the page number) that its sections refer to as
// "rIdF<N-1>".
QByteArray docxWithFooters(const QByteArray &body, const QStringList &footers) {
  const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                     "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
                     "Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  QList<std::pair<QByteArray, QByteArray>> members;
  for (qsizetype i = 0; i < footers.size(); ++i) {
    const QByteArray name = "footer" + QByteArray::number(i + 1) + ".xml";
    types += "<Override PartName=\"/word/" + name +
             "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
    rels += "<Relationship Id=\"rIdF" + QByteArray::number(i) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"" + name +
            "\"/>";
    members.append({"word/" + name,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:ftr " + ns + "><w:p><w:r><w:t xml:space=\"preserve\">" +
                        footers[i].toUtf8() +
                        " </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE "
                        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:ftr>"});
  }
  members.prepend({"word/_rels/document.xml.rels", rels + "</Relationships>"});
  members.prepend({"word/document.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + ns + "><w:body>" + body +
                       "</w:body></w:document>"});
  members.prepend({"_rels/.rels",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                   "Target=\"word/document.xml\"/></Relationships>"});
  members.prepend({"[Content_Types].xml", types + "</Types>"});
  return storedZip(members, true);
}

QByteArray wPara(const QString &text, bool pageBreakAfter = false) {
  return "<w:p><w:r><w:t>" + text.toUtf8() + "</w:t></w:r>" +
         (pageBreakAfter ? QByteArray("<w:r><w:br w:type=\"page\"/></w:r>") : QByteArray()) + "</w:p>";
}

// A paragraph that ends a section whose pages have the footers given.
QByteArray wSectionEnd(const QString &text, const QByteArray &footerRefs, bool titlePage = false) {
  return "<w:p><w:pPr><w:sectPr>" + footerRefs +
         "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>" +
         (titlePage ? QByteArray("<w:titlePg/>") : QByteArray()) + "</w:sectPr></w:pPr><w:r><w:t>" + text.toUtf8() +
         "</w:t></w:r></w:p>";
}

// Sections a Word 2007 topic keeps in the manual number their pages on from
// the pages before them, and one with a first page of its own shows its
// first-page footer on its first page alone, gaining no page: read back page
// by page as another office prints the saved manual.
TEST(PartCopies, KeptSectionsNumberAndFaceTheirPagesAsTheTopicSays) {
  REQUIRE_OFFICE();
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QTemporaryDir dir;
  const QString prior = dir.filePath(QStringLiteral("prior.docx"));
  writeFile(prior, docxWithFooters(wPara(QStringLiteral("Prior page 1"), true) + wPara(QStringLiteral("Prior page 2")),
                                   {}));
  QByteArray kept = wSectionEnd(QStringLiteral("Intro"), "<w:footerReference w:type=\"default\" r:id=\"rIdF0\"/>");
  for (int k = 1; k < 4; ++k)
    kept += wPara(QStringLiteral("Kept page %1").arg(k), true);
  kept += wSectionEnd(QStringLiteral("Kept page 4"), "<w:footerReference w:type=\"default\" r:id=\"rIdF1\"/>") +
          wPara(QStringLiteral("Outro"));
  const QString keptPath = dir.filePath(QStringLiteral("kept.docx"));
  writeFile(keptPath, docxWithFooters(kept, {QStringLiteral("Intro footer"), QStringLiteral("Kept footer")}));
  QByteArray titled;
  for (int k = 1; k < 3; ++k)
    titled += wPara(QStringLiteral("Titled page %1").arg(k), true);
  titled += wSectionEnd(QStringLiteral("Titled page 3"),
                        "<w:footerReference w:type=\"default\" r:id=\"rIdF0\"/>"
                        "<w:footerReference w:type=\"first\" r:id=\"rIdF1\"/>",
                        true) +
            wPara(QStringLiteral("Outro two"));
  const QString titledPath = dir.filePath(QStringLiteral("titled.docx"));
  writeFile(titledPath, docxWithFooters(titled, {QStringLiteral("Titled footer"), QStringLiteral("First footer")}));

  auto doc = Office::instance().app().documents().add();
  for (const QString &part : {prior, keptPath, titledPath}) {
    doc->selection().insertFile(part);
    doc->selection().collapse();
    doc->selection().insertBreak(word::BreakType::SectionNextPage);
  }
  const QString manual = dir.filePath(QStringLiteral("manual.doc"));
  doc->saveAs(manual);
  doc->close();
  EXPECT_EQ(printedPages(manual, dir.path()),
            (QStringList{"Prior page 1", "Prior page 2", "Intro Intro footer 3", "Kept page 1 Kept footer 4",
                         "Kept page 2 Kept footer 5", "Kept page 3 Kept footer 6", "Kept page 4 Kept footer 7", "Outro",
                         "Titled page 1 First footer 9", "Titled page 2 Titled footer 10",
                         "Titled page 3 Titled footer 11", "Outro two"}));
}

} // namespace

// What a folder holds, each file with its bytes and time of change, so that
// a check can tell that nothing in it was removed, written or made.
QMap<QString, QString> stateOf(const QString &folder) {
  QMap<QString, QString> state;
  for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    state.insert(fi.fileName(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(readBytes(fi.absoluteFilePath()), QCryptographicHash::Sha256).toHex()) +
                     QLatin1Char(' ') + QString::number(fi.lastModified().toMSecsSinceEpoch()));
  return state;
}

// A copies folder is used only when it is a folder of this user's, not a
// link, that nobody else may write: a link to the user's own folder (with a
// letter of 90 days ago, and a file named as a copy would be), a link to a
// shared folder, and a folder others may write get no copies: each is left
// as it was, the part goes in as it is and the Build is told why. A folder
// of ours that others may read, as earlier versions made it, is made
// private and used.
TEST(PartCopies, OnlyAPrivateFolderOfTheUsersHoldsCopies) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QString profile = dir.filePath(QStringLiteral("profile"));
  const QString copies = profile + QStringLiteral("/part-copies");
  ASSERT_TRUE(QDir().mkpath(profile));
  auto app = word::Application::attachOrStart(testOptions(QStringLiteral("private"), profile));
  const QuitAtTheEnd quit{app.get()};
  const QString archive = dir.filePath(QStringLiteral("Archive")), shared = dir.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(archive));
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  const QDateTime old = QDateTime::currentDateTime().addDays(-90);
  writeFile(archive + QStringLiteral("/letter.doc"), "A letter of the user's.");
  setTimes(archive + QStringLiteral("/letter.doc"), old);
  const QString copyName = QString(40, QLatin1Char('a')) + QStringLiteral(".doc");
  writeFile(archive + QLatin1Char('/') + copyName, "Named as a copy, but the user's.");
  setTimes(archive + QLatin1Char('/') + copyName, old);

  const struct {
    const char *what;
    QString target; // empty: a folder of its own with `mode`
    mode_t mode;
    bool used;
  } cases[] = {
      {"a link to the user's own folder", archive, 0, false},
      {"a link to a shared folder", shared, 0, false},
      {"a folder others may write", QString(), 0777, false},
      {"a folder of ours others may read", QString(), 0755, true},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(copies);
    QDir(copies).removeRecursively();
    if (c.target.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(copies));
      ASSERT_EQ(::chmod(QFile::encodeName(copies).constData(), c.mode), 0);
    } else {
      ASSERT_TRUE(QFile::link(c.target, copies));
    }
    const QMap<QString, QString> before = stateOf(copies);
    const QString text = QStringLiteral("Part %1 of the folders.").arg(++n);
    word::takeCopyNotes();
    EXPECT_EQ(inserted(rtfPart(dir.path(), QStringLiteral("folder%1").arg(n), text), app.get()), text);
    const QStringList notes = word::takeCopyNotes();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(copies).constData(), &st), 0);
    if (c.used) {
      EXPECT_EQ(copiesIn(copies).size(), 1) << "no copy was made";
      EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder was not made private";
      EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('\n')).toStdString();
    } else {
      EXPECT_EQ(stateOf(copies), before) << "a file there was removed, written or made";
      ASSERT_EQ(notes.size(), 1);
      EXPECT_TRUE(notes[0].contains(copies)) << notes[0].toStdString();
    }
  }
  EXPECT_EQ(readBytes(archive + QStringLiteral("/letter.doc")), "A letter of the user's.");
  word::endPartConverter();
}

// As root: a copies folder that is a link to another user's folder (which
// holds that user's copies) is not used: nothing is read from it or written
// there.
TEST(PartCopies, AnotherUsersFolderHoldsNoCopiesOfOurs) {
  REQUIRE_OFFICE();
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can make a folder of another user's";
  QTemporaryDir dir;
  const QString profile = dir.filePath(QStringLiteral("profile"));
  const QString theirs = dir.filePath(QStringLiteral("theirs"));
  ASSERT_TRUE(QDir().mkpath(profile));
  ASSERT_TRUE(QDir().mkpath(theirs));
  writeFile(theirs + QStringLiteral("/their-copy.doc"), "theirs");
  ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0700), 0);
  ASSERT_TRUE(QFile::link(theirs, profile + QStringLiteral("/part-copies")));
  auto app = word::Application::attachOrStart(testOptions(QStringLiteral("theirs"), profile));
  const QuitAtTheEnd quit{app.get()};
  const QMap<QString, QString> before = stateOf(theirs);
  EXPECT_EQ(inserted(rtfPart(dir.path(), QStringLiteral("mine"), QStringLiteral("My part.")), app.get()),
            QStringLiteral("My part."));
  EXPECT_EQ(stateOf(theirs), before);
  word::endPartConverter();
}

// Nothing is written through a link in the copies folder: a check and a
// kept reason that are links to files of the user's are replaced by files
// of their own, and the user's files stay as they were (and a reason is
// never read from one). A check that cannot be written (a folder has its
// name) costs the copy its keeping, not the part its copy, and the Build
// is told so.
TEST(PartCopies, ALinkOrAFolderInTheCopiesFolderIsNeverWrittenThrough) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QString letter = dir.filePath(QStringLiteral("letter.txt"));
  writeFile(letter, "The user's own words.");
  const auto isPlainFile = [](const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
  };

  // A check that is a link, its copy damaged so that the check is written.
  const QString part = rtfPart(dir.path(), QStringLiteral("linked"), QStringLiteral("A linked check."));
  const QString copy = copyMadeFor(part);
  ASSERT_FALSE(copy.isEmpty());
  const QString check = copy.chopped(4) + QStringLiteral(".check");
  QFile(copy).resize(QFileInfo(copy).size() / 2);
  ASSERT_TRUE(QFile::remove(check));
  ASSERT_TRUE(QFile::link(letter, check));
  EXPECT_EQ(inserted(part), QStringLiteral("A linked check."));
  EXPECT_EQ(readBytes(letter), "The user's own words.");
  EXPECT_TRUE(isPlainFile(check)) << "the link was not replaced by a check";

  // A kept reason that is a link.
  const QString damaged = dir.filePath(QStringLiteral("damaged.docx"));
  QByteArray bytes(20000, 'a');
  for (int i = 0; i < bytes.size(); i += 7)
    bytes[i] = '\x01';
  writeFile(damaged, bytes);
  const QStringList refusedBefore = QDir(copiesFolder()).entryList({QStringLiteral("*.refused")});
  const QSet<QString> before(refusedBefore.begin(), refusedBefore.end());
  ASSERT_TRUE(inserted(damaged).startsWith(QStringLiteral("refused: ")));
  const QStringList after = QDir(copiesFolder()).entryList({QStringLiteral("*.refused")});
  QString refused;
  for (const QString &name : after)
    if (!before.contains(name))
      refused = copiesFolder() + QLatin1Char('/') + name;
  ASSERT_FALSE(refused.isEmpty()) << "no reason was kept";
  ASSERT_TRUE(QFile::remove(refused));
  ASSERT_TRUE(QFile::link(letter, refused));
  const QString again = inserted(damaged);
  EXPECT_TRUE(again.startsWith(QStringLiteral("refused: "))) << again.toStdString();
  EXPECT_FALSE(again.contains(QStringLiteral("own words"))) << "a reason was read through a link";
  EXPECT_EQ(readBytes(letter), "The user's own words.");
  EXPECT_TRUE(isPlainFile(refused)) << "the link was not replaced by a reason";

  // A check that is a folder: the copy goes in each time, and each time
  // the Build is told why it is made again.
  const QString blocked = rtfPart(dir.path(), QStringLiteral("blocked"), QStringLiteral("A blocked check."));
  const QString blockedCopy = copyMadeFor(blocked);
  ASSERT_FALSE(blockedCopy.isEmpty());
  const QString blockedCheck = blockedCopy.chopped(4) + QStringLiteral(".check");
  QFile(blockedCopy).resize(0);
  ASSERT_TRUE(QFile::remove(blockedCheck));
  ASSERT_TRUE(QDir().mkdir(blockedCheck));
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    word::takeCopyNotes();
    EXPECT_EQ(inserted(blocked), QStringLiteral("A blocked check."));
    const QStringList notes = word::takeCopyNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(blockedCheck + QStringLiteral(" is a folder"))) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains(blocked)) << notes[0].toStdString();
  }
  EXPECT_TRUE(QFileInfo(blockedCheck).isDir()) << "what the Build did not make was removed";
}

// A copies folder with no room left (a small file system of its own, full):
// the office is not asked to write there. The part is left out within
// seconds, the refusal naming the full folder (not kept: the next Build
// reads it again), and nothing of the office that copies (no lock, no
// temporary file) stays there. Run in a mount namespace of the test's own
// (with a user namespace for an ordinary user), where the small file system
// is mounted on the copies folder.
TEST(PartCopies, AFullCopiesFolderCostsThePartSecondsAndLeavesNothing) {
  REQUIRE_OFFICE();
  if (qEnvironmentVariableIsSet("TOVU_TEST_IN_NAMESPACE")) {
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const QString copies = profile + QStringLiteral("/part-copies");
    ASSERT_TRUE(QDir().mkpath(copies));
    ASSERT_EQ(::mount("tovu-full", QFile::encodeName(copies).constData(), "tmpfs", 0, "size=24m,mode=0700"), 0)
        << std::strerror(errno);
    {
      QFile filler(copies + QStringLiteral("/filler"));
      ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
      const QByteArray block(4096, 'x');
      while (filler.write(block) == block.size() && filler.flush()) {
      }
    }
    const QMap<QString, QString> full = stateOf(copies);
    auto app = word::Application::attachOrStart(testOptions(QStringLiteral("full"), profile));
    const QuitAtTheEnd quit{app.get()};
    EXPECT_EQ(inserted(rtfPart(dir.path(), QStringLiteral("first"), QStringLiteral("First.")), app.get()),
              QStringLiteral("refused: Could not insert %1: there is no room for its Word 97 copy in the folder for "
                             "part copies, %2 (0 MB free): make room there and build again")
                  .arg(dir.filePath(QStringLiteral("first.rtf")), copies));
    EXPECT_EQ(officeOnPipe(app->pipeName() + QStringLiteral("-parts")), 0) << "the office that copies was asked";
    QElapsedTimer took;
    took.start();
    const QString part = rtfPart(dir.path(), QStringLiteral("part"), QStringLiteral("A part."));
    const QString said = inserted(part, app.get());
    EXPECT_LT(took.elapsed(), 30000) << "seconds, not the office's time limit";
    EXPECT_TRUE(said.contains(QStringLiteral("no room for its Word 97 copy in the folder for part copies, %1")
                                  .arg(copies)))
        << said.toStdString();
    EXPECT_EQ(stateOf(copies), full) << "the office that copies left something there";
    ASSERT_TRUE(QFile::remove(copies + QStringLiteral("/filler")));
    EXPECT_EQ(inserted(part, app.get()), QStringLiteral("A part.")) << "the refusal was kept";
    word::endPartConverter();
    app->quit();
    ::umount(QFile::encodeName(copies).constData());
    return;
  }
  QStringList args;
  if (::geteuid() != 0)
    args << QStringLiteral("--user") << QStringLiteral("--map-root-user");
  args << QStringLiteral("--mount") << QCoreApplication::applicationFilePath()
       << QStringLiteral("--gtest_filter=PartCopies.AFullCopiesFolderCostsThePartSecondsAndLeavesNothing");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TOVU_TEST_IN_NAMESPACE"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("unshare"), args);
  if (!child.waitForStarted())
    GTEST_SKIP() << "needs unshare(1) to mount a small file system";
  ASSERT_TRUE(child.waitForFinished(300000));
  const QByteArray out = child.readAll();
  if (out.startsWith("unshare:"))
    GTEST_SKIP() << "this system gives an ordinary user no namespaces of its own: " << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// A part that goes in without a Word 97 copy (the copies folder is no
// folder), of one section whose first paragraph names the part's own small
// page style, at the start of the manual, where the place names none: the
// part goes in in the manual's section, and every page of the manual, the
// part's and the later topic's, keeps the manual's page, header and footer.
TEST(PartCopies, WithoutACopyAPartsOwnPageStyleGivesWayToAPlaceThatNamesNone) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QString profile = dir.filePath(QStringLiteral("profile"));
  ASSERT_TRUE(QDir().mkpath(profile));
  writeFile(profile + QStringLiteral("/part-copies"), "no folder");
  auto app = word::Application::attachOrStart(testOptions(QStringLiteral("nocopies"), profile));
  const QuitAtTheEnd quit{app.get()};
  const QString templatePath = convert(*app, dir.path(), QStringLiteral("template"),
                                       fodt(para(QStringLiteral("Manual start")), QStringLiteral("Manual header"),
                                            QStringLiteral("Manual footer")),
                                       QStringLiteral("dot"));
  const QString smallStyles =
      QStringLiteral("<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"Small\"/>"
                     "<style:page-layout style:name=\"small\"><style:page-layout-properties fo:page-width=\"10cm\" "
                     "fo:page-height=\"15cm\"/></style:page-layout>");
  const QByteArray smallTopic =
      fodtXml(QStringLiteral("<text:p text:style-name=\"P1\">Small topic</text:p><text:p>Second line</text:p>"),
              QString(), QString(), smallStyles)
          .replace("</office:master-styles>",
                   "<style:master-page style:name=\"Small\" style:page-layout-name=\"small\"/></office:master-styles>");
  const QString small = convert(*app, dir.path(), QStringLiteral("small"), smallTopic, QStringLiteral("odt"));
  const QString later = dir.filePath(QStringLiteral("later.rtf"));
  writeFile(later, "{\\rtf1\\ansi Later page 1\\page Later page 2\\par}");
  const QString manual = buildManual(*app, templatePath, {small, later}, dir.filePath(QStringLiteral("manual.doc")));
  auto back = app->documents().open(manual, true);
  const std::vector<word::Document::Page> pages = back->pages();
  back->close();
  ASSERT_EQ(pages.size(), 4u);
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    EXPECT_NEAR(pages[p].width, 21000, 5); // (hundredths of a millimetre)
    EXPECT_NEAR(pages[p].height, 29700, 5);
    EXPECT_EQ(pages[p].header.trimmed(), QStringLiteral("Manual header"));
    EXPECT_EQ(pages[p].footer.trimmed(), QStringLiteral("Manual footer"));
  }
  word::endPartConverter();
}
