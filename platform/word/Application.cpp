// The application and its open documents, and the layer's shared messages.
#include "platform/word/WordPrivate.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XDocumentIndex.hpp>
#include <com/sun/star/text/XDocumentIndexesSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XRefreshable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>



namespace word {
using namespace detail;

// ---------------------------------------------------------------- messages

// What a thing in the file system that is not a file is, as the end of a
// sentence about it; empty for a file (or nothing there).
QString detail::notAFile(const QString &path) {
  // stat() follows symbolic links, so a link to a regular file counts as a file and a link to a
  // folder as a folder.
  struct stat st {};
  // A failed stat() gives the same empty answer as a regular file. A caller that must tell the two
  // apart has to call stat() itself first, as unreadableReason() does.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
    return QString();
  if (S_ISDIR(st.st_mode))
    return QStringLiteral("is a folder, not a file");
  if (S_ISFIFO(st.st_mode))
    return QStringLiteral("is a named pipe (FIFO), not a file");
  if (S_ISSOCK(st.st_mode))
    return QStringLiteral("is a socket, not a file");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    return QStringLiteral("is a device, not a file");
  return QStringLiteral("is not a file");
}

// Returns an empty string when the path can be read, otherwise the end of a sentence that starts
// with the path. The order matters: existence first, because notAFile() is silent about a missing
// path, then the kind, then the right to read.
QString unreadableReason(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    // ENOTDIR means that a part of the path before the last is not a folder, as in a.txt/b.doc
    // where a.txt is a file. For the user that is the same as a missing file. Other errors, such
    // as a folder on the way that may not be searched, keep the system's own wording.
    if (errno == ENOENT || errno == ENOTDIR)
      return QStringLiteral("does not exist");
    return QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (const QString what = notAFile(path); !what.isEmpty())
    return what;
  // Comes after the check of the kind because a folder can grant R_OK too and would otherwise pass
  // as readable.
  if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
    return QStringLiteral("cannot be read: there is no right to read it");
  return QString();
}

// Makes text presentable inside a message: ordinary runs go in quotation marks and each control
// character is named between them. For example, ab, a tab and c become "ab", a tab, "c". Quotation
// marks within the text are not escaped, so the result is for reading, not for parsing back.
QString quoted(const QString &text) {
  if (text.isEmpty())
    return QStringLiteral("an empty text");
  // What a control character is called; empty for an ordinary character.
  const auto nameOf = [](QChar c) -> QString {
    // These names take precedence over the general test below, which would report a tab as U+0009.
    // U+2028 and U+2029 need their cases here because Unicode puts them in separator categories,
    // not among the control characters, so they would otherwise pass as ordinary text.
    switch (c.unicode()) {
    case '\n':
    case '\r':
    case 0x2029: return QStringLiteral("a paragraph break");
    case 0x0b:
    case 0x2028: return QStringLiteral("a line break");
    case '\t': return QStringLiteral("a tab");
    case 0x0c: return QStringLiteral("a page break");
    }
    // The code is padded to four hexadecimal digits: the value 7 becomes "7", then "0007", and is
    // shown as U+0007.
    if (c.category() == QChar::Other_Control)
      return QStringLiteral("the character U+%1")
          .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    return QString();
  };
  QStringList pieces;
  QString run;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QString name = nameOf(text[i]);
    if (name.isEmpty()) {
      run += text[i];
      continue;
    }
    // Skips the second half of a CR LF pair, so it is named once. The name was taken from the CR
    // before the index moves, so it stays right. LF followed by CR is not a pair and gives two
    // breaks.
    if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
      ++i; // one line end
    // The pending run is written before the name to keep the order of the text. Skipping an empty
    // run avoids a pair of bare quotation marks between two adjacent control characters.
    if (!run.isEmpty())
      pieces << QLatin1Char('"') + run + QLatin1Char('"');
    run.clear();
    pieces << name;
  }
  if (!run.isEmpty())
    pieces << QLatin1Char('"') + run + QLatin1Char('"');
  return pieces.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- Application

Application::Application(std::shared_ptr<Session> s) : s_(std::move(s)), documents_(s_) {}

// Members are destroyed after this body, so documents_ still exists while the session is released.
// This also runs after quit(), so releaseSession() has to cope with a session that quitSession()
// has already handled.
Application::~Application() {
  if (s_)
    releaseSession(*s_);
}

// Differs from attach() just in the flag given to openSession(). If that call throws, no
// Application exists yet, so the destructor and its releaseSession() do not run.
std::unique_ptr<Application> Application::attachOrStart(const OfficeOptions &options) {
  return std::unique_ptr<Application>(new Application(openSession(options, true)));
}

std::unique_ptr<Application> Application::attach(const OfficeOptions &options) {
  return std::unique_ptr<Application>(new Application(openSession(options, false)));
}

// These getters return what the session has stored and do not call ensureConnected(), so they can
// still be asked once the connection is lost.
bool Application::startedHere() const { return s_->startedHere; }
QString Application::pipeName() const { return s_->pipe; }
qint64 Application::processId() const { return s_->pid; }
bool Application::isConnected() const { return s_->connected; }
Documents &Application::documents() { return documents_; }

// Prefers the document last given to activate(), as long as it still exists and is open. Otherwise
// it falls back to the first open model, the same one Documents::item(1) gives, or to null when
// nothing is open.
std::shared_ptr<Document> Application::activeDocument() const {
  s_->ensureConnected();
  if (auto d = s_->active.lock(); d && d->isOpen())
    return d;
  return guardedValue<std::shared_ptr<Document>>(s_.get(), QStringLiteral("Could not list the documents"),
                                                 [&]() -> std::shared_ptr<Document> {
                                                   auto models = s_->openModels();
                                                   return models.empty() ? nullptr : s_->documentFor(models.front());
                                                 });
}

// Looks at the desktop's frames rather than at openModels(), so the answer need not agree with
// documents().count() being 0.
bool Application::isIdle() const {
  s_->ensureConnected();
  return guardedValue<bool>(s_.get(), QStringLiteral("Could not list the documents"),
                            [&] { return allFrames(s_->desktop).empty(); });
}

// A null or closed document is ignored without an error and the earlier choice stays. The
// session's reference has to be locked before use, so callers must expect the document to be gone
// later.
void Application::activate(const std::shared_ptr<Document> &document) {
  if (document && document->isOpen())
    s_->active = document;
}

QString Application::version() const {
  s_->ensureConnected();
  return guardedValue<QString>(s_.get(), QStringLiteral("Could not read the office's version"), [&] {
    Reference<lang::XMultiServiceFactory> provider = configuration::theDefaultProvider::get(s_->context);
    beans::NamedValue path;
    path.Name = "nodepath";
    path.Value <<= rtl::OUString("/org.openoffice.Setup/Product");
    uno::Sequence<Any> args(1);
    args.getArray()[0] <<= path;
    Reference<container::XNameAccess> product(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess", args),
        UNO_QUERY_THROW);
    // If the stored value is not a string, the extraction leaves v empty and the method returns an
    // empty string.
    rtl::OUString v;
    product->getByName("ooSetupVersion") >>= v;
    // The configuration view was created for this one lookup, so it is disposed here, after the
    // value has been copied out.
    Reference<lang::XComponent>(product, UNO_QUERY_THROW)->dispose();
    return qs(v);
  });
}

void Application::quit() {
  s_->ensureConnected();
  quitSession(*s_);
}

// ---------------------------------------------------------------- Documents

std::shared_ptr<Document> Documents::add(const QString &templatePath) {
  // An empty path is valid here and means a plain new document, unlike in open().
  return s_->load(templatePath, true, false,
                  templatePath.isEmpty()
                      ? QStringLiteral("Could not make a new document")
                      : QStringLiteral("Could not make a new document from the template %1").arg(templatePath));
}

std::shared_ptr<Document> Documents::open(const QString &path, bool readOnly) {
  // Must be refused before load(), which takes an empty path from add() as a request for a new
  // document.
  if (path.isEmpty())
    throw Error(QStringLiteral("Could not open a document: no file name given"));
  return s_->load(path, false, readOnly, QStringLiteral("Could not open %1").arg(path));
}

std::vector<std::shared_ptr<Document>> Documents::all() const {
  s_->ensureConnected();
  return guardedValue<std::vector<std::shared_ptr<Document>>>(
      s_.get(), QStringLiteral("Could not list the documents"), [&] {
        std::vector<std::shared_ptr<Document>> docs;
        // Keeps the order of openModels(); the numbers that item() accepts are positions in this
        // list.
        for (const auto &model : s_->openModels())
          docs.push_back(s_->documentFor(model));
        return docs;
      });
}

// Builds the complete list on each call, so a loop should take all() once instead of calling
// count() and item() repeatedly.
int Documents::count() const { return static_cast<int>(all().size()); }

std::shared_ptr<Document> Documents::item(int index) const {
  auto docs = all();
  // Numbers start at 1: with three documents open, 3 returns docs[2], while 0 and 4 throw. The
  // check and the access use the same list, so they cannot disagree, but a number may mean another
  // document once one is opened or closed.
  if (index < 1 || index > static_cast<int>(docs.size()))
    throw Error(QStringLiteral("There is no document %1: %2 are open").arg(index).arg(docs.size()));
  return docs[index - 1];
}

} // namespace word
