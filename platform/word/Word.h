#pragma once
// The word-processor layer: the small automation model the manual compiler
// drives, running on a LibreOffice office process reached through UNO.
//
// The model, top down:
//   Application     one connection to an office: visibility, the open
//                   documents, the active document, the version, quit.
//   Documents       the open text documents: add from a template, open, count,
//                   item (1 = the newest).
//   Document        one document: full name, close without saving, save as,
//                   its selection, places (bookmarks), stories with literal
//                   find and replace, tables of contents, page count.
//   Selection       the insertion point of one document: insert a file,
//                   collapse, go to a place or to the first section, section
//                   breaks, vertical alignment of the section, insert text.
//   Story           one kind of text (main text, text frames, footnotes,
//                   headers and footers of each kind).
//   TableOfContents one table of contents: update, text.
//
// Every operation either does what it says or throws word::Error with a
// sentence that names what failed (and the file, where there is one); checks
// that can be made before the office is asked (a missing file, a missing
// folder, an empty search text) are made first, so such a call changes
// nothing.
//
// The office. Application::attachOrStart() first attaches to an office that
// listens on our own named pipe (OfficeOptions::pipeName, by default one per
// user id), and only to one run by our own user: a pipe that another user
// made is never connected to. Only when none of ours listens does it start
// one: the `soffice` program with its own user profile folder
// (OfficeOptions::profileDir, by default under the user's cache folder),
// listening on that pipe, with --invisible where a display exists (DISPLAY or
// WAYLAND_DISPLAY set) and --headless where none does, and --norestore
// --nologo --nodefault. A new profile is made by a first run of its own that
// ends once the profile is ready, so the office that listens is the one that
// stays. startedHere() tells which of the two happened. An office the user
// runs for other work listens on no such pipe and uses another profile, so
// it is never attached to. (An invisible office that cannot start on the
// display named is started headless instead.) An office of ours that does
// not answer at once (busy, or still starting on our profile) is waited for
// within the call limit: no second office is started beside it.
//
// Each office started here gets a temporary folder of its own (TMPDIR=) in
// the first of TMPDIR, /tmp, /var/tmp and a folder beside its profile that
// can be written and has room; a start with none says what is wrong with
// each. The folder goes when the office ends: when this program sees it end,
// else (killed, or ended after this program) at the next start. Destroying the Application
// lets go of the office and leaves it running (a later attachOrStart()
// attaches to it again); quit() closes every document without saving and
// ends the office, waiting for a process started by this program to exit.
//
// Each document this program opens in the office is marked as its work
// while it runs, in the office and not in the document. Attaching closes,
// unsaved, the hidden documents that a program which has since ended left
// there (one killed in the middle of a manual), so that no one ever sees
// them; a document shown is the user's and is never closed so.
//
// Every wait on the office has a limit (OfficeOptions::callTimeoutMs): an
// office that does not answer in time, or is found stopped, is ended and the
// call throws OfficeGone, as does every call once the office has gone on its
// own. An office of ours whose connection is lost while it keeps running is
// ended too (OfficeGone::connectionLost), so that no hidden office is left
// holding a half-done document. Once an Application is gone or has quit, the
// handles it gave out (documents, stories, tables of contents) throw on
// every call.
//
// Places. A place is a bookmark. A part document inserted with
// Selection::insertFile() brings its own places ("End", "Cover1", "Cover2",
// "Summary", "Conclusion", "TOC", or any other); a place inserted with a part
// takes over its name: the bookmark of that name that was there before is
// removed, so "End" always means the end of the part inserted last. (The
// office itself would keep the old bookmark and give the new one a changed
// name; insertFile() undoes that.)
//
// Sections. A section is a run of paragraphs that share one page style;
// a section starts at a paragraph that names its page style. A section break
// (Selection::insertBreak) starts a new paragraph on a new page:
//  - SectionNextPage: the new section keeps the page style of the section it
//    is split from, so it looks the same and has the same headers and footers;
//  - SectionOddPage: the new section uses a pair of copies of that page style,
//    one for right-hand (odd) pages that follows into one for left-hand (even)
//    pages and back, so its first page is always an odd page (the office adds
//    a blank page where needed) and its pages alternate as usual; saved as a
//    Word document this is a section break that starts on an odd page.
// A point place where a break goes in (the "End" of the part before it) stays
// in front of the break, in the section the break closes.
// A part inserted with Selection::insertFile() goes in as a word processor
// inserts a document: each of its sections but the last keeps its own page
// setup (size, orientation, margins, headers and footers of every kind), and
// its last one (for a part of one section, the whole part) takes the page
// style of the place it goes into, so that what follows the part, and a break
// placed behind it, goes on with the document's own. This holds for Word 97,
// Word 2007, RTF and OpenDocument parts alike: a part that is no Word 97
// document goes in as a Word 97 copy of it, as only that insert keeps its
// sections, notes behind their own words and tracked changes. The copy is
// made by a second office of ours, always headless, on its own pipe (the
// compiling office's with "-parts" behind it) and its own profile (in
// "part-converter" inside the compiling office's profile folder), so that no
// question of it ever reaches the screen and its crash costs that copy alone
// (it is tried once more with a new one; a part that makes it close by
// itself each time is refused, said so). Copies are kept in "part-copies"
// inside the profile folder, one per version of a file, each checked before
// it is used, so a part is copied once, not at every Build;
// endPartConverter() ends that office.
// Selection::setVerticalAlignment() gives the section at the selection its own
// copy of its page style (or pair, or first-page chain) with the alignment
// set, so that only that section's pages change; saved as a Word document it
// is that section's vertical alignment. Sections that start with a table
// rather than a paragraph are not recognised as sections of their own.
// Sections after the first can only begin in the main text.
//
// Find and replace is literal: no pattern characters, no wildcards, no
// special codes in the search text or in the replacement (". * ? \ & ^ $"
// are plain characters); by default the letter case must match too. It
// reaches every story, headers and footers of sections not yet on any page
// included, and replaces each occurrence once (a replacement that holds the
// search text is not searched again).
//
// Page layout is held back while a document made or opened here is edited
// and done when something needs it (page numbers, page count, a table of
// contents update, a replacement, a save, showing the document), so that a
// long run of inserts does not wait for the pages to be laid out after each
// one.
//
// Documents are opened and templates and parts read with macros never
// executed, and kept hidden until Document::setVisible() shows one.
//
// Threading: one thread; every call waits for the office's answer.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace word {

// A failed operation. what() is the UTF-8 form of message().
class Error : public std::runtime_error {
public:
  explicit Error(const QString &message);
  QString message() const { return message_; }

private:
  QString message_;
};

// Why an office went, each cause once, with what it costs the work it was
// on (a topic going in, a SmartField replaced, a part being copied). The
// one table the compile and the part converter both go by.
enum class OfficeGoneCause {
  StoppedAnswering, // a call went past its limit, and the office was ended
  FoundStopped,     // found stopped from outside (a signal, a debugger, a frozen control group), and ended
  Crashed,          // it ended by a fault of its own
  ConnectionLost,   // its connection was lost while it ran on, and it was ended
  Closed,           // it closed, or was ended from outside
};
struct OfficeGoneCost {
  OfficeGoneCause cause;
  const char *reason;  // why the office is no longer reached, as the end of a sentence
  const char *whileOn; // said of the work it went on; %1 the step ("inserting", "reading")
  bool blamesTheWork;  // the work it was on is to blame for it
  bool triedAgain;     // that work is tried once more before it is blamed
};
const OfficeGoneCost &goneCost(OfficeGoneCause cause);
// The cause, from what an OfficeGone (or the compile's copy of it) says.
OfficeGoneCause goneCause(bool stoppedAnswering, bool crashed, bool connectionLost, bool stoppedFromOutside);

// The office has gone: it ended or crashed, or it stopped answering and was
// ended. Every later call on the same Application fails the same way.
class OfficeGone : public Error {
public:
  OfficeGone(const QString &message, bool stoppedAnswering, bool crashed = false, bool connectionLost = false,
             bool stoppedFromOutside = false)
      : Error(message), stoppedAnswering_(stoppedAnswering), crashed_(crashed), connectionLost_(connectionLost),
        stoppedFromOutside_(stoppedFromOutside) {}
  // True when a call to the office went past its time limit and the office
  // was ended for it.
  bool stoppedAnswering() const { return stoppedAnswering_; }
  // True when the office was found stopped from outside (by a signal, a
  // debugger, a frozen control group) and was ended for it: no call of its
  // own kept it, so no call is to blame.
  bool stoppedFromOutside() const { return stoppedFromOutside_; }
  // True when an office this program started ended by a fault of its own (an
  // abort or a memory fault), not closed, stopped or killed from outside.
  bool crashed() const { return crashed_; }
  // True when the connection to an office of ours was lost while the office
  // itself kept running: it was ended then, with what it held.
  bool connectionLost() const { return connectionLost_; }
  OfficeGoneCause cause() const { return goneCause(stoppedAnswering_, crashed_, connectionLost_, stoppedFromOutside_); }

private:
  bool stoppedAnswering_;
  bool crashed_;
  bool connectionLost_;
  bool stoppedFromOutside_;
};

// Where the office listens and how a new one is started.
struct OfficeOptions {
  enum class Display {
    Automatic, // --invisible with a display, --headless without one
    Headless,  // always --headless
    Invisible, // always --invisible
  };
  QString pipeName;   // empty: defaultPipeName()
  QString profileDir; // empty: defaultProfileDir()
  QString program;    // the soffice program; empty: the installed office's
  Display display = Display::Automatic;
  int startTimeoutMs = 120000; // how long a starting office may take to listen
  int quitTimeoutMs = 60000;   // how long an ending office may take to exit
  // How long one call may wait for the office's answer (attaching included).
  // An office of ours that does not answer in that time, or that is found
  // stopped for stoppedLimitMs, is ended and the call throws OfficeGone
  // (stoppedAnswering() for the first, stoppedFromOutside() for the second).
  int callTimeoutMs = 120000;
  int stoppedLimitMs = 3000;
  // The room left in a folder, in bytes, as a start asks it of the folder
  // for the office's temporary files; empty: the file system's answer. (A
  // test puts a full disk in its place.)
  std::function<qint64(const QString &folder)> freeSpace;

  // "tovu-office-<user id>": the pipe of this user's compiling office. When
  // that name is taken by another user, the office listens on a name of its
  // own made at random instead, kept in the profile folder.
  static QString defaultPipeName();
  // <user cache folder>/tovu/office-profile: the cache folder is
  // XDG_CACHE_HOME, else .cache in the home folder.
  static QString defaultProfileDir();
  // The profile folder this office uses: profileDir, else the default.
  QString profileFolder() const;
  // HOME, else the home folder the user database gives; throws Error when
  // there is neither.
  static QString homeFolder();
  // The soffice program that would be started, or empty when there is none.
  static QString findProgram(const QString &program = QString());
};

// How Selection::collapse() collapses, numbered as the engine passes them.
enum class CollapseDirection { End = 0, Start = 1 };

// Section breaks, numbered as the engine passes them.
enum class BreakType { SectionNextPage = 2, SectionOddPage = 5 };

// Vertical alignment of a section's pages, numbered as the engine passes
// them.
enum class VerticalAlignment { Top = 0, Center = 1, Justify = 2, Bottom = 3 };

// Kinds of story, numbered as the engine knows them; 6 to 11 are headers and
// footers.
enum class StoryType {
  MainText = 1,
  Footnotes = 2,
  Endnotes = 3,
  Comments = 4,
  TextFrame = 5, // text frames and drawing shapes with text
  EvenPagesHeader = 6,
  PrimaryHeader = 7,
  EvenPagesFooter = 8,
  PrimaryFooter = 9,
  FirstPageHeader = 10,
  FirstPageFooter = 11,
};

// Letter case in find and replace.
enum class MatchCase { Exact, Ignore };

class Application;
class Document;
class Documents;
class Selection;
class Story;
class TableOfContents;

namespace detail {
struct Session;
struct DocumentData;
struct StoryData;
struct TocData;
} // namespace detail

// The open text documents of the office.
class Documents {
public:
  // A new untitled document made from a template (.dot, .dotx, .ott, or any
  // document used as one); an empty path makes a blank document. The new
  // document becomes the active one, its selection at the start of its text.
  std::shared_ptr<Document> add(const QString &templatePath = QString());
  // An existing document, opened for editing (or read-only); it becomes the
  // active one.
  std::shared_ptr<Document> open(const QString &path, bool readOnly = false);
  // The number of open text documents.
  int count() const;
  // Document `index`, 1 to count(): 1 is the newest, count() the oldest.
  std::shared_ptr<Document> item(int index) const;
  // Every open text document, newest first.
  std::vector<std::shared_ptr<Document>> all() const;

private:
  friend class Application;
  explicit Documents(std::shared_ptr<detail::Session> s) : s_(std::move(s)) {}
  std::shared_ptr<detail::Session> s_;
};

class Application {
public:
  // Attaches to the office on our pipe, or starts one there.
  static std::unique_ptr<Application> attachOrStart(const OfficeOptions &options = OfficeOptions());
  // Attaches to the office on our pipe; throws when none listens there.
  static std::unique_ptr<Application> attach(const OfficeOptions &options = OfficeOptions());

  // Lets go of the office, which keeps running.
  ~Application();
  Application(const Application &) = delete;
  Application &operator=(const Application &) = delete;

  // True when this call started the office, false when it attached to one.
  bool startedHere() const;
  Documents &documents();
  // The document last added, opened or activated through this Application
  // while it is open, else the newest open document; null when none is open.
  std::shared_ptr<Document> activeDocument() const;
  // Makes `document` the active one.
  void activate(const std::shared_ptr<Document> &document);
  // The office's version, as "7.4".
  QString version() const;
  // The pipe this office listens on.
  QString pipeName() const;
  // The office's process id when this program started it, else 0.
  qint64 processId() const;
  // False once the office has gone away or quit() has run.
  bool isConnected() const;
  // True when the office holds no document and no window at all, of this
  // program or any other.
  bool isIdle() const;
  // Why a document cannot be saved as `path` because another program holds
  // that name, as the end of a sentence about it: another running program
  // of ours has its work of that name open in this office ("the file is
  // locked, open in another Tovu of yours (process N) that is still working
  // on it"), or the office's lock file beside it is held (naming who holds
  // it and what the user can do). Empty when nothing holds it. Asked before
  // the work that ends in that save; the save asks again.
  QString heldBy(const QString &path) const;
  // Closes every open document without saving and ends the office. When this
  // program started the office, waits until the process has exited and
  // throws when it did not exit cleanly (a non-zero status, a crash, or it had
  // to be stopped).
  void quit();

private:
  explicit Application(std::shared_ptr<detail::Session> s);
  std::shared_ptr<detail::Session> s_;
  Documents documents_;
};

class Document {
public:
  ~Document();
  // The path it was opened from or last saved as; for a new unsaved document
  // its title ("Untitled 1").
  QString fullName() const;
  // The file name part of fullName().
  QString name() const;
  bool isOpen() const;
  Selection &selection();
  // Closes without saving. Closing a closed document does nothing.
  void close();
  // Shows or hides this document's window alone. A document shown is the
  // user's: it is no longer this program's work, until it is hidden again.
  void setVisible(bool visible);
  bool isVisible() const;
  // True when another program that still runs made or opened this document
  // in the office and has not shown it: its work, not to be touched.
  bool heldByAnotherProgram() const;
  // True when it has changes that are not saved.
  bool isModified() const;
  // Writes the document to `path`: the office hands the document over, it is
  // written under a new name in the same folder, checked to be whole on the
  // disk (every part written, the structure of its format) and only then
  // put in place of an existing file, which keeps its permissions; on any
  // failure (a full disk included) nothing is left behind and the existing
  // file is as it was. The document then bears the file's name (the office
  // shows it, fullName() is `path`) and counts as saved; a save from the
  // office's own window asks where to. The format is
  // `format`, or for ByExtension follows the extension: .doc (Word 97-2003),
  // .dot, .docx, .dotx, .rtf, .odt, .ott, .fodt; any other name is written
  // as a Word 97-2003 document. Refused, with nothing written, when the
  // folder is missing or cannot be written, or the file is read-only or
  // locked by another program (another running program's document of that
  // name open hidden in the office included). fullName() is `path`
  // afterwards.
  enum class Format { ByExtension, Word97 };
  void saveAs(const QString &path, Format format = Format::ByExtension);

  // Places.
  QStringList bookmarkNames() const;
  bool hasBookmark(const QString &name) const;
  // The text a place spans (empty for a place that is a point).
  QString bookmarkText(const QString &name) const;

  // The main text, paragraphs separated by "\n".
  QString text() const;
  // The stories that exist in the document, main text first.
  std::vector<Story> stories() const;
  // Literal replace of every occurrence in every story: main text, tables,
  // text frames, drawing shapes with text (those in groups too), footnotes,
  // endnotes, comments, and the headers and footers of every section (of the
  // page styles in use and those they follow into), frames and shapes in
  // them included. Returns the number of replacements.
  int replaceAll(const QString &findText, const QString &replacement,
                 MatchCase matchCase = MatchCase::Exact);
  // The kinds of story that hold `findText`, each once, in no set order;
  // empty when none does. Right after replaceAll it reads again only what
  // that one changed.
  std::vector<StoryType> storiesHolding(const QString &findText, MatchCase matchCase = MatchCase::Exact);

  // Tables of contents in document order.
  int tablesOfContentsCount() const;
  // Table of contents `index`, 1 to tablesOfContentsCount().
  TableOfContents tableOfContents(int index = 1) const;
  // The number of pages once laid out.
  int pageCount() const;
  // What each page shows once laid out, first page first: the name of its
  // page style, its size (in 1/100 mm) and the texts of its header and footer
  // (the first-page ones on the first page of a run of its style, the
  // left-page ones on an even-numbered page, where the style has them apart;
  // empty where it has none).
  struct Page {
    QString style;
    int width = 0, height = 0;
    QString header, footer;
  };
  std::vector<Page> pages() const;

private:
  friend class Documents;
  friend class Application;
  friend struct detail::Session;
  friend class Selection;
  explicit Document(std::unique_ptr<detail::DocumentData> d);
  std::unique_ptr<detail::DocumentData> d_;
  std::unique_ptr<Selection> selection_;
};

class Selection {
public:
  ~Selection();
  // Inserts the contents of a document file (.doc, .docx, .rtf, .odt, flat
  // ODF, text) at the start of the selection; afterwards the selection
  // spans the inserted contents. Places in the inserted part take over their
  // names (see the top of this file). Inserted at the start of a paragraph,
  // the part's first paragraph takes that paragraph's place (and page
  // style), with no empty paragraph left in front of it; the part's sections
  // keep their page setup as the top of this file says. Returns the names
  // of the places the part brought (a place of the same name that was there
  // before and that the part did not bring is not among them). Throws when
  // the file is missing, unreadable or empty, when it is protected by a
  // password, when nothing could be inserted from it, and, with nothing
  // inserted, when it is damaged: of no kind the office knows, or one it
  // would take only as plain text while its name says a document (or it
  // holds bytes no text does), or when the office that copies it closed or
  // stopped answering while reading it.
  QStringList insertFile(const QString &path);
  // Collapses the selection to its end or its start.
  void collapse(CollapseDirection direction = CollapseDirection::End);
  // Selects the place `name` (the text it spans, or the point it marks).
  // Throws when there is no such place; the selection stays where it was.
  void goTo(const QString &bookmark);
  // Moves to the start of the first section (the start of the main text).
  void goToFirstSection();
  // Inserts a section break behind the selection (nothing is replaced) and
  // leaves the selection collapsed at the start of the new section.
  void insertBreak(BreakType type);
  // Sets the vertical alignment of the pages of the section where the
  // selection starts.
  void setVerticalAlignment(VerticalAlignment alignment);
  // Adds `text` behind the selection and extends the selection over it.
  // Line ends ("\r\n", "\r" or "\n") start new paragraphs.
  void insertAfter(const QString &text);
  // The selected text, paragraphs separated by "\n".
  QString text() const;
  bool isCollapsed() const;
  // The page on which the selection starts, once laid out.
  int pageNumber() const;

private:
  friend class Document;
  explicit Selection(detail::DocumentData *d) : d_(d) {}
  detail::DocumentData *d_;
};

class Story {
public:
  Story();
  ~Story();
  Story(const Story &);
  Story &operator=(const Story &);
  StoryType type() const;
  // The story's text; where a story has several parts (every header of one
  // kind, every footnote) their texts joined by "\n". Outside the main text
  // the cells of tables are part of it, each as a paragraph.
  QString text() const;
  // Literal replace of every occurrence in this story. Returns the number of
  // replacements.
  int replaceAll(const QString &findText, const QString &replacement,
                 MatchCase matchCase = MatchCase::Exact);

private:
  friend class Document;
  std::shared_ptr<detail::StoryData> d_;
};

class TableOfContents {
public:
  TableOfContents();
  ~TableOfContents();
  TableOfContents(const TableOfContents &);
  TableOfContents &operator=(const TableOfContents &);
  // Rebuilds the entries from the document's headings and fills in their
  // page numbers from the finished page layout.
  void update();
  // The table as shown: title and entries, lines separated by "\n", an
  // entry's text and page number separated by a tab.
  QString text() const;

private:
  friend class Document;
  std::shared_ptr<detail::TocData> d_;
};

// Conditions of a save that a test cannot make at will (a full disk, another
// program writing meanwhile), for every later save until set again.
struct SaveFaults {
  // A write that would take the new file past this many bytes fails with
  // `error` (ENOSPC: the disk is full); -1: none fails.
  qint64 failPastBytes = -1;
  int error = 0;
  // Run once the office has handed over the whole document, before the new
  // file (the path given) is checked and put in place.
  std::function<void(const QString &newFile)> beforeReplacing;
};
void setSaveFaults(const SaveFaults &faults);

// Conditions of a part's copy that a test cannot make at will, for every
// later copy until set again.
struct CopyFaults {
  // Run while a copy is being made, given the process of the office that
  // makes it (as something outside, or memory running out, would end it).
  std::function<void(qint64 officePid)> whileCopying;
  // The memory the machine has left, in bytes, in place of the system's
  // answer.
  std::function<qint64()> memoryLeft;
};
void setCopyFaults(const CopyFaults &faults);
// What the inserts since the last call have to tell the Build about the
// Word 97 copies of parts beyond each part's own refusal (copies that went
// unmade or could not be kept, and why), each once; the list is emptied.
QStringList takeCopyNotes();

// Ends the office that makes Word 97 copies of parts for Selection::insertFile,
// when one runs; the next insert that needs a copy starts it again.
void endPartConverter();

// The name endings (lower case, without the dot) of the word-processor
// documents that Selection::insertFile takes as parts of their kind: a file
// named so is such a document, or is damaged.
const QStringList &documentNameEndings();

// Why `path` cannot be read as a document, as the end of a sentence about it
// ("does not exist", "is a named pipe (FIFO), not a file", ...), or empty
// when it is a file this program may read. Asked before the office is: a
// named pipe or a device would hold the office's read for ever.
QString unreadableReason(const QString &path);

// The lock file the office writes beside a file it opens: ".~lock.<name>#".
inline constexpr char kOfficeLockPrefix[] = ".~lock.";
inline constexpr char kOfficeLockSuffix[] = "#";
QString officeLockFile(const QString &path);
// The longest file name, in bytes, the office can open: its lock file's
// name must fit in the 255 bytes a name may have.
inline constexpr int kLongestOfficeFileName =
    255 - int(sizeof kOfficeLockPrefix - 1) - int(sizeof kOfficeLockSuffix - 1);

// A text as a message quotes it: in double quotes, with line ends, tabs and
// other control characters named outside the quotes, so that the message
// stays one readable line. A line end alone reads `a paragraph break`, two
// lines `"Topic 1", a paragraph break, "Topic 2"`, nothing `an empty text`.
QString quoted(const QString &text);

} // namespace word
