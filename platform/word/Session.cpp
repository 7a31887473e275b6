// The office's open documents as one program sees them: which are ours, which
// another program holds, and the loading of a file into a hidden frame.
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
namespace detail {

// ---------------------------------------------------------------- session

void Session::ensureConnected() const {
  // With a recorded reason the failure is an OfficeGone that carries the stopped and crashed
  // flags, so a caller can tell a lost office from one that has no connection and no reason on
  // record, which falls through to the plain Error below.
  if (!connected && !goneReason.isEmpty())
    throw OfficeGone(QStringLiteral("The office cannot be reached: ") + goneReason,
                     stoppedAnswering->load() && !foundStopped->load(), crashed, false, foundStopped->load());
  if (!connected)
    throw Error(QStringLiteral("There is no connection to the office on the pipe %1").arg(pipe));
}

// Empties the office references but leaves the documents in the list and their closed flag alone;
// markAllClosed adds those steps.
void Session::dropReferences() {
  for (auto &d : documents)
    d->d_->forget();
  // Stories and tables of contents are held weakly, so those already released by their users fail
  // to lock and are skipped. Those still in use live on with empty references.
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

// References compare by UNO object identity, so this finds the document even when the caller got
// the model by another route. A model with no open document in the list is ignored.
void Session::releaseLayoutOf(const Reference<frame::XModel> &model) {
  for (auto &d : documents)
    if (!d->d_->closed && d->d_->model == model)
      d->d_->releaseLayout();
}

// The references must go first, because dropReferences walks the same list that is cleared here.
// Anyone still holding a Document pointer afterwards finds its closed flag set.
void Session::markAllClosed() {
  dropReferences();
  for (auto &d : documents)
    d->d_->closed = true;
  documents.clear();
  active.reset();
}

std::vector<Reference<frame::XModel>> Session::openModels() {
  std::vector<Reference<frame::XModel>> models;
  Reference<frame::XFramesSupplier> fs(desktop, UNO_QUERY_THROW);
  Reference<container::XIndexAccess> frames(fs->getFrames(), UNO_QUERY_THROW);
  const sal_Int32 n = frames->getCount();
  // Walks from the last frame to the first, so with three frames the models come out in the order
  // 2, 1, 0. Frames without a controller or a text document are passed over, and a model shown in
  // two frames is listed twice.
  for (sal_Int32 i = n - 1; i >= 0; --i) {
    Reference<frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
    if (!frame.is())
      continue;
    Reference<frame::XController> controller = frame->getController();
    if (!controller.is())
      continue;
    Reference<frame::XModel> model = controller->getModel();
    if (model.is() && Reference<text::XTextDocument>(model, UNO_QUERY).is())
      models.push_back(model);
  }
  return models;
}

// Keeps one Document for each open model: a second call with the same model returns the same
// object, with its cursor and layout state. Closed entries are removed first, so they can never be
// the match.
std::shared_ptr<Document> Session::documentFor(const Reference<frame::XModel> &model) {
  std::erase_if(documents, [](const std::shared_ptr<Document> &d) { return d->d_->closed; });
  for (auto &d : documents)
    if (d->d_->model == model)
      return d;
  auto data = std::make_unique<DocumentData>();
  // The session owns its documents through shared pointers, so a strong pointer back would keep
  // both alive for good. The weak one is only filled if the session itself is owned by a shared
  // pointer.
  data->sessionRef = weak_from_this();
  data->model = model;
  // Throws for a model that is not a text document, before anything has been added to the list.
  data->textDoc.set(model, UNO_QUERY_THROW);
  data->cursor = data->textDoc->getText()->createTextCursor();
  data->cursor->gotoStart(false);
  // The frames it has from the start are its own (a template's, say).
  if (Reference<text::XTextFramesSupplier> frames(model, UNO_QUERY); frames.is())
    for (const auto &name : frames->getTextFrames()->getElementNames())
      data->ownFrames.insert(name);
  std::shared_ptr<Document> doc(new Document(std::move(data)));
  documents.push_back(doc);
  doc->d_->lastName = doc->fullName();
  return doc;
}

void Session::applyVisibility(const Reference<frame::XModel> &model, bool show) {
  Reference<frame::XController> controller = model->getCurrentController();
  if (!controller.is())
    return;
  Reference<frame::XFrame> frame = controller->getFrame();
  if (!frame.is())
    return;
  Reference<awt::XWindow> window = frame->getContainerWindow();
  if (!window.is())
    return;
  // Comes before the window is shown, and only when showing; hiding a window does not reverse it
  // here.
  if (show)
    outliveThisProgram();
  window->setVisible(show);
}

// ---------------------------------------------------------------- who holds a document

// Each document this program opens in the office carries its program's mark
// in its frame's name (not in the document, so never in a saved file): the
// process and when it started, so that a process id used again later is not
// taken for it.
static const rtl::OUString kOwnerPrefix = "tovu-owner:";

// Built once and then reused. With process id 4711 and a start time of 98765 the mark reads
// tovu-owner:4711:98765.
static rtl::OUString ownMark() {
  static const rtl::OUString mark =
      kOwnerPrefix + ou(QStringLiteral("%1:%2").arg(::getpid()).arg(QString::fromLatin1(processStartTime(::getpid()))));
  return mark;
}

// Needs a model that already has a controller and frame. Without them no mark is set, and holderOf
// has nothing to recognise.
void markAsOurs(const Reference<uno::XInterface> &document) {
  if (Reference<frame::XFrame> frame = frameOf(Reference<frame::XModel>(document, UNO_QUERY)); frame.is())
    frame->setName(ownMark());
}

// Sorts a frame by its name alone: no mark or an unusable process id gives Nobody, our exact mark
// gives This, and otherwise the process table decides between Ended and Another.
Holder holderOf(const Reference<frame::XFrame> &frame, qint64 *process) {
  const rtl::OUString name = frame.is() ? frame->getName() : rtl::OUString();
  if (!name.startsWith(kOwnerPrefix))
    return Holder::Nobody;
  if (name == ownMark())
    return Holder::This;
  // With the prefix cut off, 4711:98765 splits into the id 4711 and the start time 98765. A
  // missing part reads as empty, which fails the number check or the start time comparison.
  const QStringList parts = qs(name.copy(kOwnerPrefix.getLength())).split(QLatin1Char(':'));
  bool ok = false;
  const qint64 pid = parts.value(0).toLongLong(&ok);
  if (!ok || pid <= 0)
    return Holder::Nobody;
  const QByteArray started = processStartTime(pid);
  // An empty start time means that no such process was found; a different one means the id now
  // belongs to a newer process. Both count as ended.
  if (started.isEmpty() || started != parts.value(1).toLatin1())
    return Holder::Ended;
  // Written only for Another; for the other results the caller's variable keeps its old value.
  if (process)
    *process = pid;
  return Holder::Another;
}

Reference<frame::XFrame> frameOf(const Reference<frame::XModel> &model) {
  Reference<frame::XController> controller = model.is() ? model->getCurrentController() : nullptr;
  return controller.is() ? controller->getFrame() : nullptr;
}

bool frameShown(const Reference<frame::XFrame> &frame) {
  Reference<awt::XWindow2> window(frame.is() ? frame->getContainerWindow() : nullptr, UNO_QUERY);
  return window.is() && window->isVisible();
}

// Every frame of the office.
std::vector<Reference<frame::XFrame>> allFrames(const Reference<frame::XDesktop2> &desktop) {
  std::vector<Reference<frame::XFrame>> out;
  Reference<frame::XFramesSupplier> fs(desktop, UNO_QUERY_THROW);
  Reference<container::XIndexAccess> frames(fs->getFrames(), UNO_QUERY_THROW);
  for (sal_Int32 i = 0; i < frames->getCount(); ++i)
    if (Reference<frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY); frame.is())
      out.push_back(frame);
  return out;
}

int Session::closeLeftovers() {
  int closed = 0;
  guarded(this, QStringLiteral("Could not look at the office's documents"), [&] {
    // The frames are collected before the first one is closed, so closing does not shift the
    // indexes under the loop.
    for (const auto &frame : allFrames(desktop)) {
      // Both conditions must hold to close: the owner has ended and the window is hidden. Unmarked
      // frames, and those of running programs, stay untouched.
      if (holderOf(frame) != Holder::Ended || frameShown(frame))
        continue;
      Reference<util::XCloseable> closeable;
      if (Reference<frame::XController> c = frame->getController(); c.is())
        closeable.set(c->getModel(), UNO_QUERY);
      // A frame with no closeable model is closed itself.
      if (!closeable.is())
        closeable.set(frame, UNO_QUERY);
      try {
        if (closeable.is()) {
          closeable->close(true);
          ++closed;
        }
      } catch (const lang::DisposedException &) {
        // Must stand before the general handler, which would swallow it as a derived type. A
        // refused close is skipped without being counted, but a disposed object ends the whole
        // pass.
        throw;
      } catch (const uno::Exception &) {
      }
    }
  });
  return closed;
}

// An empty path starts a new blank text document, and asTemplate then has no effect.
std::shared_ptr<Document> Session::load(const QString &path, bool asTemplate, bool readOnly,
                                        const QString &what) {
  ensureConnected();
  rtl::OUString url = "private:factory/swriter";
  if (!path.isEmpty()) {
    if (const QString why = unreadableReason(path); !why.isEmpty())
      throw Error(QStringLiteral("%1: the file %2 %3").arg(what, path, why));
    url = fileUrl(path);
  }
  std::shared_ptr<Document> doc;
  guarded(this, what, [&] {
    std::vector<beans::PropertyValue> args = {
        prop("Hidden", Any(true)),
        prop("MacroExecutionMode", Any(document::MacroExecMode::NEVER_EXECUTE)),
        prop("UpdateDocMode", Any(document::UpdateDocMode::NO_UPDATE)),
    };
    if (asTemplate && !path.isEmpty())
      args.push_back(prop("AsTemplate", Any(true)));
    if (readOnly)
      args.push_back(prop("ReadOnly", Any(true)));
    Reference<lang::XComponent> component = desktop->loadComponentFromURL(
        url, "_blank", 0, uno::Sequence<beans::PropertyValue>(args.data(), static_cast<sal_Int32>(args.size())));
    if (!component.is())
      throw Error(QStringLiteral("%1: the office could not open %2").arg(what, path));
    Reference<frame::XModel> model(component, UNO_QUERY);
    // Other kinds of document load successfully too, so the wrong kind has to be closed before
    // throwing, or it would stay open in the office in a hidden frame.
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
    // Until the mark is set, holderOf reports this frame as Nobody's, so it is set before the
    // remaining steps.
    markAsOurs(model);
    doc = documentFor(model);
    doc->d_->holdLayout();
  });
  // Set last, so a load that throws leaves the previous active document in place.
  active = doc;
  return doc;
}


} // namespace detail
} // namespace word
