#pragma once
// Inside the word-processor layer: the UNO side of Word.h. Not for callers.
#include "platform/word/Word.h"
// Replacing a file whole: the save of a document, and the checks before it.
#include "platform/files/ReplaceFile.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <QFileInfo>
#include <QHash>
#include <QString>
#include <sys/types.h>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <cstdint>
#include <memory>
#include <vector>

namespace word::detail {

using css::uno::Reference;

inline rtl::OUString ou(const QString &s) {
  return rtl::OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), s.size());
}
inline QString qs(const rtl::OUString &s) {
  return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength());
}

// A file URL for a local path (made absolute).
rtl::OUString fileUrl(const QString &path);
// The local path of a file URL, or empty.
QString localPath(const rtl::OUString &url);

css::beans::PropertyValue prop(const char *name, const css::uno::Any &value);
// The values of `names` of an object, asked in one call. An office that does
// not know one of them refuses them all: each it knows is then asked on its
// own, and the others are left void.
css::uno::Sequence<css::uno::Any> propertyValues(const Reference<css::beans::XMultiPropertySet> &object,
                                                 const css::uno::Sequence<rtl::OUString> &names);
css::uno::Sequence<css::beans::PropertyValue> props(std::initializer_list<css::beans::PropertyValue> list);

// Runs `f` within the session's time limit for a call, turning every UNO
// exception into an Error that begins with `what`. An office that has gone
// (or stopped answering and was ended) marks the session disconnected and
// gives OfficeGone.
void guarded(Session *s, const QString &what, const std::function<void()> &f);

// While one lives, the calls of this thread to the office of `s` are timed:
// past the session's limit, or with the office found stopped, the office is
// ended and its connection closed, so that the waiting call returns. Nested
// limits keep the outermost one.
class CallLimit {
public:
  explicit CallLimit(Session *s);
  ~CallLimit();
  CallLimit(const CallLimit &) = delete;
  CallLimit &operator=(const CallLimit &) = delete;

private:
  bool armed_ = false;
};
template <class T> T guardedValue(Session *s, const QString &what, const std::function<T()> &f) {
  T result{};
  guarded(s, what, [&] { result = f(); });
  return result;
}

// The pattern by which the office renames a bookmark whose name is taken:
// prefix + name + suffix + a number.
struct CopyNamePattern {
  bool known = false;
  rtl::OUString prefix, suffix;
};

struct Session : std::enable_shared_from_this<Session> {
  OfficeOptions options;
  QString pipe;
  Reference<css::connection::XConnection> connection;
  Reference<css::lang::XComponent> bridge;
  Reference<css::uno::XComponentContext> context;
  Reference<css::frame::XDesktop2> desktop;
  bool startedHere = false;
  qint64 pid = 0; // the office process when this program started it
  qint64 listenerPid = 0; // the process that answers on the pipe, when ours
  bool held = false;      // counted among the offices held here (pid set)
  QString officeFolder;   // the office's temporary folder, when known
  // Set by the time limit when it ended the office for not answering.
  std::shared_ptr<std::atomic<bool>> stoppedAnswering = std::make_shared<std::atomic<bool>>(false);
  // Set with it when the office was found stopped from outside, not kept by
  // a call past its limit.
  std::shared_ptr<std::atomic<bool>> foundStopped = std::make_shared<std::atomic<bool>>(false);
  bool connected = false;
  QString goneReason; // why the office is no longer reached, once it has gone
  bool crashed = false; // it went by a fault of its own (see OfficeGone)
  bool lost = false;    // its connection was lost and it was ended (see OfficeGone)
  CopyNamePattern copyPattern;
  Reference<css::uno::XInterface> typeDetection; // the office's file type detection, once asked for
  std::uint64_t calls = 0; // guarded calls begun, to tell one that directly follows another
  std::vector<rtl::OUString> pageStyleSettings; // the writable settings of a page style, once known
  std::vector<std::shared_ptr<Document>> documents; // every document handed out
  std::weak_ptr<Document> active;
  // Stories and tables of contents handed out, so that letting go of the
  // connection can drop their references too.
  std::vector<std::weak_ptr<StoryData>> stories;
  std::vector<std::weak_ptr<TocData>> tocs;

  void ensureConnected() const;
  // The office shows the user a window: it is the user's from now on, and
  // stays when the programs that used it have ended.
  void outliveThisProgram();
  // Marks the office gone and gives the error that says so. A lost
  // connection to an office of ours that is still running ends that office.
  OfficeGone gone(const QString &what, bool connectionLost = false);
  void markAllClosed();
  void releaseLayoutOf(const Reference<css::frame::XModel> &model);
  // Drops every reference into the office that a handle still holds. A new
  // connection to the same office would otherwise reach its objects through
  // the old, closed one (the runtime keeps one proxy per remote object).
  void dropReferences();
  // The handle of `model`, made on first sight.
  std::shared_ptr<Document> documentFor(const Reference<css::frame::XModel> &model);
  // The open text documents, newest first.
  std::vector<Reference<css::frame::XModel>> openModels();
  void applyVisibility(const Reference<css::frame::XModel> &model, bool visible);
  // Closes, unsaved, the hidden documents that programs which have ended
  // left in the office (a program killed in the middle of its work): no one
  // is to see them. Returns how many.
  int closeLeftovers();
  std::shared_ptr<Document> load(const QString &path, bool asTemplate, bool readOnly, const QString &what);
};

struct StoryData;
struct TocData;

struct DocumentData {
  std::weak_ptr<Session> sessionRef;
  Reference<css::frame::XModel> model;
  Reference<css::text::XTextDocument> textDoc;
  Reference<css::text::XTextCursor> cursor; // the selection
  // What is known of the selection without asking: set by the steps that
  // leave it so, forgotten by every other move.
  std::optional<bool> knownCollapsed, knownAtParagraphStart;
  void selectionMoved() { knownCollapsed.reset(); knownAtParagraphStart.reset(); }
  bool closed = false;
  QString savedAs;
  QString lastName; // the full name when last known, for messages
  // Page styles made by this layer: the style each was derived from, and the
  // odd-start pair made for a style.
  std::map<rtl::OUString, rtl::OUString> baseOf;
  std::map<rtl::OUString, rtl::OUString> oddStartOf;
  int styleSerial = 0;
  // Page styles this layer has a handle of, by name (each look-up by name
  // is a round trip); styles are not removed while the document is open.
  std::map<rtl::OUString, Reference<css::style::XStyle>> styleHandles;

  // Layout is held back while the document is edited (each edit would
  // otherwise wait for the office to lay out the pages again) and done at
  // once when something needs it: page numbers, the table of contents, a
  // save, showing the document.
  bool layoutHeld = false;
  void holdLayout();
  void releaseLayout();

  // Handles kept for the life of the document: every call to the office
  // takes a round trip, so what is asked for on every step is asked once.
  mutable Reference<css::text::XText> bodyText;
  mutable Reference<css::container::XNameAccess> marks;
  mutable Reference<css::container::XNameContainer> styles;
  mutable Reference<css::util::XSearchDescriptor> sectionSearch; // finds the paragraph that starts a section
  mutable Reference<css::util::XSearchDescriptor> emptyParagraphSearch; // finds the next empty paragraph
  mutable Reference<css::util::XSearchable> searchable;
  mutable Reference<css::container::XIndexAccess> drawPage; // every shape and frame anchored in the document
  mutable Reference<css::util::XReplaceDescriptor> literalSearches[2]; // exact case, any case
  // A second cursor of the main text for the steps that need one besides
  // the selection (it trades places with the selection's): a new cursor
  // costs a round trip for each of its interfaces the layer asks for.
  Reference<css::text::XTextCursor> spareCursor;
  // Whether the selection is in the main text.
  bool cursorInBody = true;
  // Places by name as last seen by this layer (a place whose handle no
  // longer works is looked up again); dropped by every edit that may remove
  // or remake places.
  std::map<rtl::OUString, Reference<css::text::XTextContent>> placeHandles;
  std::map<rtl::OUString, bool> singleSidedStyle;
  // The bookmark names as of the last insert: bookmarks come only with
  // inserted parts (a name that has gone since does no harm here).
  std::optional<std::set<rtl::OUString>> knownBookmarks;
  // The header and footer texts by kind, kept from one replacement to the
  // next until an edit may have changed the sections.
  using HeaderFooterTexts = std::vector<std::pair<StoryType, std::vector<Reference<css::text::XText>>>>;
  std::optional<HeaderFooterTexts> headersAndFooters;
  std::optional<HeaderFooterTexts> everyHeaderAndFooter; // of every page style, in use or not
  // The texts of the drawing shapes that hold text (shapes in groups
  // included, in the body and in headers and footers alike), which the
  // office's search does not reach; kept, like the headers and footers,
  // until an edit may have brought others.
  std::optional<std::vector<Reference<css::text::XText>>> shapeTexts;
  // The names of the text frames the document had when it was first seen
  // here (a template's own).
  std::set<rtl::OUString> ownFrames;
  // Forgets what is known of the headers, footers and shapes: an insert or
  // a new page style may have brought others.
  void partsChanged() {
    headersAndFooters.reset();
    everyHeaderAndFooter.reset();
    shapeTexts.reset();
  }
  // The whole text of each header, footer and note as the last replacement
  // left it, by the text's identity; good only for a replacement (or a
  // look) that directly follows that one (any other call may have changed a
  // text). A text whose identity is empty is read again.
  struct WatchedText {
    Reference<css::uno::XInterface> id;
    Reference<css::text::XText> text;
    StoryType type;
    QString now;
  };
  std::vector<WatchedText> replacedTexts;
  std::uint64_t replacedTextsAtCall = 0;
  // The comments (their fields and texts) and what each says, as the last
  // replacement left them; good, like replacedTexts, only for a replacement
  // that directly follows that one.
  struct Comment {
    Reference<css::beans::XPropertySet> field;
    Reference<css::text::XText> text;
    QString content;
  };
  std::vector<Comment> comments;
  std::uint64_t commentsAtCall = 0;

  Session *live() const; // the session, checked to be connected and the document open
  Reference<css::text::XText> body() const;
  Reference<css::container::XNameAccess> bookmarks() const;
  Reference<css::container::XNameContainer> pageStyles() const;
  // The page style of that name, through its kept handle (looked up once).
  Reference<css::style::XStyle> pageStyle(const rtl::OUString &name);
  QString describe() const; // the document's name, for messages
  void forget(); // drops every handle into the office
};

struct StoryData {
  std::weak_ptr<Session> sessionRef;
  Reference<css::frame::XModel> model;
  StoryType type = StoryType::MainText;
  std::vector<Reference<css::text::XText>> texts;
  // How many of `texts`, from the first, the office's search reaches (the
  // others are texts of drawing shapes).
  size_t searched = SIZE_MAX;
};

struct TocData {
  std::weak_ptr<Session> sessionRef;
  Reference<css::frame::XModel> model;
  Reference<css::uno::XInterface> index;
};

// Has the office write `model` in the format `filter` to `path` (the file at
// the end of its links): its bytes are handed to this program and written
// through files::Replacement, checked to be whole on the disk (no part
// unwritten, the structure of the format) before they take the earlier
// file's place, owner and mode. On any failure nothing is left behind and a
// file already at `path` is as it was. `storeCall` runs the office's call (within the call's limits).
// Throws Error with the cause, as the end of a sentence.
void writeDocumentFile(const Reference<css::frame::XModel> &model, const QString &path, const rtl::OUString &filter,
                       const std::function<void(const std::function<void()> &)> &storeCall);

// Connects to an office on `options.pipeName`, starting one when `mayStart`.
std::shared_ptr<Session> openSession(const OfficeOptions &options, bool mayStart);
// Closes every document, ends the office and, for a process this program
// started, waits for it and checks how it ended.
void quitSession(Session &s);
// Lets go of the connection; the office keeps running.
void releaseSession(Session &s);

} // namespace word::detail

namespace word::detail {

// Answers the questions the office asks while it reads a file (a password,
// a repair, options) with no, so that a hidden office never waits on one,
// and notes whether it asked for a password: the file is protected by one.
class Questions {
public:
  Questions();
  ~Questions();
  // The "InteractionHandler" of a media descriptor.
  css::uno::Any handler() const;
  bool askedForPassword() const;
  // Whether it asked anything at all (a repair, options, a password).
  bool askedAnything() const;
  // Whether it said that it could not read the file (a fault of the disk,
  // the folder for its temporary files, the memory, not of the file's bytes).
  bool couldNotRead() const;

private:
  struct Handler;
  Reference<css::uno::XInterface> handler_;
  Handler *impl_;
};

// Whether the office asks for a password to open `path`. Asked only of a
// part that went in with nothing: the office's insert reads a protected Word
// document as an empty one, asking nobody.
bool protectedByPassword(Session &s, const QString &path);


// ---- shared between the layer's files

// Whose the document in a frame is: this program's, another running
// program's, one that has ended, or nobody's (the user's: a document shown,
// or one opened by another program).
enum class Holder { This, Another, Ended, Nobody };
Holder holderOf(const Reference<css::frame::XFrame> &frame, qint64 *process = nullptr);
// Marks a document loaded here as this program's work, at once after its
// load: every document the layer loads hidden carries the mark (manuals,
// parts and copies it reads, the password probe), so that what a killed
// program left hidden is found and closed by the next attach.
void markAsOurs(const Reference<css::uno::XInterface> &document);
Reference<css::frame::XFrame> frameOf(const Reference<css::frame::XModel> &model);
bool frameShown(const Reference<css::frame::XFrame> &frame);
std::vector<Reference<css::frame::XFrame>> allFrames(const Reference<css::frame::XDesktop2> &desktop);

// When a process started, as the system counts it (field 22 of its stat),
// or empty when there is no such process: a process id used again by
// another process has another start time.
QByteArray processStartTime(qint64 pid);
// The office processes on this machine running on the profile whose URL is
// `url` (an office started without a profile of its own counts for the
// user's usual one).
std::set<qint64> officesOn(const QString &url);
// Every office process on this machine (soffice.bin), with its arguments.
struct OfficeProcess {
  qint64 pid = 0;
  QList<QByteArray> args;
  // The profile it was started with (its -env:UserInstallation= URL), or
  // empty when it runs on its user's usual one.
  QByteArray profileUrl() const;
};
std::vector<OfficeProcess> officeProcesses();

// Whether a process is stopped from outside: by a signal, a tracer, or a
// frozen control group (as the control group file system under `cgroupRoot`
// says).
bool processStopped(qint64 pid, const QString &cgroupRoot = QStringLiteral("/sys/fs/cgroup"));
// Whether the control groups named by `cgroupLines` (as /proc/PID/cgroup
// gives them) are frozen, as the control group file system under `root`
// (/sys/fs/cgroup) says.
bool frozenByControlGroups(const QByteArray &cgroupLines, const QString &root);
// Starts the watcher of the office whose process group is `group` (its
// first process started at `startTime`, as processStartTime gives it),
// working in `folder`, and holds its watch pipe: once no program of ours
// holds that pipe, the watcher ends the group (while it is still that
// office's) and removes the folder. Returns the watcher's process, or 0.
pid_t startWatch(pid_t group, const QByteArray &startTime, const QString &folder);
// Lets go of the watch pipe of the office working in `folder`.
void letGoOfWatch(const QString &folder);

// What a thing in the file system that is not a file is, as the end of a
// sentence about it; empty for a file (or nothing there).
QString notAFile(const QString &path);

// The session behind a handle, reconnected where it can be; throws Error when
// there is none.
Session *liveSession(const std::weak_ptr<Session> &ref);
// Forces the whole layout and returns the page count.
int layoutPages(const Reference<css::frame::XModel> &model);
// A search descriptor for literal find and replace, set up once per document
// and case rule.
Reference<css::util::XReplaceDescriptor> literalSearch(const DocumentData &doc, const QString &findText,
                                                       const QString &replacement, MatchCase matchCase);
// The whole text of a header, footer or other text, tables included:
// paragraphs and table cells separated by "\n".
QString wholeText(const Reference<css::text::XText> &text);
// Refuses an empty search text.
void checkFindText(const QString &findText);

// ---- part files, read before the office reads them

// Why a Word 2007 part's XML (or its package, damaged) would make the office
// ask its user whether to go on loading it; empty when nothing was found.
QString brokenXmlIn(const QString &path);
// How many sections a part has, told from its own bytes.
enum class PartSections {
  Word97, // a Word 97 (or Word 6/95) document: its insert keeps its sections
  Lost,   // more than one section, which its insert would drop
  One,    // one section, or a kind of file with no sections of its own
  OneOwnStyle, // one section whose first paragraph names a page style, which its insert brings
};
PartSections partSections(const QString &path);
// Whether a part is a compound file: a Word 97 (or Word 6/95) document, which
// the office's insert takes as it is.
bool compoundDocument(const QString &path);
// Whether a part is a flat OpenDocument file, which the office's insert does
// not read (it goes in as a Word 97 copy).
bool flatXmlDocument(const QString &path);
// Why the office could not read a part, as the end of a sentence.
// `couldNotRead` when the office said it could not read the file at all
// (rather than that its bytes are no document it knows).
struct NotReadable : Error {
  NotReadable(const QString &message, bool couldNotRead = false) : Error(message), couldNotRead(couldNotRead) {}
  bool couldNotRead;
};
// The office read the part but could not write its copy (a full disk).
struct NotWritten : Error {
  using Error::Error;
};
// Has the office of `s` make a Word 97 copy of the part at `path` as `copy`:
// the part is loaded hidden, read-only, with no macro run, marked as this
// program's work, every question it brings answered with no, with `filter`
// when one is given; written as Word 97; closed unsaved however that ends;
// and what was written is checked to begin as a compound file. The one way
// a Word 97 copy is made, by either office. Runs within guarded(). Throws
// NotReadable when the office cannot read the part, NotWritten when it
// could not write the copy; a lost connection goes through as it is.
void makeWord97Copy(Session &s, const QString &path, const QString &copy, const rtl::OUString &filter);
// The temporary folder of an office this program started (`pid`) when it has
// less room left than an office needs; empty when it has room or is unknown.
QString fullTemporaryFolder(const OfficeOptions &options, qint64 pid);
// Removes from the folder of part copies what no Build has used for 60 days:
// copies, their checks and kept refusals, and copies that a program which
// has ended left half-written there for more than a day.
void pruneUnusedCopies(const QString &folder);

// Of a Word 2007, RTF or OpenDocument part, told by its own bytes: how many
// sections it has (in OpenDocument a paragraph that starts again the page
// style its pages go on in starts none), and whether its first one has a
// first page of its own (0 and false when it cannot be told).
struct PartFirstPage {
  int sections = 0;
  bool ownFirstPage = false;
};
PartFirstPage partFirstPage(const QString &path);
// Frames in headers and footers that grow with their text and hold a page
// number are given a fixed width: their width as laid out and what the
// digits the last page's number has beyond one need.
// A Word 97 file keeps such a frame at the size it has on one page, cutting
// a longer number to its first digits. The document's own frames (a
// template's), and what the frames' paragraphs say, are left as they are.
void fitGrowingFieldFrames(DocumentData &d);
// A Word 97 copy of a part of another kind, made by an office of its own
// (see PartCopies.cpp): `path` the copy, or `refused` the reason, as the end
// of a sentence, why the part cannot go in; both empty when no copy can be
// made (no such office): the part then goes in as it is. `what` begins the
// sentences said about the part.
struct PartCopy {
  QString path;
  QString refused;
};
// The profile folder of the part converter serving the office on `profile`.
QString partConverterProfile(const QString &profile);
// Whether `profile` is a folder this user's offices of ours run on: each
// start marks it so.
bool isOurOfficeProfile(const QString &profile);
PartCopy word97CopyOf(const Session &compiling, const QString &path, const QString &what);
// Refuses a part the office would not insert as the document it is; returns
// the import filter to insert it with, empty for the office's own choice.
rtl::OUString checkInsertable(Session &s, const QFileInfo &fi, const QString &what);

} // namespace word::detail

// The layer's own files name UNO's types and helpers short.
using namespace css;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
