// Word 97 copies of parts, made by an office of their own.
//
// The compiling office's own insert of a part of any kind but Word 97 is
// where parts go wrong: it may ask its user a question on the screen (and
// wait), it may abort the whole office, and it loses what the part says
// (tracked changes, notes behind the wrong words, sections' own page
// numbering). A Word 97 copy of the part goes in as the part says. The copy
// is made by a second office: always headless, on a pipe and profile of its
// own, so it can show nothing, and whatever becomes of it costs that copy
// alone. A copy is kept per version of the file (its path, device, inode,
// size and time of change), so a repeated Build does not make it again; so
// is the reason a version could not be copied, unless the cause may pass
// (the office stopped answering).
#include "platform/word/WordPrivate.h"
#include "platform/word/Containers.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


namespace word {
namespace detail {

namespace {

// The converter, while it runs, and the profile folder of the compiling
// office it serves. One this program started does not outlive the program:
// it is asked to end, and ended, when the program ends.
struct Converter {
  std::shared_ptr<Session> session;
  QString servesProfile;
  ~Converter() {
    if (!session)
      return;
    // Its handles are not let go: the program's connection to offices may
    // be gone by now.
    const auto kept = new std::shared_ptr<Session>(std::move(session));
    if ((*kept)->pid <= 0 || !(*kept)->connected)
      return;
    const pid_t group = static_cast<pid_t>((*kept)->pid);
    ::kill(-group, SIGTERM);
    for (int waited = 0; waited < 100 && ::kill(-group, 0) == 0; ++waited) {
      ::waitpid(group, nullptr, WNOHANG);
      ::usleep(20000);
    }
    ::kill(-group, SIGKILL);
    ::waitpid(group, nullptr, WNOHANG);
  }
};
Converter &converter() {
  static Converter c;
  return c;
}

QString profileOf(const Session &compiling) {
  return compiling.options.profileFolder();
}

QString copiesFolder(const Session &compiling) { return profileOf(compiling) + QStringLiteral("/part-copies"); }

// What names one version of a file, or empty when it cannot be told.
QString versionKey(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return QString();
  const QByteArray id = QFile::encodeName(path) + '\0' + QByteArray::number(qulonglong(st.st_dev)) + ':' +
                        QByteArray::number(qulonglong(st.st_ino)) + ':' + QByteArray::number(qlonglong(st.st_size)) +
                        ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
                        QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' +
                        QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
                        QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
  return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex());
}

// Copies not used for this long are removed, once per run of the program.
void pruneOldCopies(const QString &folder) {
  static QSet<QString> pruned;
  if (pruned.contains(folder))
    return;
  pruned.insert(folder);
  const QDateTime limit = QDateTime::currentDateTimeUtc().addDays(-60);
  for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files))
    if (fi.lastModified() < limit)
      QFile::remove(fi.absoluteFilePath());
}

// The converter's office, started when none of ours listens on its pipe.
Session &converterFor(const Session &compiling) {
  Converter &c = converter();
  const QString profile = profileOf(compiling);
  if (c.session && c.session->connected && c.servesProfile != profile)
    endPartConverter(); // one that serves another office is not needed
  if (c.session && !c.session->connected) {
    releaseSession(*c.session);
    c.session.reset();
  }
  if (!c.session) {
    OfficeOptions options = compiling.options;
    options.pipeName = compiling.pipe + QStringLiteral("-parts");
    options.profileDir = partConverterProfile(profile);
    options.display = OfficeOptions::Display::Headless;
    c.session = openSession(options, true);
    c.servesProfile = profile;
  }
  return *c.session;
}

// The office could read the part but not write its copy (a full disk): a
// cause that may pass.
struct NotWritten : Error {
  using Error::Error;
};

// Has the converter write a Word 97 copy of `path` to `copy`. Throws Error
// with the cause when the office cannot read the part, NotWritten when it
// could not write the copy, OfficeGone when the converter went.
void convert(Session &s, const QString &path, const QString &copy, const QString &what) {
  guarded(&s, what, [&] {
    const QFileInfo fi(path);
    const rtl::OUString filter = checkInsertable(s, fi, what);
    Questions questions; // a question while reading is answered with no
    std::vector<beans::PropertyValue> load = {
        prop("Hidden", Any(true)), prop("ReadOnly", Any(true)),
        prop("MacroExecutionMode", Any(document::MacroExecMode::NEVER_EXECUTE)),
        prop("InteractionHandler", questions.handler())};
    if (!filter.isEmpty())
      load.push_back(prop("FilterName", Any(filter)));
    Reference<lang::XComponent> part;
    try {
      part = s.desktop->loadComponentFromURL(fileUrl(path), "_blank", 0,
                                             uno::Sequence<beans::PropertyValue>(load.data(), sal_Int32(load.size())));
    } catch (const lang::DisposedException &) {
      throw;
    } catch (const uno::Exception &) {
    }
    if (part.is())
      markAsOurs(part); // a program killed meanwhile leaves it to be closed by the next one
    if (questions.askedForPassword())
      throw Error(QStringLiteral("%1: the file is protected by a password").arg(what));
    if (!part.is())
      throw Error(QStringLiteral("%1: the file is damaged: the office cannot open it").arg(what));
    try {
      storeWord97AndClose(part, copy);
    } catch (const lang::DisposedException &) {
      throw;
    } catch (const uno::Exception &e) {
      throw NotWritten(what + QStringLiteral(": ") + qs(e.Message));
    }
  });
}

// A reason kept for a version of a file: the end of the sentence that says
// why it was left out.
QString keptReason(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(4096)) : QString();
}

void keepReason(const QString &file, const QString &reason) {
  QSaveFile f(file);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(reason.toUtf8());
    f.commit();
  }
}

} // namespace

QString partConverterProfile(const QString &profile) { return profile + QStringLiteral("/part-converter"); }

PartCopy word97CopyOf(const Session &compiling, const QString &path, const QString &what) {
  const QString folder = copiesFolder(compiling);
  const QString key = versionKey(path);
  if (key.isEmpty() || !QDir().mkpath(folder))
    return {};
  pruneOldCopies(folder);
  const QString copy = folder + QLatin1Char('/') + key + QStringLiteral(".doc");
  const QString refused = folder + QLatin1Char('/') + key + QStringLiteral(".refused");
  if (QFileInfo(copy).size() > 0) {
    QFile(copy).setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime); // still in use
    return {copy, QString()};
  }
  if (const QString reason = keptReason(refused); !reason.isEmpty())
    return {QString(), reason};

  // Written under a name of its own and put in place whole: a Build that
  // runs meanwhile never reads half a copy.
  const QString partial = QStringLiteral("%1/%2.%3.part.doc").arg(folder, key).arg(QCoreApplication::applicationPid());
  for (int attempt = 1;; ++attempt) {
    Session *s = nullptr;
    try {
      s = &converterFor(compiling);
    } catch (const Error &) {
      return {}; // no converter: the part goes in as it is
    }
    try {
      convert(*s, path, partial, what);
      QFile f(partial);
      if (!f.open(QIODevice::ReadOnly) || !isCompoundFile(f.peek(8))) {
        QFile::remove(partial);
        return {};
      }
      f.close();
      if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(copy).constData()) != 0) {
        QFile::remove(partial);
        return {};
      }
      return {copy, QString()};
    } catch (const OfficeGone &e) {
      QFile::remove(partial);
      releaseSession(*s);
      converter().session.reset();
      // A part that ends the office twice ends it every time; one that made
      // it stop answering is left out of this Build only.
      if (attempt == 1 && !e.stoppedAnswering())
        continue;
      const QString reason = e.stoppedAnswering() ? QStringLiteral("the office stopped answering while reading it")
                                                  : QStringLiteral("the office closed while reading it");
      if (!e.stoppedAnswering())
        keepReason(refused, reason);
      return {QString(), reason};
    } catch (const NotWritten &) {
      QFile::remove(partial);
      return {}; // the part goes in as it is
    } catch (const Error &e) {
      QFile::remove(partial);
      // The sentence begins with `what`: the cause alone is kept.
      QString reason = e.message();
      if (reason.startsWith(what + QStringLiteral(": ")))
        reason = reason.mid(what.size() + 2);
      keepReason(refused, reason);
      return {QString(), reason};
    }
  }
}

} // namespace detail

void endPartConverter() {
  detail::Converter &c = detail::converter();
  if (!c.session)
    return;
  try {
    if (c.session->connected)
      detail::quitSession(*c.session);
  } catch (const Error &) {
  }
  detail::releaseSession(*c.session);
  c.session.reset();
}

} // namespace word
