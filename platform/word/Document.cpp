// One document: its data, name, visibility, save, places and pages.
#include "platform/word/WordPrivate.h"
#include "platform/registry/SettingsLine.h"

#include <com/sun/star/awt/Size.hpp>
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
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/SizeType.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XDocumentIndex.hpp>
#include <com/sun/star/text/XDocumentIndexesSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextField.hpp>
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
#include <pwd.h>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>


namespace word {
namespace detail {
// ---------------------------------------------------------------- document data

Session *DocumentData::live() const {
  auto s = sessionRef.lock();
  if (s && !s->connected && !s->goneReason.isEmpty())
    s->ensureConnected();
  if (!s || !s->connected)
    throw Error(QStringLiteral("There is no connection to the office for %1").arg(describe()));
  if (closed)
    throw Error(QStringLiteral("The document %1 is closed").arg(describe()));
  return s.get();
}

void DocumentData::holdLayout() {
  if (!layoutHeld && model.is()) {
    model->lockControllers();
    layoutHeld = true;
  }
}

void DocumentData::releaseLayout() {
  if (layoutHeld && model.is()) {
    layoutHeld = false;
    model->unlockControllers();
  }
}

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

void DocumentData::forget() {
  model.clear();
  textDoc.clear();
  cursor.clear();
  bodyText.clear();
  marks.clear();
  styles.clear();
  sectionSearch.clear();
  emptyParagraphSearch.clear();
  searchable.clear();
  for (auto &l : literalSearches)
    l.clear();
  spareCursor.clear();
  placeHandles.clear();
  styleHandles.clear();
  partsChanged();
  drawPage.clear();
  knownBookmarks.reset();
  comments.clear();
}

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

QString DocumentData::describe() const { return lastName.isEmpty() ? QStringLiteral("(untitled)") : lastName; }

Session *liveSession(const std::weak_ptr<Session> &ref) {
  auto s = ref.lock();
  if (s && !s->connected && !s->goneReason.isEmpty())
    s->ensureConnected();
  if (!s || !s->connected)
    throw Error(QStringLiteral("There is no connection to the office"));
  return s.get();
}

// Forces the whole layout and returns the page count.
int layoutPages(const Reference<frame::XModel> &model) {
  Reference<beans::XPropertySet> view(model->getCurrentController(), UNO_QUERY_THROW);
  sal_Int32 pages = 0;
  view->getPropertyValue("PageCount") >>= pages;
  return pages;
}

// The page numbers among the paragraphs of a text, and the height of the
// letters (in points) of the first.
struct PageNumbers {
  std::vector<Reference<beans::XPropertySet>> fields;
  float height = 12;
};

PageNumbers pageNumbersIn(const Reference<text::XText> &text) {
  PageNumbers found;
  const Reference<container::XEnumeration> paragraphs =
      Reference<container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
  while (paragraphs->hasMoreElements()) {
    const Reference<container::XEnumerationAccess> paragraph(paragraphs->nextElement(), UNO_QUERY);
    if (!paragraph.is())
      continue;
    const Reference<container::XEnumeration> portions = paragraph->createEnumeration();
    while (portions->hasMoreElements()) {
      const Reference<beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY_THROW);
      rtl::OUString type;
      portion->getPropertyValue("TextPortionType") >>= type;
      if (type != "TextField")
        continue;
      const Reference<lang::XServiceInfo> info(portion->getPropertyValue("TextField"), UNO_QUERY);
      if (!info.is() || !info->supportsService("com.sun.star.text.textfield.PageNumber"))
        continue;
      if (found.fields.empty())
        portion->getPropertyValue("CharHeight") >>= found.height;
      found.fields.emplace_back(info, UNO_QUERY);
    }
  }
  std::erase_if(found.fields, [](const auto &f) { return !f.is(); });
  return found;
}

} // namespace detail

void detail::fitGrowingFieldFrames(DocumentData &d) {
  const Reference<container::XNameAccess> frames =
      Reference<text::XTextFramesSupplier>(d.model, UNO_QUERY_THROW)->getTextFrames();
  const uno::Sequence<rtl::OUString> names = frames->getElementNames();
  struct Fitted {
    Reference<beans::XPropertySet> frame;
    PageNumbers numbers;
  };
  std::vector<Fitted> fitted;
  for (const auto &name : names) {
    // The document's own frames (a template's) are left as they are.
    if (d.ownFrames.count(name))
      continue;
    const Reference<text::XTextFrame> frame(frames->getByName(name), UNO_QUERY);
    if (!frame.is())
      continue;
    const Reference<beans::XPropertySet> p(frame, UNO_QUERY_THROW);
    sal_Int16 widthType = text::SizeType::FIX;
    p->getPropertyValue("WidthType") >>= widthType;
    if (widthType == text::SizeType::FIX)
      continue;
    const Reference<lang::XServiceInfo> anchoredIn(frame->getAnchor()->getText(), UNO_QUERY);
    if (!anchoredIn.is() || anchoredIn->getImplementationName() != "SwXHeadFootText")
      continue;
    if (PageNumbers numbers = pageNumbersIn(frame->getText()); !numbers.fields.empty())
      fitted.push_back({p, std::move(numbers)});
  }
  if (fitted.empty())
    return;
  // A frame is laid out on every page of its header or footer, each with
  // that page's number, and its size is told of one of them, not which. So
  // it is laid out once more as narrow as its text lets it be, its page
  // numbers showing nothing, and made as wide as what it showed or that and
  // the room the last page's number needs, a digit being at most six tenths
  // of the letters' height wide (in 1/100 mm: a point is 2540 / 72 of
  // them): never too narrow, and too wide by less than one digit.
  const int lastDigits = int(QString::number(std::max(layoutPages(d.model), 1)).size());
  struct Shown {
    sal_Int32 width = 0;              // as laid out, on one of its pages
    sal_Int32 least = 0;              // its least width
    std::vector<sal_Int16> numbering; // of each page number
  };
  std::vector<Shown> shown(fitted.size());
  for (size_t i = 0; i < fitted.size(); ++i) {
    const Fitted &f = fitted[i];
    awt::Size laidOut;
    f.frame->getPropertyValue("LayoutSize") >>= laidOut;
    shown[i].width = laidOut.Width;
    // (the layout may have raised it to what the frame shows)
    f.frame->getPropertyValue("Width") >>= shown[i].least;
    if (laidOut.Width <= 0 || lastDigits == 1)
      continue; // on no page, or each page's number of one digit as the one shown
    f.frame->setPropertyValue("Width", Any(sal_Int32(10)));
    for (const auto &field : f.numbers.fields) {
      sal_Int16 numbering = style::NumberingType::PAGE_DESCRIPTOR;
      field->getPropertyValue("NumberingType") >>= numbering;
      shown[i].numbering.push_back(numbering);
      field->setPropertyValue("NumberingType", Any(sal_Int16(style::NumberingType::NUMBER_NONE)));
    }
  }
  if (lastDigits > 1)
    layoutPages(d.model);
  for (size_t i = 0; i < fitted.size(); ++i) {
    const Fitted &f = fitted[i];
    if (shown[i].width <= 0)
      continue;
    sal_Int32 needed = 0;
    if (lastDigits > 1) {
      awt::Size bare;
      f.frame->getPropertyValue("LayoutSize") >>= bare;
      for (size_t k = 0; k < shown[i].numbering.size(); ++k)
        f.numbers.fields[k]->setPropertyValue("NumberingType", Any(shown[i].numbering[k]));
      needed = bare.Width + sal_Int32(lastDigits * 0.6f * f.numbers.height * 2540 / 72 + 0.5f);
    }
    f.frame->setPropertyValue("WidthType", Any(text::SizeType::FIX));
    f.frame->setPropertyValue("Width", Any(std::max({shown[i].least, shown[i].width, needed})));
  }
}

namespace detail {

// A search descriptor for literal find and replace. Its options are set once
// per document and case rule (each setting is a round trip to the office);
// each use sets only the two texts.
Reference<util::XReplaceDescriptor> literalSearch(const DocumentData &doc, const QString &findText,
                                                         const QString &replacement, MatchCase matchCase) {
  Reference<util::XReplaceDescriptor> &d = doc.literalSearches[matchCase == MatchCase::Exact ? 0 : 1];
  if (!d.is()) {
    Reference<util::XReplaceable> r(doc.model, UNO_QUERY_THROW);
    Reference<util::XReplaceDescriptor> made = r->createReplaceDescriptor();
    Reference<beans::XPropertySet> p(made, UNO_QUERY_THROW);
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
    for (const auto &[name, value] : options) {
      const rtl::OUString n = rtl::OUString::createFromAscii(name);
      if (!info.is() || known.count(n))
        p->setPropertyValue(n, Any(value));
    }
    d = made;
  }
  d->setSearchString(ou(findText));
  d->setReplaceString(ou(replacement));
  return d;
}

void checkFindText(const QString &findText) {
  if (findText.isEmpty())
    throw Error(QStringLiteral("Nothing to find: the search text is empty"));
}

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------- Document

Document::Document(std::unique_ptr<DocumentData> d) : d_(std::move(d)), selection_(new Selection(d_.get())) {}

Document::~Document() = default;

bool Document::isOpen() const {
  auto s = d_->sessionRef.lock();
  return !d_->closed && s && s->connected;
}

Selection &Document::selection() { return *selection_; }

QString Document::fullName() const {
  Session *s = d_->live();
  return guardedValue<QString>(s, QStringLiteral("Could not read a document's name"), [&] {
    const QString path = localPath(d_->model->getURL());
    if (!path.isEmpty())
      return path;
    Reference<frame::XTitle> title(d_->model, UNO_QUERY);
    return title.is() ? qs(title->getTitle()) : QString();
  });
}

QString Document::name() const {
  const QString full = fullName();
  const int slash = full.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? full : full.mid(slash + 1);
}

void Document::close() {
  if (d_->closed)
    return;
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not close %1").arg(d_->describe()), [&] {
    Reference<util::XCloseable> c(d_->model, UNO_QUERY_THROW);
    c->close(true);
  });
  d_->closed = true;
  d_->forget();
}

void Document::setVisible(bool visible) {
  Session *s = d_->live();
  guarded(s, visible ? QStringLiteral("Could not show %1").arg(d_->describe())
                     : QStringLiteral("Could not hide %1").arg(d_->describe()),
          [&] {
            if (visible) {
              d_->releaseLayout();
              // Shown, it is the user's: no longer marked as this program's.
              if (Reference<frame::XFrame> frame = frameOf(d_->model); frame.is())
                frame->setName(rtl::OUString());
            } else {
              // Hidden again, it is this program's work once more.
              markAsOurs(d_->model);
            }
            s->applyVisibility(d_->model, visible);
          });
}

bool Document::isVisible() const {
  Session *s = d_->live();
  return guardedValue<bool>(s, QStringLiteral("Could not look at %1").arg(d_->describe()),
                            [&] { return frameShown(frameOf(d_->model)); });
}

bool Document::heldByAnotherProgram() const {
  Session *s = d_->live();
  return guardedValue<bool>(s, QStringLiteral("Could not look at %1").arg(d_->describe()),
                            [&] { return holderOf(frameOf(d_->model)) == Holder::Another; });
}

bool Document::isModified() const {
  Session *s = d_->live();
  return guardedValue<bool>(s, QStringLiteral("Could not look at %1").arg(d_->describe()), [&] {
    Reference<util::XModifiable> m(d_->model, UNO_QUERY);
    return m.is() && m->isModified();
  });
}

// The office's filter for a file name's extension.
static rtl::OUString filterFor(const QString &path) {
  const QString ext = QFileInfo(path).suffix().toLower();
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
  return "MS Word 97";
}

QString officeLockFile(const QString &path) {
  const QFileInfo fi(path);
  return fi.absolutePath() + QLatin1Char('/') + QLatin1String(kOfficeLockPrefix) + fi.fileName() +
         QLatin1String(kOfficeLockSuffix);
}

// The office's lock file beside `path`: none; one of the office on this
// session's profile; one left over by an office that no longer runs; or one
// held by another (another user's office, an office of another machine, an
// office of this user that runs, one that is not in the office's form).
enum class Lock { None, Ours, LeftOver, Held };

namespace {

// The fields of a lock file in the office's form: one line of
// "name,user,host,date,profile URL;" (a field's own ',' ';' and '\' each
// behind a '\'), in UTF-8 without control characters, as the office writes
// it. Empty when the text is not in that form.
QStringList lockFields(const QByteArray &bytes) {
  QByteArray text = bytes;
  if (text.endsWith('\n'))
    text.chop(1);
  if (text.isEmpty() || text.size() > 4096 || !text.endsWith(';'))
    return {};
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(text);
  if (utf8.hasError())
    return {};
  QStringList fields{QString()};
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    const QChar c = decoded[i];
    if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
      return {};
    if (c == QLatin1Char('\\') && i + 1 < decoded.size())
      fields.last() += decoded[++i];
    else if (c == QLatin1Char(','))
      fields << QString();
    else if (c == QLatin1Char(';') && i == decoded.size() - 1)
      break;
    else
      fields.last() += c;
  }
  if (fields.size() < 5 || !fields[4].startsWith(QLatin1String("file:")))
    return {};
  return fields;
}

// A field of a lock as a message quotes it: on one line, cut when long.
QString quoted(const QString &field) { return reg::shortened(reg::onOneLine(field).simplified()); }

// Whom a lock's fields name, as the end of a sentence: "by <user> on
// <host> since <date>".
QString holderIn(const QStringList &fields) {
  QString user = quoted(fields.value(1));
  if (user.isEmpty())
    user = quoted(fields.value(0));
  QString said;
  if (!user.isEmpty())
    said += QStringLiteral(" by %1").arg(user);
  if (const QString host = quoted(fields.value(2)); !host.isEmpty())
    said += QStringLiteral(" on %1").arg(host);
  if (const QString date = quoted(fields.value(3)); !date.isEmpty())
    said += QStringLiteral(" since %1").arg(date);
  return said;
}

// Whether an office runs on this machine on the profile folder `profile`:
// one started with that profile; or, unless the profile is one of Tovu's
// (whose offices are always started with theirs), one of this user's
// started without a profile of its own (a desktop office, whose profile
// cannot be told for sure from outside: packaged offices keep theirs
// elsewhere). An office of another user runs on no profile of this user's.
bool officeRunsOnProfile(const QString &profile) {
  const QString wanted = QDir::cleanPath(profile);
  const QString parent = QFileInfo(wanted).absolutePath();
  const bool tovus =
      isOurOfficeProfile(wanted) || (partConverterProfile(parent) == wanted && isOurOfficeProfile(parent));
  for (const OfficeProcess &p : officeProcesses()) {
    const QByteArray url = p.profileUrl();
    if (!url.isEmpty() && QDir::cleanPath(QUrl(QString::fromUtf8(url)).toLocalFile()) == wanted)
      return true;
    if (!url.isEmpty() || tovus)
      continue;
    struct stat st {};
    if (::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(p.pid)).constData(), &st) == 0 &&
        (st.st_uid == ::getuid() || st.st_uid == 0))
      return true;
  }
  return false;
}

Lock lockOf(const QString &path, const Session &s, QString &holder) {
  const QString lockFile = officeLockFile(path);
  struct stat st {};
  if (::lstat(QFile::encodeName(lockFile).constData(), &st) != 0)
    return Lock::None;
  const QString remove = QStringLiteral("remove its lock file %1").arg(lockFile);
  if (!S_ISREG(st.st_mode)) {
    holder = QStringLiteral(": its lock file %1 is not a file, as the office writes none").arg(lockFile);
    return Lock::Held;
  }
  QFile f(lockFile);
  if (!f.open(QIODevice::ReadOnly)) {
    holder = QStringLiteral(": its lock file %1 cannot be read").arg(lockFile);
    return Lock::Held;
  }
  const QStringList fields = lockFields(f.read(4097));
  if (fields.isEmpty()) {
    holder = QStringLiteral(": its lock file %1 is not in the office's form, so it does not tell who holds the file; "
                            "once no program has the file open, remove that lock file")
                 .arg(lockFile);
    return Lock::Held;
  }
  holder = QStringLiteral(", open in another program%1: close it there, or, once that program has ended, %2")
               .arg(holderIn(fields), remove);
  // Only a lock this user's own office wrote on this machine (the file
  // theirs, the user it names theirs) can be ours or left over.
  const passwd *user = ::getpwuid(::getuid());
  if (fields[2] != QSysInfo::machineHostName() || st.st_uid != ::getuid() ||
      (user && fields[1] != QString::fromLocal8Bit(user->pw_name)))
    return Lock::Held;
  const QString profile = QDir::cleanPath(QUrl(fields[4]).toLocalFile());
  if (profile.isEmpty())
    return Lock::Held;
  if (profile == QDir::cleanPath(s.options.profileFolder()))
    return Lock::Ours;
  // Any other profile (one of ours, the desktop office's, one the user
  // started an office with): held while an office runs on it, else the
  // office that wrote it has ended and left it.
  return officeRunsOnProfile(profile) ? Lock::Held : Lock::LeftOver;
}

} // namespace

// Why the file `abs` is held by another running program of ours whose work
// of that name is open hidden in the office (`except` aside), or empty.
static QString heldInOffice(Session *s, const QString &abs, const Reference<frame::XModel> &except) {
  const rtl::OUString url = fileUrl(abs), lockedUrl = fileUrl(files::endOfLinks(abs));
  const qint64 holder = guardedValue<qint64>(s, QStringLiteral("Could not look at the office's documents"), [&] {
    for (const auto &model : s->openModels()) {
      qint64 process = 0;
      if (model != except && (model->getURL() == url || model->getURL() == lockedUrl) &&
          holderOf(frameOf(model), &process) == Holder::Another)
        return process;
    }
    return qint64(0);
  });
  return holder > 0 ? QStringLiteral("the file is locked, open in another Tovu of yours (process %1) that is still "
                                     "working on it")
                          .arg(holder)
                    : QString();
}

QString Application::heldBy(const QString &path) const {
  Session *s = liveSession(s_);
  const QString abs = QFileInfo(path).absoluteFilePath();
  if (const QString held = heldInOffice(s, abs, Reference<frame::XModel>()); !held.isEmpty())
    return held;
  QString holder;
  if (lockOf(files::endOfLinks(abs), *s, holder) == Lock::Held)
    return QStringLiteral("the file is locked%1").arg(holder);
  return QString();
}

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
  // The same file open hidden in the office as another running program's
  // work (another Tovu's manual of the same name): locked by that work.
  if (const QString held = heldInOffice(s, abs, d_->model); !held.isEmpty())
    throw Error(QStringLiteral("%1: %2").arg(what, held));
  if (abs != d_->savedAs) {
    // Locked by another program; a lock of our own office whose document is
    // no longer open there (the office was ended) is left over, and goes.
    // The office locks the file at the end of the name's links.
    const QString locked = files::endOfLinks(abs);
    QString holder;
    switch (lockOf(locked, *s, holder)) {
    case Lock::None: break;
    case Lock::Held:
      throw Error(QStringLiteral("%1: the file is locked%2").arg(what, holder));
    case Lock::LeftOver: QFile::remove(officeLockFile(locked)); break;
    case Lock::Ours: {
      const rtl::OUString url = fileUrl(abs), lockedUrl = fileUrl(locked);
      enum class Open { No, Saved, Changed };
      const Open open = guardedValue<Open>(s, what, [&] {
        for (const auto &model : s->openModels())
          if (model != d_->model && (model->getURL() == url || model->getURL() == lockedUrl)) {
            Reference<util::XModifiable> m(model, UNO_QUERY);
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
      QFile::remove(officeLockFile(locked));
      break;
    }
    }
  }

  // The office hands the document over and it is written here, under a new
  // name, then put in place: an earlier file is never lost, and a name in
  // any script is written as it is, whatever the office's locale.
  const rtl::OUString filter = format == Format::Word97 ? rtl::OUString("MS Word 97") : filterFor(abs);
  try {
    writeDocumentFile(d_->model, abs, filter, [&](const std::function<void()> &store) {
      guarded(s, what, [&] {
        d_->releaseLayout();
        // A Word 97 file keeps a frame at the size it has on one page.
        if (filter.startsWith("MS Word 97"))
          fitGrowingFieldFrames(*d_);
        store();
      });
    });
  } catch (const OfficeGone &) {
    throw;
  } catch (const Error &e) {
    throw Error(e.message().startsWith(what) ? e.message() : what + QStringLiteral(": ") + e.message());
  }
  // The document bears the saved file's name from now on, and has nothing
  // left unsaved.
  guarded(s, what, [&] {
    d_->model->attachResource(fileUrl(abs), uno::Sequence<beans::PropertyValue>());
    if (Reference<frame::XTitle> title(d_->model, UNO_QUERY); title.is())
      title->setTitle(ou(target.fileName()));
    if (Reference<util::XModifiable> modifiable(d_->model, UNO_QUERY); modifiable.is())
      modifiable->setModified(false);
  });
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
    if (!marks->hasByName(ou(name)))
      throw Error(QStringLiteral("There is no place named \"%1\" in %2").arg(name, d_->describe()));
    Reference<text::XTextContent> mark(marks->getByName(ou(name)), UNO_QUERY_THROW);
    return qs(mark->getAnchor()->getString());
  });
}

QString Document::text() const {
  Session *s = d_->live();
  return guardedValue<QString>(s, QStringLiteral("Could not read %1").arg(d_->describe()),
                               [&] { return qs(d_->body()->getString()); });
}

int Document::pageCount() const {
  Session *s = d_->live();
  return guardedValue<int>(s, QStringLiteral("Could not lay out %1").arg(d_->describe()), [&] {
    d_->releaseLayout();
    return layoutPages(d_->model);
  });
}

// -- stories

std::vector<Document::Page> Document::pages() const {
  Session *s = d_->live();
  return guardedValue<std::vector<Page>>(s, QStringLiteral("Could not lay out %1").arg(d_->describe()), [&] {
    d_->releaseLayout();
    const int count = layoutPages(d_->model);
    Reference<text::XTextViewCursor> view =
        Reference<text::XTextViewCursorSupplier>(d_->model->getCurrentController(), UNO_QUERY_THROW)->getViewCursor();
    Reference<text::XPageCursor> pages(view, UNO_QUERY_THROW);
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
      auto flag = [&](int i) {
        bool b = true;
        v[i] >>= b;
        return b;
      };
      const bool firstOfRun = result.empty() || result.back().style != qs(name);
      auto text = [&](int on, int shared, int main) {
        if (!flag(on))
          return QString();
        int which = main;
        if (firstOfRun && !flag(4))
          which = main + 2;
        else if (p % 2 == 0 && !flag(shared))
          which = main + 1;
        Reference<text::XText> t(v[which], UNO_QUERY);
        return t.is() ? wholeText(t) : QString();
      };
      sal_Int32 width = 0, height = 0;
      v[11] >>= width;
      v[12] >>= height;
      result.push_back({qs(name), int(width), int(height), text(0, 1, 5), text(2, 3, 8)});
    }
    return result;
  });
}

} // namespace word
