// The application, its documents, stories and tables of contents.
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

using namespace css;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace word {
namespace detail {

// ---------------------------------------------------------------- session

void Session::ensureConnected() const {
  // A loss with a recorded reason throws OfficeGone, which carries whether the office stopped
  // answering or crashed. This test has to come first, because the next one is true in that case
  // too and would drop the reason.
  if (!connected && !goneReason.isEmpty())
    throw OfficeGone(QStringLiteral("The office cannot be reached: ") + goneReason, stoppedAnswering->load(), crashed);
  if (!connected)
    throw Error(QStringLiteral("There is no connection to the office on the pipe %1").arg(pipe));
}

// Empties the office references inside documents, stories and tables of contents but leaves the
// objects themselves alive, because callers may still hold them. Documents stay in the list and
// are not marked closed; `markAllClosed` does that on top.
void Session::dropReferences() {
  for (auto &d : documents)
    d->d_->forget();
  // Stories and tables are held weakly, so one whose last handle is gone simply fails to lock and
  // is passed over.
  for (auto &w : stories)
    if (auto st = w.lock()) {
      st->model.clear();
      st->texts.clear();
    }
  for (auto &w : tocs)
    if (auto t = w.lock()) {
      t->model.clear();
      t->index.clear();
    }
  stories.clear();
  tocs.clear();
  typeDetection.clear();
}

// Stories and tables of contents know a model but not its DocumentData, so they reach the layout
// lock through this search. With no open document for the model nothing happens.
void Session::releaseLayoutOf(const Reference<frame::XModel> &model) {
  for (auto &d : documents)
    if (!d->d_->closed && d->d_->model == model)
      d->d_->releaseLayout();
}

// The references go first, while `documents` still lists their owners. The `closed` flag then
// makes `isOpen` false and `live` throw for Document objects that callers keep after the list is
// cleared.
void Session::markAllClosed() {
  dropReferences();
  for (auto &d : documents)
    d->d_->closed = true;
  documents.clear();
  active.reset();
}

// Walks the office's frames from the last to the first and returns the text documents found in
// them, whoever opened them. The direction matters to callers: `activeDocument` takes the first
// entry, and `Documents::item` counts from it.
std::vector<Reference<frame::XModel>> Session::openModels() {
  std::vector<Reference<frame::XModel>> models;
  Reference<frame::XFramesSupplier> fs(desktop, UNO_QUERY_THROW);
  Reference<container::XIndexAccess> frames(fs->getFrames(), UNO_QUERY_THROW);
  const sal_Int32 n = frames->getCount();
  for (sal_Int32 i = n - 1; i >= 0; --i) {
    Reference<frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
    if (!frame.is())
      continue;
    // A frame can exist without a controller, and then it shows no document to list.
    Reference<frame::XController> controller = frame->getController();
    if (!controller.is())
      continue;
    Reference<frame::XModel> model = controller->getModel();
    // Spreadsheets, drawings and other kinds of document have a model too, but no XTextDocument
    // interface.
    if (model.is() && Reference<text::XTextDocument>(model, UNO_QUERY).is())
      models.push_back(model);
  }
  return models;
}

// Keeps one Document for each open model: closed entries are swept out, a match on the model is
// returned as it is, and only otherwise is a new one made. Callers asking twice therefore get the
// same object, with its caches and layout state.
std::shared_ptr<Document> Session::documentFor(const Reference<frame::XModel> &model) {
  std::erase_if(documents, [](const std::shared_ptr<Document> &d) { return d->d_->closed; });
  for (auto &d : documents)
    if (d->d_->model == model)
      return d;
  auto data = std::make_unique<DocumentData>();
  // The link back is weak, so a Document kept by a caller does not keep the session alive.
  // `weak_from_this` needs the session itself to be owned by a shared_ptr.
  data->sessionRef = weak_from_this();
  data->model = model;
  data->textDoc.set(model, UNO_QUERY_THROW);
  data->cursor = data->textDoc->getText()->createTextCursor();
  data->cursor->gotoStart(false);
  std::shared_ptr<Document> doc(new Document(std::move(data)));
  documents.push_back(doc);
  // The name is stored so that later messages can name the document without asking the office.
  // Until this line has run, `describe` says "(untitled)".
  doc->d_->lastName = doc->fullName();
  return doc;
}

// A model with no controller, frame or window yet has nothing to show or hide, and is passed over
// without an error.
void Session::applyVisibility(const Reference<frame::XModel> &model, bool show) {
  Reference<frame::XController> controller = model->getCurrentController();
  if (!controller.is())
    return;
  Reference<frame::XFrame> frame = controller->getFrame();
  if (!frame.is())
    return;
  Reference<awt::XWindow> window = frame->getContainerWindow();
  if (window.is())
    window->setVisible(show);
}

// ---------------------------------------------------------------- who holds a document

// Each document this program opens in the office carries its program's mark
// in its frame's name (not in the document, so never in a saved file): the
// process and when it started, so that a process id used again later is not
// taken for it.
static const rtl::OUString kOwnerPrefix = "tovu-owner:";

// Returns the start time as the text that /proc gives, in clock ticks since boot, or nothing when
// the process does not exist or cannot be read. The value is compared and never calculated with,
// so it stays a string.
static QByteArray startTimeOf(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  const QByteArray stat = f.read(1024);
  // The process name stands in brackets and may itself hold spaces and brackets, as in "812 (a) b)
  // S 1". Only the last bracket surely ends it, so splitting the whole line at spaces could shift
  // the fields.
  const int close = stat.lastIndexOf(')');
  if (close < 0)
    return {};
  // Field 22, counted from the state (field 3) behind the name.
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  // The first piece is field 3, so field 22 is at 22 - 3 = 19, and at least 20 pieces are needed.
  return fields.size() > 19 ? fields[19] : QByteArray();
}

// Built once and then reused, since neither part changes while the process runs. It has the form
// prefix, process id, colon, start time, for example "tovu-owner:4711:900", and `holderOf` takes
// it apart at the same colon.
static rtl::OUString ownMark() {
  static const rtl::OUString mark =
      kOwnerPrefix + ou(QStringLiteral("%1:%2").arg(::getpid()).arg(QString::fromLatin1(startTimeOf(::getpid()))));
  return mark;
}

// Whose the document in `frame` is: this program's, another running
// program's, one that has ended, or nobody's (the user's: a document shown,
// or one opened by another program).
enum class Holder { This, Another, Ended, Nobody };

// Decides from the frame's name alone. An empty frame, or a name without the prefix, belongs to
// nobody, which keeps `closeLeftovers` away from it.
static Holder holderOf(const Reference<frame::XFrame> &frame) {
  const rtl::OUString name = frame.is() ? frame->getName() : rtl::OUString();
  if (!name.startsWith(kOwnerPrefix))
    return Holder::Nobody;
  // Comparing the whole mark settles this program's own documents without reading /proc. A mark
  // with our process id but another start time does not match here and comes out below as Ended.
  if (name == ownMark())
    return Holder::This;
  const QStringList parts = qs(name.copy(kOwnerPrefix.getLength())).split(QLatin1Char(':'));
  bool ok = false;
  const qint64 pid = parts.value(0).toLongLong(&ok);
  // A mark whose process id cannot be read counts as nobody's, so a malformed name never leads to
  // a document being closed.
  if (!ok || pid <= 0)
    return Holder::Nobody;
  const QByteArray started = startTimeOf(pid);
  // For the mark 4711:900, a process 4711 that started at 900 gives Another; one that started at
  // 5200, or no such process, gives Ended. The test for an empty start time keeps a mark without a
  // time from matching a process that could not be read.
  return !started.isEmpty() && started == parts.value(1).toLatin1() ? Holder::Another : Holder::Ended;
}

// Any missing link on the way from model to frame gives an empty reference instead of an
// exception. `holderOf` and `frameShown` both accept one.
static Reference<frame::XFrame> frameOf(const Reference<frame::XModel> &model) {
  Reference<frame::XController> controller = model.is() ? model->getCurrentController() : nullptr;
  return controller.is() ? controller->getFrame() : nullptr;
}

// Visibility can be asked only through XWindow2, as XWindow has just the setter. No frame or no
// such window counts as not shown.
static bool frameShown(const Reference<frame::XFrame> &frame) {
  Reference<awt::XWindow2> window(frame.is() ? frame->getContainerWindow() : nullptr, UNO_QUERY);
  return window.is() && window->isVisible();
}

// Every frame of the office.
static std::vector<Reference<frame::XFrame>> allFrames(const Reference<frame::XDesktop2> &desktop) {
  std::vector<Reference<frame::XFrame>> out;
  Reference<frame::XFramesSupplier> fs(desktop, UNO_QUERY_THROW);
  Reference<container::XIndexAccess> frames(fs->getFrames(), UNO_QUERY_THROW);
  for (sal_Int32 i = 0; i < frames->getCount(); ++i)
    if (Reference<frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY); frame.is())
      out.push_back(frame);
  return out;
}

// Closes the hidden documents whose marking program has ended and returns how many it closed.
// Documents on show are kept even with such a mark, since somebody may be working in them.
int Session::closeLeftovers() {
  int closed = 0;
  guarded(this, QStringLiteral("Could not look at the office's documents"), [&] {
    // `allFrames` hands over a finished list, so closing a document in the loop does not shift the
    // frames still to come.
    for (const auto &frame : allFrames(desktop)) {
      if (holderOf(frame) != Holder::Ended || frameShown(frame))
        continue;
      Reference<util::XCloseable> closeable;
      // Closing the model closes the document as a whole. The frame itself is the fallback when it
      // has no controller or the model cannot be closed that way.
      if (Reference<frame::XController> c = frame->getController(); c.is())
        closeable.set(c->getModel(), UNO_QUERY);
      if (!closeable.is())
        closeable.set(frame, UNO_QUERY);
      // A failure on one document is swallowed so that the others still get their turn.
      // DisposedException is passed on to `guarded` instead, as it can mean that the link to the
      // office is gone.
      try {
        if (closeable.is()) {
          // The `true` hands over ownership: whoever objects to the closing has to close the
          // document later. The count goes up after the call, so a refused close is not counted.
          closeable->close(true);
          ++closed;
        }
      } catch (const lang::DisposedException &) {
        throw;
      } catch (const uno::Exception &) {
      }
    }
  });
  return closed;
}

// The one way in for new, template-based and opened documents. An empty path means a blank
// document, and `what` begins every message thrown here, so it should name the task the caller was
// asked to do.
std::shared_ptr<Document> Session::load(const QString &path, bool asTemplate, bool readOnly,
                                        const QString &what) {
  ensureConnected();
  rtl::OUString url = "private:factory/swriter";
  if (!path.isEmpty()) {
    // The file is looked at before the office is asked, so the message can say what is wrong with
    // it.
    if (const QString why = unreadableReason(path); !why.isEmpty())
      throw Error(QStringLiteral("%1: the file %2 %3").arg(what, path, why));
    url = fileUrl(path);
  }
  std::shared_ptr<Document> doc;
  guarded(this, what, [&] {
    // The document is loaded without a window, its macros never run and its links are not updated,
    // so loading raises no question on the screen. An office on show gets its window further down.
    std::vector<beans::PropertyValue> args = {
        prop("Hidden", Any(true)),
        prop("MacroExecutionMode", Any(document::MacroExecMode::NEVER_EXECUTE)),
        prop("UpdateDocMode", Any(document::UpdateDocMode::NO_UPDATE)),
    };
    // With no path there is no file to use as a template, so the flag is left out although `add`
    // always asks for it.
    if (asTemplate && !path.isEmpty())
      args.push_back(prop("AsTemplate", Any(true)));
    if (readOnly)
      args.push_back(prop("ReadOnly", Any(true)));
    Reference<lang::XComponent> component = desktop->loadComponentFromURL(
        url, "_blank", 0, uno::Sequence<beans::PropertyValue>(args.data(), static_cast<sal_Int32>(args.size())));
    if (!component.is())
      throw Error(QStringLiteral("%1: the office could not open %2").arg(what, path));
    Reference<frame::XModel> model(component, UNO_QUERY);
    // The office opens whatever format it knows, a spreadsheet for instance. Such a component is
    // closed again before the error, or it would stay open unseen.
    if (!model.is() || !Reference<text::XTextDocument>(component, UNO_QUERY).is()) {
      Reference<util::XCloseable> c(component, UNO_QUERY);
      if (c.is())
        c->close(true);
      throw Error(QStringLiteral("%1: %2 is not a text document").arg(what, path));
    }
    // Nothing here is ever undone; keeping no undo history saves time and
    // memory on long manuals.
    Reference<document::XUndoManagerSupplier> undo(model, UNO_QUERY);
    if (undo.is())
      undo->getUndoManager()->lock();
    if (visible)
      applyVisibility(model, true);
    // The mark is set whether or not the document is shown. `closeLeftovers` spares shown frames,
    // and `Document::setVisible` removes the mark on showing.
    if (Reference<frame::XFrame> frame = frameOf(model); frame.is())
      frame->setName(ownMark());
    // The layout is held last, after the name has been read and the window set. `holdLayout` does
    // nothing while the office is on show.
    doc = documentFor(model);
    doc->d_->holdLayout();
  });
  // `active` is a weak reference; the owning one is in `documents`.
  active = doc;
  return doc;
}

// ---------------------------------------------------------------- document data

Session *DocumentData::live() const {
  // The lost connection is reported first and with its reason, then a missing one, then a closed
  // document. Public methods call this before their guarded part, so no office call is made on a
  // dead session.
  auto s = sessionRef.lock();
  if (s && !s->connected && !s->goneReason.isEmpty())
    s->ensureConnected();
  if (!s || !s->connected)
    throw Error(QStringLiteral("There is no connection to the office for %1").arg(describe()));
  if (closed)
    throw Error(QStringLiteral("The document %1 is closed").arg(describe()));
  // The pointer is good only while someone else owns the session, since the local lock ends here.
  // Callers use it within one call and do not store it.
  return s.get();
}

void DocumentData::holdLayout() {
  // A document on show keeps its layout (and its window) up to date.
  auto s = sessionRef.lock();
  if (s && s->visible)
    return;
  // The office counts these locks, and each needs its own unlock. `layoutHeld` keeps it to one,
  // however often this is called.
  if (!layoutHeld && model.is()) {
    model->lockControllers();
    layoutHeld = true;
  }
}

// The flag is cleared before the call, so an unlock that throws is not tried a second time. Once
// the model has been forgotten this does nothing.
void DocumentData::releaseLayout() {
  if (layoutHeld && model.is()) {
    layoutHeld = false;
    model->unlockControllers();
  }
}

// Fetched on first use and kept until `forget`, which saves a round trip to the office on each
// later call.
Reference<container::XNameContainer> DocumentData::pageStyles() const {
  if (!styles.is()) {
    Reference<style::XStyleFamiliesSupplier> sfs(model, UNO_QUERY_THROW);
    styles.set(sfs->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
  }
  return styles;
}

Reference<text::XText> DocumentData::body() const {
  if (!bodyText.is()) {
    bodyText = textDoc->getText();
  }
  return bodyText;
}

Reference<container::XNameAccess> DocumentData::bookmarks() const {
  if (!marks.is())
    marks = Reference<text::XBookmarksSupplier>(model, UNO_QUERY_THROW)->getBookmarks();
  return marks;
}

// Each reference or cached result taken from the model has to be let go here, so a new cache in
// DocumentData needs its own line. The `closed` flag and the last name stay, as messages still use
// the name.
void DocumentData::forget() {
  model.clear();
  textDoc.clear();
  cursor.clear();
  bodyText.clear();
  marks.clear();
  styles.clear();
  sectionSearch.clear();
  searchable.clear();
  for (auto &l : literalSearches)
    l.clear();
  spareCursor.clear();
  placeHandles.clear();
  styleHandles.clear();
  headersAndFooters.reset();
  everyHeaderAndFooter.reset();
  knownBookmarks.reset();
}

// Styles are cached by name. A name that leads to something other than a style throws like an
// unknown name and is not cached, so callers never get an empty reference.
Reference<style::XStyle> DocumentData::pageStyle(const rtl::OUString &name) {
  if (auto it = styleHandles.find(name); it != styleHandles.end())
    return it->second;
  Reference<style::XStyle> style;
  pageStyles()->getByName(name) >>= style;
  if (!style.is())
    throw container::NoSuchElementException(name);
  styleHandles[name] = style;
  return style;
}

// Makes no call to the office, so it also serves messages about a document that is closed or whose
// connection is gone.
QString DocumentData::describe() const { return lastName.isEmpty() ? QStringLiteral("(untitled)") : lastName; }

// The counterpart of `DocumentData::live` for stories and tables of contents, which hold only a
// session reference. The same limit applies: the pointer is for use within the call.
static Session *liveSession(const std::weak_ptr<Session> &ref) {
  auto s = ref.lock();
  if (s && !s->connected && !s->goneReason.isEmpty())
    s->ensureConnected();
  if (!s || !s->connected)
    throw Error(QStringLiteral("There is no connection to the office"));
  return s.get();
}

// Forces the whole layout and returns the page count.
static int layoutPages(const Reference<frame::XModel> &model) {
  // Both callers release the held layout first, because a locked controller would keep the pages
  // from being laid out.
  Reference<beans::XPropertySet> view(model->getCurrentController(), UNO_QUERY_THROW);
  sal_Int32 pages = 0;
  view->getPropertyValue("PageCount") >>= pages;
  return pages;
}

// A search descriptor for literal find and replace. Its options are set once
// per document and case rule (each setting is a round trip to the office);
// each use sets only the two texts.
static Reference<util::XReplaceDescriptor> literalSearch(const DocumentData &doc, const QString &findText,
                                                         const QString &replacement, MatchCase matchCase) {
  // A reference into the document's two slots, 0 for exact case and 1 for any case, so assigning
  // to `d` further down fills the cache.
  Reference<util::XReplaceDescriptor> &d = doc.literalSearches[matchCase == MatchCase::Exact ? 0 : 1];
  if (!d.is()) {
    Reference<util::XReplaceable> r(doc.model, UNO_QUERY_THROW);
    Reference<util::XReplaceDescriptor> made = r->createReplaceDescriptor();
    Reference<beans::XPropertySet> p(made, UNO_QUERY_THROW);
    // Everything that would read the search text as a pattern is off: "a.c" finds "a.c" and not
    // "abc". Case is the one option that varies, which is why there are two slots.
    const std::pair<const char *, bool> options[] = {
        {"SearchCaseSensitive", matchCase == MatchCase::Exact},
        {"SearchRegularExpression", false},
        {"SearchWildcard", false},
        {"SearchSimilarity", false},
        {"SearchWords", false},
        {"SearchStyles", false},
        {"SearchBackwards", false},
    };
    // Which settings there are, asked once.
    Reference<beans::XPropertySetInfo> info = p->getPropertySetInfo();
    std::set<rtl::OUString> known;
    if (info.is())
      for (const auto &property : info->getProperties())
        known.insert(property.Name);
    // Setting a property the descriptor does not have would throw, so unknown names are skipped.
    // If the descriptor cannot list its properties, all of them are tried.
    for (const auto &[name, value] : options) {
      const rtl::OUString n = rtl::OUString::createFromAscii(name);
      if (!info.is() || known.count(n))
        p->setPropertyValue(n, Any(value));
    }
    // Stored only once all the options are set. An exception before this leaves the slot empty,
    // and the next call starts afresh.
    d = made;
  }
  // The descriptor is shared, so the next call for the same document and case rule overwrites
  // these texts. Use the result before calling again.
  d->setSearchString(ou(findText));
  d->setReplaceString(ou(replacement));
  return d;
}

// The replacement code relies on this check: `replaceInParagraph` moves on by the length of the
// search text, and with a length of 0 it would find the same place for ever.
static void checkFindText(const QString &findText) {
  if (findText.isEmpty())
    throw Error(QStringLiteral("Nothing to find: the search text is empty"));
}

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------- messages

// What a thing in the file system that is not a file is, as the end of a
// sentence about it; empty for a file (or nothing there).
static QString notAFile(const QString &path) {
  struct stat st {};
  // `stat` follows links, so a link to a regular file counts as a file. Nothing being there also
  // gives an empty answer, as `saveAs` may well be given a new name.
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

// Returns the end of a sentence that starts with the file's name, or an empty string when the file
// can be read. `load` builds its message from it.
QString unreadableReason(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    // ENOTDIR means that a part of the path meant as a folder is a file, as in "/a/b.doc/c", so
    // the named file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR)
      return QStringLiteral("does not exist");
    return QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (const QString what = notAFile(path); !what.isEmpty())
    return what;
  // Tested last, when it is known that the path leads to an existing regular file, so a refusal
  // here is about permission.
  if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
    return QStringLiteral("cannot be read: there is no right to read it");
  return QString();
}

// Makes a text readable in a message by naming its control characters: "Dear", a tab and "Sir"
// come out as "Dear", a tab, "Sir". Runs of ordinary characters are quoted and the pieces joined
// with commas.
QString quoted(const QString &text) {
  if (text.isEmpty())
    return QStringLiteral("an empty text");
  // What a control character is called; empty for an ordinary character.
  const auto nameOf = [](QChar c) -> QString {
    switch (c.unicode()) {
    case '\n':
    case '\r':
    case 0x2029: return QStringLiteral("a paragraph break");
    case 0x0b:
    case 0x2028: return QStringLiteral("a line break");
    case '\t': return QStringLiteral("a tab");
    case 0x0c: return QStringLiteral("a page break");
    }
    // Other control characters are given by their code in at least four hex digits, so character 7
    // becomes U+0007.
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
    if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
      ++i; // one line end
    // The ordinary characters collected so far go out before the name, which keeps the order of
    // the text. Two control characters in a row leave no empty quotes between them.
    if (!run.isEmpty())
      pieces << QLatin1Char('"') + run + QLatin1Char('"');
    run.clear();
    pieces << name;
  }
  // The last run has no control character behind it to push it out.
  if (!run.isEmpty())
    pieces << QLatin1Char('"') + run + QLatin1Char('"');
  return pieces.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- Application

Application::Application(std::shared_ptr<Session> s) : s_(std::move(s)), documents_(s_) {}

Application::~Application() {
  if (s_)
    releaseSession(*s_);
}

std::unique_ptr<Application> Application::attachOrStart(const OfficeOptions &options) {
  return std::unique_ptr<Application>(new Application(openSession(options, true)));
}

std::unique_ptr<Application> Application::attach(const OfficeOptions &options) {
  return std::unique_ptr<Application>(new Application(openSession(options, false)));
}

bool Application::startedHere() const { return s_->startedHere; }
bool Application::isVisible() const { return s_->visible; }
QString Application::pipeName() const { return s_->pipe; }
qint64 Application::processId() const { return s_->pid; }
bool Application::isConnected() const { return s_->connected; }
Documents &Application::documents() { return documents_; }

// Works on all the text documents open in the office, not just those opened here, and sets the
// state that later loads follow.
void Application::setVisible(bool visible) {
  s_->ensureConnected();
  guarded(s_.get(), visible ? QStringLiteral("Could not show the office") : QStringLiteral("Could not hide the office"),
          [&] {
            // Showing lets every held layout go, since a window has to be kept up to date. Hiding
            // does not take the locks again.
            if (visible)
              for (auto &d : s_->documents)
                if (!d->d_->closed)
                  d->d_->releaseLayout();
            for (const auto &model : s_->openModels())
              s_->applyVisibility(model, visible);
          });
  s_->visible = visible;
}

// Prefers the document last loaded or activated while it is open. Otherwise it takes the first of
// `openModels`, without remembering it as active, and returns null when no text document is open.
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

// Counts frames and not text documents, so an office showing only a spreadsheet is not idle.
bool Application::isIdle() const {
  s_->ensureConnected();
  return guardedValue<bool>(s_.get(), QStringLiteral("Could not list the documents"),
                            [&] { return allFrames(s_->desktop).empty(); });
}

// A null or closed document is ignored and the earlier choice stays. This only sets what
// `activeDocument` returns; no window is brought to the front.
void Application::activate(const std::shared_ptr<Document> &document) {
  if (document && document->isOpen())
    s_->active = document;
}

QString Application::version() const {
  s_->ensureConnected();
  return guardedValue<QString>(s_.get(), QStringLiteral("Could not read the office's version"), [&] {
    Reference<lang::XMultiServiceFactory> provider = configuration::theDefaultProvider::get(s_->context);
    beans::NamedValue path;
    // The configuration service is told which node to open by a named value called "nodepath",
    // wrapped in an Any like every service argument.
    path.Name = "nodepath";
    path.Value <<= rtl::OUString("/org.openoffice.Setup/Product");
    uno::Sequence<Any> args(1);
    args.getArray()[0] <<= path;
    Reference<container::XNameAccess> product(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess", args),
        UNO_QUERY_THROW);
    rtl::OUString v;
    product->getByName("ooSetupVersion") >>= v;
    // The access object is released at once instead of waiting for its last reference to go. The
    // version has already been copied into `v`.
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
  // A given path is loaded as a template, which makes a new untitled document from it, so later
  // changes do not go into the template file.
  return s_->load(templatePath, true, false,
                  templatePath.isEmpty()
                      ? QStringLiteral("Could not make a new document")
                      : QStringLiteral("Could not make a new document from the template %1").arg(templatePath));
}

std::shared_ptr<Document> Documents::open(const QString &path, bool readOnly) {
  // Refused here because `load` takes an empty path as a request for a blank document.
  if (path.isEmpty())
    throw Error(QStringLiteral("Could not open a document: no file name given"));
  return s_->load(path, false, readOnly, QStringLiteral("Could not open %1").arg(path));
}

// Includes documents opened by the user or by other programs, since each open text model gets a
// Document. Repeated calls give the same object for the same model.
std::vector<std::shared_ptr<Document>> Documents::all() const {
  s_->ensureConnected();
  return guardedValue<std::vector<std::shared_ptr<Document>>>(
      s_.get(), QStringLiteral("Could not list the documents"), [&] {
        std::vector<std::shared_ptr<Document>> docs;
        for (const auto &model : s_->openModels())
          docs.push_back(s_->documentFor(model));
        return docs;
      });
}

int Documents::count() const { return static_cast<int>(all().size()); }

// Counts from 1 in the order of `openModels`, last frame first, so opening or closing a document
// can change the number of the others. Keep the pointer rather than the number.
std::shared_ptr<Document> Documents::item(int index) const {
  auto docs = all();
  if (index < 1 || index > static_cast<int>(docs.size()))
    throw Error(QStringLiteral("There is no document %1: %2 are open").arg(index).arg(docs.size()));
  return docs[index - 1];
}

// ---------------------------------------------------------------- Document

Document::Document(std::unique_ptr<DocumentData> d) : d_(std::move(d)), selection_(new Selection(d_.get())) {}

Document::~Document() = default;

// Looks only at the state kept here and never throws or asks the office, which makes it fit for
// testing a document before using it.
bool Document::isOpen() const {
  auto s = d_->sessionRef.lock();
  return !d_->closed && s && s->connected;
}

Selection &Document::selection() { return *selection_; }

QString Document::fullName() const {
  Session *s = d_->live();
  return guardedValue<QString>(s, QStringLiteral("Could not read a document's name"), [&] {
    // A saved document is known by its local path. Where `localPath` gives none, as for a new
    // document, the title of its window stands in.
    const QString path = localPath(d_->model->getURL());
    if (!path.isEmpty())
      return path;
    Reference<frame::XTitle> title(d_->model, UNO_QUERY);
    return title.is() ? qs(title->getTitle()) : QString();
  });
}

// Cuts after the last slash: "/a/b.doc" gives "b.doc", and a title without a slash is returned
// whole.
QString Document::name() const {
  const QString full = fullName();
  const int slash = full.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? full : full.mid(slash + 1);
}

// A second call does nothing. Changes that are not saved are dropped without a question, so a
// caller that cares asks `isModified` first.
void Document::close() {
  if (d_->closed)
    return;
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not close %1").arg(d_->describe()), [&] {
    Reference<util::XCloseable> c(d_->model, UNO_QUERY_THROW);
    c->close(true);
  });
  // After this the object only reports that it is closed. Its entry stays in the session's list
  // until `documentFor` next sweeps it.
  d_->closed = true;
  d_->forget();
}

void Document::setVisible(bool visible) {
  Session *s = d_->live();
  guarded(s, visible ? QStringLiteral("Could not show %1").arg(d_->describe())
                     : QStringLiteral("Could not hide %1").arg(d_->describe()),
          [&] {
            // The layout has to be free before the window appears. Hiding the document again
            // brings back neither the held layout nor the mark.
            if (visible) {
              d_->releaseLayout();
              // Shown, it is the user's: no longer marked as this program's.
              if (Reference<frame::XFrame> frame = frameOf(d_->model); frame.is())
                frame->setName(rtl::OUString());
            }
            s->applyVisibility(d_->model, visible);
          });
}

bool Document::isVisible() const {
  Session *s = d_->live();
  return guardedValue<bool>(s, QStringLiteral("Could not look at %1").arg(d_->describe()),
                            [&] { return frameShown(frameOf(d_->model)); });
}

// True only while the program that marked the frame is still running; a mark left by one that has
// ended does not count.
bool Document::heldByAnotherProgram() const {
  Session *s = d_->live();
  return guardedValue<bool>(s, QStringLiteral("Could not look at %1").arg(d_->describe()),
                            [&] { return holderOf(frameOf(d_->model)) == Holder::Another; });
}

bool Document::isModified() const {
  Session *s = d_->live();
  return guardedValue<bool>(s, QStringLiteral("Could not look at %1").arg(d_->describe()), [&] {
    Reference<util::XModifiable> m(d_->model, UNO_QUERY);
    // A model that cannot report changes counts as unchanged.
    return m.is() && m->isModified();
  });
}

// The office's filter for a file name's extension.
static rtl::OUString filterFor(const QString &path) {
  // Only the part after the last dot counts, in lower case, so "Manual.v2.DOCX" is looked up as
  // "docx".
  const QString ext = QFileInfo(path).suffix().toLower();
  // The second column holds the office's internal filter names, which are matched exactly. They
  // must not be translated or tidied.
  static const std::pair<const char *, const char *> filters[] = {
      {"doc", "MS Word 97"},
      {"dot", "MS Word 97 Vorlage"},
      {"docx", "MS Word 2007 XML"},
      {"dotx", "MS Word 2007 XML Template"},
      {"rtf", "Rich Text Format"},
      {"odt", "writer8"},
      {"ott", "writer8_template"},
      {"fodt", "OpenDocument Text Flat XML"},
  };
  for (const auto &[e, f] : filters)
    if (ext == QLatin1String(e))
      return rtl::OUString::createFromAscii(f);
  // A name with no extension, or one not in the table, is written in the Word 97 format.
  return "MS Word 97";
}

// The office's lock file beside `path`: none; one of an office on our own
// profile (`profileUrl`) on this machine; one left over by an office of this
// machine that no longer runs; or another program's.
enum class Lock { None, Ours, LeftOver, Another };

// For "/a/b.doc" this is "/a/.~lock.b.doc#", the name the office itself uses.
static QString lockFileOf(const QString &path) {
  const QFileInfo fi(path);
  return fi.absolutePath() + QStringLiteral("/.~lock.") + fi.fileName() + QLatin1Char('#');
}

// Whether an office process on this machine runs on the profile `url` (an
// office started without a profile of its own counts for the usual one).
static bool officeRunsOn(const QString &url) {
  const QByteArray wanted = "-env:UserInstallation=" + url.toUtf8();
  QString home;
  // With no home folder to be had, `home` stays empty, and an office has to name its profile on
  // the command line to be recognised.
  try {
    home = OfficeOptions::homeFolder();
  } catch (const Error &) {
  }
  const QString usual = QUrl::fromLocalFile(home + QStringLiteral("/.config/libreoffice/4")).toString();
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!pid.at(0).isDigit())
      continue;
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // A process may end between the listing and this line, or not let itself be read; it is then
    // skipped.
    if (!f.open(QIODevice::ReadOnly))
      continue;
    // The kernel separates the arguments with zero bytes, so a profile path with spaces stays in
    // one piece.
    const QList<QByteArray> args = f.readAll().split('\0');
    // "soffice.bin" is the office process itself; the launcher that starts it has another name.
    if (args.isEmpty() || !args.first().endsWith("soffice.bin"))
      continue;
    const bool ownProfile =
        std::any_of(args.begin(), args.end(), [](const QByteArray &a) { return a.startsWith("-env:UserInstallation="); });
    // An office that names a profile is compared by that argument in full. One that names none can
    // only match the usual profile.
    if (args.contains(wanted) || (!ownProfile && url == usual))
      return true;
  }
  return false;
}

// Anything that cannot be made out, such as an unreadable or odd lock file or one from another
// machine, counts as Another, so `saveAs` refuses in doubt. LeftOver is answered only for a lock
// of this machine whose office is not running.
static Lock lockOf(const QString &path, const QString &profileUrl) {
  QFile f(lockFileOf(path));
  if (!f.exists())
    return Lock::None;
  if (!f.open(QIODevice::ReadOnly))
    return Lock::Another;
  // ",user,host,date,profile URL;"
  const QStringList fields = QString::fromUtf8(f.read(4096)).trimmed().split(QLatin1Char(','));
  if (fields.size() < 5 || fields[2] != QSysInfo::machineHostName())
    return Lock::Another;
  QString url = fields.last().trimmed();
  // The record's closing semicolon is no part of the address and would spoil both comparisons
  // below.
  if (url.endsWith(QLatin1Char(';')))
    url.chop(1);
  if (url == profileUrl)
    return Lock::Ours;
  return officeRunsOn(url) ? Lock::Another : Lock::LeftOver;
}

// Runs in four steps: refuse what cannot be written, settle the lock file, write the document,
// then tie the open document to the new file. The checks come first, so a refusal leaves both the
// file and the document as they were.
void Document::saveAs(const QString &path, Format format) {
  Session *s = d_->live();
  if (path.isEmpty())
    throw Error(QStringLiteral("Could not save %1: no file name given").arg(d_->describe()));
  const QFileInfo target(path);
  const QString abs = target.absoluteFilePath();
  const QString folder = target.absolutePath();
  const QString what = QStringLiteral("Could not save %1").arg(abs);
  // What the word processor would refuse is refused before anything is
  // written.
  if (!QFileInfo(folder).isDir())
    throw Error(QStringLiteral("%1: the folder %2 does not exist").arg(what, folder));
  if (target.isDir())
    throw Error(QStringLiteral("%1: it is a folder").arg(what));
  // Whatever is there is replaced by a new file: anything but a file (a
  // named pipe, a device) is left alone.
  if (const QString why = notAFile(abs); !why.isEmpty())
    throw Error(QStringLiteral("%1: it %2").arg(what, why));
  if (const QString why = files::whyNotReplaceable(abs); !why.isEmpty())
    throw Error(QStringLiteral("%1: %2").arg(what, why));
  // Read-only: no right to write it, or no write permission at all (which
  // the administrator, too, is refused).
  if (target.exists() && (::access(QFile::encodeName(abs).constData(), W_OK) != 0 ||
                          !(target.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther))))
    throw Error(QStringLiteral("%1: the file is read-only").arg(what));
  // Saving again under the name of the last save skips the lock check, so a lock beside that file
  // does not keep the document from its own file.
  if (abs != d_->savedAs) {
    // Locked by another program; a lock of our own office whose document is
    // no longer open there (the office was ended) is left over, and goes.
    const QString profile =
        s->options.profileDir.isEmpty() ? OfficeOptions::defaultProfileDir() : s->options.profileDir;
    // The office locks the file at the end of the name's links.
    const QString locked = files::endOfLinks(abs);
    switch (lockOf(locked, qs(fileUrl(profile)))) {
    case Lock::None: break;
    case Lock::Another: throw Error(QStringLiteral("%1: the file is locked, open in another program").arg(what));
    case Lock::LeftOver: QFile::remove(lockFileOf(locked)); break;
    // The lock comes from our own office, so the office can be asked. The other open documents are
    // compared with both the name given and the end of its links, as either may be the address
    // they were opened under.
    case Lock::Ours: {
      const rtl::OUString url = fileUrl(abs), lockedUrl = fileUrl(locked);
      enum class Open { No, Saved, Changed };
      const Open open = guardedValue<Open>(s, what, [&] {
        for (const auto &model : s->openModels())
          if (model != d_->model && (model->getURL() == url || model->getURL() == lockedUrl)) {
            Reference<util::XModifiable> m(model, UNO_QUERY);
            // Both answers refuse the save; they differ only in the message, which for unsaved
            // changes tells the user to save or close first.
            return m.is() && m->isModified() ? Open::Changed : Open::Saved;
          }
        return Open::No;
      });
      if (open == Open::Changed)
        throw Error(QStringLiteral("%1: the file is open in the office with changes that are not saved; save or "
                                   "close it there first")
                        .arg(what));
      if (open == Open::Saved)
        throw Error(QStringLiteral("%1: the file is locked, open in another document").arg(what));
      // No other open document bears this address, so the lock has outlived its document and may
      // go.
      QFile::remove(lockFileOf(locked));
      break;
    }
    }
  }

  // The office hands the document over and it is written here, under a new
  // name, then put in place: an earlier file is never lost, and a name in
  // any script is written as it is, whatever the office's locale.
  const rtl::OUString filter = format == Format::Word97 ? rtl::OUString("MS Word 97") : filterFor(abs);
  try {
    // The actual storing is passed in as `store` and run inside `guarded`, with the layout
    // released just before, so that what depends on pages can be worked out.
    writeDocumentFile(d_->model, abs, filter, [&](const std::function<void()> &store) {
      guarded(s, what, [&] {
        d_->releaseLayout();
        store();
      });
    });
  } catch (const OfficeGone &) {
    // Passed on as it is, so the caller still sees the type and its details. The handler below
    // would make a plain Error of it.
    throw;
  } catch (const Error &e) {
    // A message that already begins with `what` is kept, so the opening words do not appear twice.
    throw Error(e.message().startsWith(what) ? e.message() : what + QStringLiteral(": ") + e.message());
  }
  // The document bears the saved file's name from now on, and has nothing
  // left unsaved.
  guarded(s, what, [&] {
    // Gives the model its new address without loading or storing anything. The title and the
    // modified flag have to follow by hand, since the file was not written by the office's own
    // save to that place.
    d_->model->attachResource(fileUrl(abs), uno::Sequence<beans::PropertyValue>());
    if (Reference<frame::XTitle> title(d_->model, UNO_QUERY); title.is())
      title->setTitle(ou(target.fileName()));
    if (Reference<util::XModifiable> modifiable(d_->model, UNO_QUERY); modifiable.is())
      modifiable->setModified(false);
  });
  // `savedAs` lets the next save to this name skip the lock check, and `lastName` is what messages
  // show.
  d_->savedAs = abs;
  d_->lastName = abs;
}

QStringList Document::bookmarkNames() const {
  Session *s = d_->live();
  return guardedValue<QStringList>(s, QStringLiteral("Could not list the places of %1").arg(d_->describe()), [&] {
    QStringList names;
    for (const auto &n : d_->bookmarks()->getElementNames())
      names << qs(n);
    return names;
  });
}

bool Document::hasBookmark(const QString &name) const {
  Session *s = d_->live();
  return guardedValue<bool>(s, QStringLiteral("Could not look up a place in %1").arg(d_->describe()),
                            [&] { return bool(d_->bookmarks()->hasByName(ou(name))); });
}

QString Document::bookmarkText(const QString &name) const {
  Session *s = d_->live();
  return guardedValue<QString>(s, QStringLiteral("Could not read the place %1").arg(name), [&] {
    auto marks = d_->bookmarks();
    // Asked first so that an unknown name gives a message with the name and the document in it. A
    // bookmark that marks a point and no range gives an empty text.
    if (!marks->hasByName(ou(name)))
      throw Error(QStringLiteral("There is no place named \"%1\" in %2").arg(name, d_->describe()));
    Reference<text::XTextContent> mark(marks->getByName(ou(name)), UNO_QUERY_THROW);
    return qs(mark->getAnchor()->getString());
  });
}

// Returns the office's own string of the main text, so what tables, notes, frames, headers and
// footers hold is not in it.
QString Document::text() const {
  Session *s = d_->live();
  return guardedValue<QString>(s, QStringLiteral("Could not read %1").arg(d_->describe()),
                               [&] { return qs(d_->body()->getString()); });
}

// Needs the real layout, so the held one is released, and it is not taken again afterwards.
int Document::pageCount() const {
  Session *s = d_->live();
  return guardedValue<int>(s, QStringLiteral("Could not lay out %1").arg(d_->describe()), [&] {
    d_->releaseLayout();
    return layoutPages(d_->model);
  });
}

// -- stories

namespace {

// One row for each kind, naming the page style properties that decide whether it exists and where
// its text is.
struct HeaderFooterKind {
  StoryType type;
  const char *on;     // switched on
  const char *text;   // its text
  const char *shared; // when this is true the kind does not exist apart
};

// The order of the rows counts: `collectHeadersAndFooters` uses a row's number both to find its
// text among the values asked for and to choose the list it goes into.
const HeaderFooterKind headerFooterKinds[] = {
    {StoryType::PrimaryHeader, "HeaderIsOn", "HeaderText", nullptr},
    {StoryType::EvenPagesHeader, "HeaderIsOn", "HeaderTextLeft", "HeaderIsShared"},
    {StoryType::FirstPageHeader, "HeaderIsOn", "HeaderTextFirst", "FirstIsShared"},
    {StoryType::PrimaryFooter, "FooterIsOn", "FooterText", nullptr},
    {StoryType::EvenPagesFooter, "FooterIsOn", "FooterTextLeft", "FooterIsShared"},
    {StoryType::FirstPageFooter, "FooterIsOn", "FooterTextFirst", "FirstIsShared"},
};

// Relies on the six header and footer kinds having the values 6 to 11 in StoryType, so changing
// that enum means changing this.
bool isHeaderFooter(StoryType t) { return static_cast<int>(t) >= 6 && static_cast<int>(t) <= 11; }

// The header and footer texts of the document, by kind: those of the page
// styles in use and of the styles they follow into (the even pages of an
// odd-page section that so far has one page, for example).
// `everyStyle` takes the headers and footers of every page style, in use or
// not: what is in use follows a layout that the office may still be
// finishing, and a replacement must miss none.
DocumentData::HeaderFooterTexts collectHeadersAndFooters(DocumentData &d, bool everyStyle) {
  // Works in three steps: pick the styles and read their values, add the styles they lead on to,
  // then sort the texts by kind. A text shared by several styles may appear more than once, and
  // `Document::replaceAll` sorts that out.
  Reference<container::XNameContainer> styles = d.pageStyles();
  // Asked of each style in one call (each call is a round trip): its follow
  // style, its switches and its header and footer texts.
  constexpr sal_Int32 kSwitches = 6;
  // Position 0 is the follow style, 1 to 5 are the switches and 6 to 11 the texts in the order of
  // the table above. `kSwitches` has to equal the number of names listed before the texts.
  static const uno::Sequence<rtl::OUString> askedSeq = [] {
    std::vector<rtl::OUString> names{"FollowStyle",    "HeaderIsOn",     "HeaderIsShared",
                                     "FooterIsOn",     "FooterIsShared", "FirstIsShared"};
    for (const auto &kind : headerFooterKinds)
      names.push_back(rtl::OUString::createFromAscii(kind.text));
    return uno::Sequence<rtl::OUString>(names.data(), static_cast<sal_Int32>(names.size()));
  }();
  struct Found {
    rtl::OUString name;
    uno::Sequence<Any> values; // as askedSeq
  };
  std::vector<Found> found;
  auto add = [&](const rtl::OUString &name, const Reference<style::XStyle> &style) {
    Reference<beans::XMultiPropertySet> p(style, UNO_QUERY);
    if (p.is())
      found.push_back({name, propertyValues(p, askedSeq)});
  };
  for (const auto &name : styles->getElementNames()) {
    const Reference<style::XStyle> style = d.pageStyle(name);
    if (!everyStyle && !style->isInUse())
      continue;
    add(name, style);
  }
  // Goes by index because `add` makes the list longer while the loop runs. If A leads to B and B
  // to C, C is reached as well; a style that follows itself, or a ring of styles, stops at the
  // name check.
  for (size_t i = 0; i < found.size(); ++i) {
    rtl::OUString follow;
    found[i].values[0] >>= follow;
    if (!follow.isEmpty() && styles->hasByName(follow) &&
        std::none_of(found.begin(), found.end(), [&](const Found &f) { return f.name == follow; }))
      add(follow, d.pageStyle(follow));
  }
  DocumentData::HeaderFooterTexts kinds;
  // Each kind gets an entry, empty or not, so that an entry's place always matches its row in the
  // table.
  for (const auto &kind : headerFooterKinds)
    kinds.push_back({kind.type, {}});
  // Looks a switch up by name among the first `kSwitches` values. The fallback serves for a name
  // not found there and for a value that is not a boolean.
  auto flag = [](const Found &f, const char *name, bool fallback) {
    for (sal_Int32 i = 0; i < kSwitches; ++i)
      if (askedSeq[i].equalsAscii(name)) {
        bool v = fallback;
        f.values[i] >>= v;
        return v;
      }
    return fallback;
  };
  for (const auto &f : found)
    for (size_t k = 0; k < std::size(headerFooterKinds); ++k) {
      const auto &kind = headerFooterKinds[k];
      // An unreadable "on" switch counts as off and an unreadable "shared" one as shared, so in
      // doubt nothing is collected. With headers on, HeaderIsShared true and FirstIsShared false,
      // the style gives a primary and a first-page header but none for even pages.
      if (!flag(f, kind.on, false) || (kind.shared && flag(f, kind.shared, true)))
        continue;
      // For the first-page header k is 2, so the value is at 6 + 2 = 8, HeaderTextFirst.
      Reference<text::XText> t(f.values[kSwitches + sal_Int32(k)], UNO_QUERY);
      if (t.is())
        kinds[k].second.push_back(t);
    }
  return kinds;
}

// Collected on first use and kept until `forget`, which also ends the life of the reference
// returned.
const DocumentData::HeaderFooterTexts &headersAndFooters(DocumentData &d) {
  if (!d.headersAndFooters)
    d.headersAndFooters = collectHeadersAndFooters(d, false);
  return *d.headersAndFooters;
}

const DocumentData::HeaderFooterTexts &everyHeaderAndFooter(DocumentData &d) {
  if (!d.everyHeaderAndFooter)
    d.everyHeaderAndFooter = collectHeadersAndFooters(d, true);
  return *d.everyHeaderAndFooter;
}

// UNO defines two references as the same object when their XInterface is the same. Going through
// it lets texts reached by different routes be compared, and used as keys by address.
Reference<uno::XInterface> identity(const Reference<text::XText> &t) { return Reference<uno::XInterface>(t, UNO_QUERY); }

// Literal replace in the laid-out texts of the document (main text, tables,
// frames, notes) whose text `accept` admits, through the office's search.
int replaceFound(const DocumentData &d, const QString &findText, const QString &replacement, MatchCase matchCase,
                 const std::function<bool(const Reference<uno::XInterface> &)> &accept) {
  Reference<util::XSearchable> searchable(d.model, UNO_QUERY_THROW);
  Reference<util::XReplaceDescriptor> rd = literalSearch(d, findText, replacement, matchCase);
  // All the matches are gathered before the first change, so a replacement that contains the
  // search text is not found again.
  Reference<container::XIndexAccess> found = searchable->findAll(Reference<util::XSearchDescriptor>(rd.get()));
  const rtl::OUString with = ou(replacement);
  int count = 0;
  for (sal_Int32 i = 0, n = found.is() ? found->getCount() : 0; i < n; ++i) {
    Reference<text::XTextRange> r(found->getByIndex(i), UNO_QUERY);
    // `getText` gives the text that directly holds the match, a note or a frame for example, and
    // `accept` decides on that one.
    if (!r.is() || !accept(identity(r->getText())))
      continue;
    r->setString(with);
    ++count;
  }
  return count;
}

// Text portions that take up no character of the text.
bool zeroWidthPortion(const rtl::OUString &type) {
  // These are skipped when a paragraph is put together, so a match can run across them. Any type
  // that is neither text nor listed here becomes a barrier in `replaceInParagraph`.
  return type == "Bookmark" || type == "ReferenceMark" || type == "DocumentIndexMark" || type == "Redline" ||
         type == "SoftPageBreak" || type == "Annotation" || type == "AnnotationEnd" || type == "InContentMetadata";
}

// Literal replace in one paragraph, portion by portion: a match may run over
// several text portions (changes of formatting) but not over a field, note
// anchor or anything else that is not text.
int replaceInParagraph(const Reference<text::XText> &text, const Reference<container::XEnumerationAccess> &paragraph,
                       const QString &findText, const rtl::OUString &replacement, Qt::CaseSensitivity cs) {
  struct Portion {
    Reference<text::XTextRange> range;
    int from = 0; // where it starts in `joined`
  };
  std::vector<Portion> portions;
  QString joined;
  std::vector<int> owner; // the portion of each character of `joined`, -1 for a barrier
  Reference<container::XEnumeration> e = paragraph->createEnumeration();
  while (e->hasMoreElements()) {
    Reference<text::XTextRange> r(e->nextElement(), UNO_QUERY);
    Reference<beans::XPropertySet> p(r, UNO_QUERY);
    if (!r.is() || !p.is())
      continue;
    rtl::OUString type;
    p->getPropertyValue("TextPortionType") >>= type;
    // "Hello " followed by a bold "World" and a field gives `joined` as "Hello World" plus one
    // placeholder, portions starting at 0 and 6, and `owner` as six times 0, five times 1 and one
    // -1.
    if (type == "Text") {
      const QString t = qs(r->getString());
      portions.push_back({r, static_cast<int>(joined.size())});
      joined += t;
      owner.insert(owner.end(), t.size(), static_cast<int>(portions.size()) - 1);
    } else if (!zeroWidthPortion(type)) {
      joined += QChar(0xFFFC);
      owner.push_back(-1);
    }
  }
  std::vector<std::pair<int, int>> matches;
  // The next search begins behind the whole match, so matches never overlap: "aa" in "aaaa" is
  // found at 0 and 2.
  for (int at = joined.indexOf(findText, 0, cs); at >= 0; at = joined.indexOf(findText, at + findText.size(), cs)) {
    bool clean = true;
    // A search text that itself holds the placeholder character could match a barrier. Such a
    // match is dropped, since an owner of -1 leads to no portion.
    for (int k = at; k < at + findText.size(); ++k)
      clean = clean && owner[k] >= 0;
    if (clean)
      matches.push_back({at, at + static_cast<int>(findText.size())});
  }
  // From the last to the first, so that the earlier ones stay in place.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    // Take the match 3 to 8, "lo Wo", in "Hello World" split at 6. It starts in portion 0, 3
    // characters in, and its last character, at 7, is in portion 1, so the end lies 8 - 6 = 2
    // characters into that one. Looking up position 8 itself could already hit the next portion.
    const Portion &first = portions[owner[it->first]];
    const Portion &last = portions[owner[it->second - 1]];
    // Both ends are measured from the start of their own portion, so fields and marks elsewhere in
    // the paragraph do not upset the count.
    Reference<text::XTextCursor> end = text->createTextCursorByRange(last.range->getStart());
    end->goRight(static_cast<sal_Int16>(it->second - last.from), false);
    Reference<text::XTextCursor> c = text->createTextCursorByRange(first.range->getStart());
    c->goRight(static_cast<sal_Int16>(it->first - first.from), false);
    // Stretches the first cursor to the end of the match, so that the next line replaces the whole
    // of it at once.
    c->gotoRange(end->getStart(), true);
    c->setString(replacement);
  }
  return static_cast<int>(matches.size());
}

// The whole text of a header, footer or other text, tables included (the
// office's own string of a text leaves out what its tables hold): paragraphs
// and table cells separated by "\n".
QString wholeText(const Reference<text::XText> &text) {
  // Goes through the paragraphs and tables in order and calls itself for each cell, so tables
  // inside tables are covered. A paragraph "A", a table with cells "x" and "y" and a paragraph "B"
  // give "A", "x", "y" and "B" on four lines.
  QStringList parts;
  Reference<container::XEnumeration> e = Reference<container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
  while (e->hasMoreElements()) {
    const Reference<uno::XInterface> element(e->nextElement(), UNO_QUERY);
    if (Reference<text::XTextTable> table(element, UNO_QUERY); table.is()) {
      for (const auto &cellName : table->getCellNames())
        if (Reference<text::XText> cell(table->getCellByName(cellName), UNO_QUERY); cell.is())
          parts << wholeText(cell);
    } else if (Reference<text::XTextRange> paragraph(element, UNO_QUERY); paragraph.is()) {
      parts << qs(paragraph->getString());
    }
  }
  return parts.join(QLatin1Char('\n'));
}

// Literal replace in a text the office's search may not reach (a header or
// footer not on any page yet), its tables included.
int replaceInText(const Reference<text::XText> &text, const QString &findText, const QString &replacement,
                  MatchCase matchCase) {
  const Qt::CaseSensitivity cs = matchCase == MatchCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const rtl::OUString with = ou(replacement);
  // The elements are listed in full before any is changed, so the edits cannot disturb the
  // enumeration.
  std::vector<Reference<uno::XInterface>> elements;
  Reference<container::XEnumeration> e = Reference<container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
  while (e->hasMoreElements())
    elements.emplace_back(e->nextElement(), UNO_QUERY);
  int count = 0;
  for (const auto &element : elements) {
    if (Reference<text::XTextTable> table(element, UNO_QUERY); table.is()) {
      // Each cell is a text of its own and is treated like the whole, nested tables included; its
      // replacements are added to the count.
      for (const auto &cellName : table->getCellNames())
        if (Reference<text::XText> cell(table->getCellByName(cellName), UNO_QUERY); cell.is())
          count += replaceInText(cell, findText, replacement, matchCase);
    } else if (Reference<container::XEnumerationAccess> paragraph(element, UNO_QUERY); paragraph.is()) {
      count += replaceInParagraph(text, paragraph, findText, with, cs);
    }
  }
  return count;
}

} // namespace

// Steps the view cursor through all the pages, reads the page style at each and works out which of
// its header and footer texts that page shows. The cursor is left on the last page.
std::vector<Document::Page> Document::pages() const {
  Session *s = d_->live();
  return guardedValue<std::vector<Page>>(s, QStringLiteral("Could not lay out %1").arg(d_->describe()), [&] {
    d_->releaseLayout();
    const int count = layoutPages(d_->model);
    Reference<text::XTextViewCursor> view =
        Reference<text::XTextViewCursorSupplier>(d_->model->getCurrentController(), UNO_QUERY_THROW)->getViewCursor();
    Reference<text::XPageCursor> pages(view, UNO_QUERY_THROW);
    // The code below uses the positions as bare numbers: 0 and 1 are the header switches, 2 and 3
    // the footer's, 4 is FirstIsShared, 5 to 7 are the header texts, 8 to 10 the footer texts, and
    // 11 and 12 the size. A new name belongs at the end, with the length 13 raised.
    static const uno::Sequence<rtl::OUString> asked = [] {
      const rtl::OUString names[] = {"HeaderIsOn",     "HeaderIsShared", "FooterIsOn",     "FooterIsShared",
                                     "FirstIsShared",  "HeaderText",     "HeaderTextLeft", "HeaderTextFirst",
                                     "FooterText",     "FooterTextLeft", "FooterTextFirst", "Width",
                                     "Height"};
      return uno::Sequence<rtl::OUString>(names, 13);
    }();
    std::vector<Page> result;
    for (int p = 1; p <= count; ++p) {
      pages->jumpToPage(sal_Int16(p));
      rtl::OUString name;
      Reference<beans::XPropertySet>(view, UNO_QUERY_THROW)->getPropertyValue("PageStyleName") >>= name;
      const uno::Sequence<Any> v =
          propertyValues(Reference<beans::XMultiPropertySet>(d_->pageStyle(name), UNO_QUERY_THROW), asked);
      // A value that cannot be read counts as true, which for the "shared" switches means that the
      // main text is used.
      auto flag = [&](int i) {
        bool b = true;
        v[i] >>= b;
        return b;
      };
      // A page opens a run when its style differs from that of the page before. With the styles A,
      // A, B, pages 1 and 3 do so and may have a first-page text.
      const bool firstOfRun = result.empty() || result.back().style != qs(name);
      auto text = [&](int on, int shared, int main) {
        if (!flag(on))
          return QString();
        // The first-page text goes ahead of the even-page one. For an even page 4 inside a run
        // with HeaderIsShared false, the header is 5 + 1 = 6, HeaderTextLeft; if it opened a run
        // with FirstIsShared false, it would be 7, HeaderTextFirst.
        int which = main;
        if (firstOfRun && !flag(4))
          which = main + 2;
        else if (p % 2 == 0 && !flag(shared))
          which = main + 1;
        Reference<text::XText> t(v[which], UNO_QUERY);
        return t.is() ? wholeText(t) : QString();
      };
      // The office measures in hundredths of a millimetre, so an A4 page is 21000 by 29700.
      sal_Int32 width = 0, height = 0;
      v[11] >>= width;
      v[12] >>= height;
      result.push_back({qs(name), int(width), int(height), text(0, 1, 5), text(2, 3, 8)});
    }
    return result;
  });
}

// Lists the main text first, then footnotes, endnotes, text frames and the header and footer
// kinds. Each story gathers all the texts of its kind, so ten footnotes make one story.
std::vector<Story> Document::stories() const {
  Session *s = d_->live();
  return guardedValue<std::vector<Story>>(s, QStringLiteral("Could not list the stories of %1").arg(d_->describe()), [&] {
    d_->releaseLayout(); // which page styles are in use follows the layout
    std::vector<Story> result;
    auto add = [&](StoryType type, std::vector<Reference<text::XText>> texts) {
      // A kind the document does not have makes no story, so callers never meet one without texts
      // from here.
      if (texts.empty())
        return;
      Story story;
      story.d_->sessionRef = d_->sessionRef;
      story.d_->model = d_->model;
      story.d_->type = type;
      story.d_->texts = std::move(texts);
      // The session keeps a weak pointer to each story so that it can empty it when the connection
      // ends. Entries whose handles are gone are removed on the way.
      std::erase_if(s->stories, [](const std::weak_ptr<StoryData> &w) { return w.expired(); });
      s->stories.push_back(story.d_);
      result.push_back(story);
    };
    add(StoryType::MainText, {d_->body()});

    auto notes = [](const Reference<container::XIndexAccess> &list) {
      std::vector<Reference<text::XText>> texts;
      for (sal_Int32 i = 0, n = list.is() ? list->getCount() : 0; i < n; ++i) {
        Reference<text::XText> t(list->getByIndex(i), UNO_QUERY);
        if (t.is())
          texts.push_back(t);
      }
      return texts;
    };
    if (Reference<text::XFootnotesSupplier> fs(d_->model, UNO_QUERY); fs.is())
      add(StoryType::Footnotes, notes(fs->getFootnotes()));
    if (Reference<text::XEndnotesSupplier> es(d_->model, UNO_QUERY); es.is())
      add(StoryType::Endnotes, notes(es->getEndnotes()));

    if (Reference<text::XTextFramesSupplier> tfs(d_->model, UNO_QUERY); tfs.is()) {
      std::vector<Reference<text::XText>> texts;
      Reference<container::XNameAccess> frames = tfs->getTextFrames();
      for (const auto &name : frames->getElementNames()) {
        Reference<text::XTextFrame> f(frames->getByName(name), UNO_QUERY);
        if (f.is())
          texts.push_back(f->getText());
      }
      add(StoryType::TextFrame, texts);
    }
    // Uses the styles in use and those they follow into, whereas `Document::replaceAll` looks at
    // the styles in full.
    for (const auto &[type, texts] : headersAndFooters(*d_))
      add(type, texts);
    return result;
  });
}

// The office's own replacement does the bulk of the work in one call. The header and footer texts
// are compared before and after it, and those it missed are done by `replaceInText`; the result is
// the sum of both.
int Document::replaceAll(const QString &findText, const QString &replacement, MatchCase matchCase) {
  checkFindText(findText);
  Session *s = d_->live();
  return guardedValue<int>(s, QStringLiteral("Could not replace %1 in %2").arg(quoted(findText), d_->describe()), [&] {
    // Which headers and footers are on a page, and what the office's search
    // reaches, follow the page layout: it is brought up to date first.
    d_->releaseLayout();
    const Qt::CaseSensitivity cs = matchCase == MatchCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The office's search reaches only the headers and footers that are on
    // some page; the others are written with the document all the same. The
    // ones that hold the text are looked at before and after: one the search
    // did not change is done here.
    // The texts as a replacement directly before this one left them are not
    // read again: a series of replacements reads each text once, and then
    // only those it changed.
    // (`previous` holds the identities, so that none is let go and its
    // address taken by another meanwhile.)
    const auto previous = std::exchange(d_->replacedTexts, {});
    std::map<const uno::XInterface *, QString> known;
    // The remembered texts count only if the session's call counter has moved by exactly one since
    // they were stored. Stored at 41, they serve a replacement running at 42, but at 43 something
    // else came between and they are read afresh. A stored 0 means there are none.
    if (d_->replacedTextsAtCall != 0 && d_->replacedTextsAtCall + 1 == s->calls)
      for (const auto &[id, text] : previous)
        known.emplace(id.get(), text);
    // Cleared until the end of this replacement, so that if it fails half way the next one does
    // not trust old texts.
    d_->replacedTextsAtCall = 0;
    struct Pending {
      Reference<text::XText> text;
      QString before;
      size_t at; // in `texts`
    };
    std::vector<Pending> pending;
    std::vector<std::pair<Reference<uno::XInterface>, QString>> texts; // as this replacement leaves them
    std::vector<Reference<uno::XInterface>> seen;
    for (const auto &[type, list] : everyHeaderAndFooter(*d_))
      for (const auto &t : list) {
        const Reference<uno::XInterface> id = identity(t);
        if (std::find(seen.begin(), seen.end(), id) != seen.end())
          continue; // a text shared by two kinds or styles is done once
        seen.push_back(id);
        const auto k = known.find(id.get());
        // A remembered text saves the walk through its paragraphs and tables, each step of which
        // is a call to the office.
        const QString before = k != known.end() ? k->second : wholeText(t);
        if (before.contains(findText, cs))
          pending.push_back({t, before, texts.size()});
        texts.push_back({id, before});
      }
    Reference<util::XReplaceable> r(d_->model, UNO_QUERY_THROW);
    Reference<util::XReplaceDescriptor> desc = literalSearch(*d_, findText, replacement, matchCase);
    // This count covers what the office's search reached; the loop below adds the rest.
    int count = int(r->replaceAll(Reference<util::XSearchDescriptor>(desc.get())));
    // A text that did not hold the search text is as it was.
    if (findText != replacement) {
      // A text that still holds the search text was not reached (or not
      // wholly) by the office's search. Where the replacement itself holds
      // the search text, only a text the search left untouched can be told
      // apart.
      const bool selfContaining = replacement.contains(findText, cs);
      for (const auto &p : pending) {
        const QString now = wholeText(p.text);
        // For "cat" to "dog", a text that still contains "cat" was missed. For "cat" to "cats" the
        // word is there either way, so a text counts as missed only if it is exactly as before.
        if (selfContaining ? now == p.before : now.contains(findText, cs)) {
          count += replaceInText(p.text, findText, replacement, matchCase);
          // Only the reference is emptied here, because removing the entry now would shift the
          // positions kept in `pending`. The empty ones are removed together after the loop.
          texts[p.at].first.clear(); // read again next time
        } else {
          texts[p.at].second = now;
        }
      }
    }
    std::erase_if(texts, [](const auto &e) { return !e.first.is(); });
    d_->replacedTexts = std::move(texts);
    // Stored last, with the counter as it is now, which is what the next replacement compares
    // with.
    d_->replacedTextsAtCall = s->calls;
    return count;
  });
}

// -- tables of contents

static std::vector<Reference<text::XDocumentIndex>> contentIndexes(const DocumentData &d) {
  std::vector<Reference<text::XDocumentIndex>> list;
  Reference<text::XDocumentIndexesSupplier> dis(d.model, UNO_QUERY_THROW);
  Reference<container::XIndexAccess> all = dis->getDocumentIndexes();
  for (sal_Int32 i = 0, n = all->getCount(); i < n; ++i) {
    Reference<lang::XServiceInfo> info(all->getByIndex(i), UNO_QUERY);
    // The service name tells tables of contents from the other kinds of index, all of which come
    // in the same list.
    if (info.is() && info->supportsService("com.sun.star.text.ContentIndex"))
      list.push_back(Reference<text::XDocumentIndex>(info, UNO_QUERY));
  }
  // Into document order (the office lists them in the order they were made).
  Reference<text::XTextRangeCompare> cmp(d.body(), UNO_QUERY);
  // True only for a strictly earlier start, so two ranges with the same start are not swapped.
  auto before = [&](const Reference<text::XDocumentIndex> &a, const Reference<text::XDocumentIndex> &b) {
    try {
      return cmp->compareRegionStarts(a->getAnchor(), b->getAnchor()) > 0;
    } catch (const uno::Exception &) {
      return false; // not both in the main text: keep their order
    }
  };
  // Moves each table forward past those that start after it. Unlike `std::sort`, this puts up with
  // a comparison that cannot order some pairs.
  for (size_t i = 1; i < list.size(); ++i)
    for (size_t j = i; j > 0 && before(list[j], list[j - 1]); --j)
      std::swap(list[j], list[j - 1]);
  return list;
}

int Document::tablesOfContentsCount() const {
  Session *s = d_->live();
  return guardedValue<int>(s, QStringLiteral("Could not list the tables of contents of %1").arg(d_->describe()),
                           [&] { return int(contentIndexes(*d_).size()); });
}

// Returns a handle to the table with the given number, counted from 1 in document order. The
// number is looked up now; the handle then stays with that index even if tables are added before
// it.
TableOfContents Document::tableOfContents(int index) const {
  Session *s = d_->live();
  TableOfContents toc;
  guarded(s, QStringLiteral("Could not find the tables of contents of %1").arg(d_->describe()), [&] {
    auto list = contentIndexes(*d_);
    if (index < 1 || index > static_cast<int>(list.size()))
      throw Error(list.empty() ? QStringLiteral("There is no table of contents in %1").arg(d_->describe())
                               : QStringLiteral("There is no table of contents %1 in %2: it has %3")
                                     .arg(index)
                                     .arg(d_->describe())
                                     .arg(list.size()));
    // From here on the handle works without this Document: the session reference serves its
    // checks, and the model finds the held layout.
    toc.d_->sessionRef = d_->sessionRef;
    toc.d_->model = d_->model;
    toc.d_->index = list[index - 1];
    std::erase_if(s->tocs, [](const std::weak_ptr<TocData> &w) { return w.expired(); });
    s->tocs.push_back(toc.d_);
  });
  return toc;
}

// ---------------------------------------------------------------- Story

Story::Story() : d_(std::make_shared<StoryData>()) {}
Story::~Story() = default;
// Copies share one StoryData, so when the session empties it all the copies are emptied together.
Story::Story(const Story &) = default;
Story &Story::operator=(const Story &) = default;

StoryType Story::type() const { return d_->type; }

QString Story::text() const {
  Session *s = liveSession(d_->sessionRef);
  return guardedValue<QString>(s, QStringLiteral("Could not read a story"), [&] {
    QStringList parts;
    // The main text is the office's plain string, as in `Document::text`, without what its tables
    // hold. The other kinds go through `wholeText` and include their tables.
    for (const auto &t : d_->texts)
      parts << (d_->type == StoryType::MainText ? qs(t->getString()) : wholeText(t));
    return parts.join(QLatin1Char('\n'));
  });
}

// Limits the replacement to this story's texts. Headers and footers are walked paragraph by
// paragraph, and the other kinds go through the office's search with the matches elsewhere left
// out.
int Story::replaceAll(const QString &findText, const QString &replacement, MatchCase matchCase) {
  checkFindText(findText);
  Session *s = liveSession(d_->sessionRef);
  return guardedValue<int>(s, QStringLiteral("Could not replace %1").arg(quoted(findText)), [&] {
    s->releaseLayoutOf(d_->model);
    int count = 0;
    // The search may not reach a header or footer that is on no page yet, so these texts are
    // edited directly.
    if (isHeaderFooter(d_->type)) {
      for (const auto &t : d_->texts)
        count += replaceInText(t, findText, replacement, matchCase);
      return count;
    }
    // The identities are taken once, so each match is checked against a list here rather than by
    // asking for the texts again.
    std::vector<Reference<uno::XInterface>> mine;
    for (const auto &t : d_->texts)
      mine.push_back(identity(t));
    // `replaceFound` wants a DocumentData, but uses only its model and its search slots. This
    // temporary one starts with empty slots, so a new descriptor is made for the call.
    DocumentData d;
    d.model = d_->model;
    return replaceFound(d, findText, replacement, matchCase, [&](const Reference<uno::XInterface> &owner) {
      return std::find(mine.begin(), mine.end(), owner) != mine.end();
    });
  });
}

// ---------------------------------------------------------------- TableOfContents

TableOfContents::TableOfContents() : d_(std::make_shared<TocData>()) {}
TableOfContents::~TableOfContents() = default;
TableOfContents::TableOfContents(const TableOfContents &) = default;
TableOfContents &TableOfContents::operator=(const TableOfContents &) = default;

// Fills the table anew and repeats while its text still changes. A handle that has no index, or
// has lost it, is refused before the session is looked at.
void TableOfContents::update() {
  if (!d_->index.is())
    throw Error(QStringLiteral("Could not update a table of contents: there is none"));
  Session *s = liveSession(d_->sessionRef);
  guarded(s, QStringLiteral("Could not update the table of contents"), [&] {
    // Page numbers need a real layout, and the document may still be holding it back.
    s->releaseLayoutOf(d_->model);
    Reference<text::XDocumentIndex> index(d_->index, UNO_QUERY_THROW);
    Reference<util::XRefreshable> refreshable(d_->index, UNO_QUERY_THROW);
    // Page numbers come from the finished layout; the table's own new length
    // moves the pages after it, so it is numbered again until nothing moves
    // (the office lays the pages out for each update).
    rtl::OUString previous;
    // Three refreshes are the limit, so a table whose text keeps changing cannot hold the loop.
    // One that settles at once takes two, the second just to confirm the first.
    for (int pass = 0; pass < 3; ++pass) {
      refreshable->refresh();
      const rtl::OUString now = index->getAnchor()->getString();
      if (pass > 0 && now == previous)
        break;
      previous = now;
    }
  });
}

// Gives the text now in the document, entries and page numbers included. Call `update` first if
// the document has changed.
QString TableOfContents::text() const {
  if (!d_->index.is())
    throw Error(QStringLiteral("Could not read a table of contents: there is none"));
  Session *s = liveSession(d_->sessionRef);
  return guardedValue<QString>(s, QStringLiteral("Could not read the table of contents"), [&] {
    Reference<text::XDocumentIndex> index(d_->index, UNO_QUERY_THROW);
    return qs(index->getAnchor()->getString());
  });
}

} // namespace word
