#pragma once
// Shared by the files that reach and run the offices (Office.cpp and the
// Office*.cpp beside it). Not for the rest of the layer.
#include "platform/files/Process.h"
#include "platform/word/WordPrivate.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <map>
#include <set>
#include <sys/types.h>
#include <unistd.h>

namespace word {

// A user's entry in the user database: whether there is one, and its name
// (the id itself when there is none) and home folder.
struct UserEntry {
  bool listed = false;
  QString name, home;
};
UserEntry userEntry(uid_t uid);

} // namespace word

namespace word::detail {

// ---- the offices' state (Office.cpp)

// What this program knows of the offices, every registry in one place, so
// that when an office and its folder are gone can be read in one place.
// Each file reaches its own through the accessors below.
struct OfficesState {
  std::map<QString, pid_t> started;           // offices started here, by pipe
  std::map<pid_t, int> held;                  // of those, the ones connections of this program hold, and how many
  std::map<QString, std::set<qint64>> ending; // offices ended here, by profile URL, perhaps still on their way out
  std::map<pid_t, QString> folders;           // the temporary folder of each office started here, by process
  std::map<QString, int> heldWatches;         // this program's writing end of each office's watch pipe, by folder
  std::set<QString> keptWatches;              // the folders whose watchers were told to keep the office for the user
};
OfficesState &officesState();

// ---- processes (OfficeProcesses.cpp)

// Whether the process `pid` has ended (or waits, ended, to be collected).
bool processGone(qint64 pid);
// Waits up to `ms` for the process `pid` to end; whether it has.
bool waitGone(qint64 pid, int ms);
// Whether a process of the process group `group` is stopped from outside.
bool groupStopped(pid_t group);
// Has the time limit under way watch a connection made while it runs
// (attaching), and the office process `listener` that took it.
void watchConnection(const Reference<css::connection::XConnection> &c, pid_t listener);

// ---- reaching an office on our pipe (OfficePipe.cpp)

// The socket file behind a pipe name, where the office's runtime makes it
// (and where this program's runtime looks when it connects).
QString pipePath(const QString &pipe);

struct Connection {
  Reference<connection::XConnection> connection;
  Reference<lang::XComponent> bridge;
  Reference<uno::XComponentContext> context;
  Reference<frame::XDesktop2> desktop;
};

struct Listener {
  enum Kind {
    Nobody,  // nothing listens there (no file, or a stale one of ours)
    Ours,    // a socket of our own user, listened on by a process of ours
    Foreign, // another user's file or listener: never connected to
  } kind = Nobody;
  pid_t pid = 0; // the listening process, when ours
};

enum class Reached {
  Yes,
  NotListening,
  NoAnswer, // it did not answer within the limit, and was ended
  FoundStopped, // it was found stopped from outside, and was ended
  Dropped,  // it took the connection and dropped it at once
};

// The folder of the office's program and its UNO runtime.
QString programDir(const OfficeOptions &options);
// Looks at a pipe without talking to it: who made its file and who listens.
Listener probe(const QString &pipe);
// Whether `pid` runs the office program (or the starter that runs it).
bool isOffice(pid_t pid);
// The process group of an office listener, when the whole group is the
// office's (it was started in a session of its own).
pid_t officeGroup(pid_t listener);
// The pipe name kept in a profile for an office that could not use the
// usual name, and the file that keeps it.
QString rememberedPipeFile(const QString &profile);
QString rememberedPipe(const QString &profile);
// One attempt to reach the office on `pipe`, within the connect limit.
Reached tryConnect(const OfficeOptions &options, const QString &pipe, Connection &out, pid_t listener = 0);

// Counts the connections an office of ours took and dropped at once, one
// after the other. An office that is starting either does not take a
// connection yet or holds it until it can answer, and one that is ending
// goes within moments; either is at work meanwhile, however slowly a busy
// machine lets it. An office that still drops them after a few tries over
// three seconds in which it did nothing else, and does not end within a few
// seconds more, does so for good and is not waited for; one at work is
// waited for up to the call limit.
class Drops {
public:
  // How long an office found dropping connections is given to end.
  static constexpr int kEndingGraceMs = 10000;
  explicit Drops(int limitMs) : limitMs_(limitMs) {}
  // Notes how an attempt went; true once the office has dropped enough
  // connections in a row to be said to drop them all.
  bool note(Reached reached, pid_t listener) {
    if (reached != Reached::Dropped || listener != listener_) {
      count_ = reached == Reached::Dropped ? 1 : 0;
      listener_ = listener;
      cpuMark_ = cpuOf(listener);
      since_.start();
      idleSince_.start();
      return false;
    }
    // Taking and dropping a connection costs an office next to nothing: a
    // tenth of a second of work since the count began is an office starting
    // or ending, not one that is stuck, and the count begins again.
    const long ticks = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
    if (const quint64 cpu = cpuOf(listener); cpu - cpuMark_ > quint64(ticks / 10)) {
      cpuMark_ = cpu;
      count_ = 0;
      idleSince_.start();
    }
    if ((++count_ < 5 || idleSince_.elapsed() < 3000) && since_.elapsed() < limitMs_)
      return false;
    // One that is being ended (by its watcher, say, once the last program
    // using it has gone) is idle too: it goes within a few seconds, and the
    // office is then started afresh.
    if (waitGone(listener, kEndingGraceMs)) {
      listener_ = -1;
      return false;
    }
    return true;
  }
  Error error(const QString &pipe) const {
    return Error(QStringLiteral("The office on the pipe %1 (process %2) takes each connection and drops it at once, "
                                "so it cannot be used: end that office (or wait until it has ended) and try again")
                     .arg(pipe)
                     .arg(listener_));
  }

private:
  static quint64 cpuOf(pid_t pid) {
    const auto stat = files::processStat(pid);
    return stat ? stat->cpu : 0;
  }
  int limitMs_;
  int count_ = 0;
  pid_t listener_ = -1;
  quint64 cpuMark_ = 0;
  QElapsedTimer since_, idleSince_;
};

// ---- starting office processes and collecting them (OfficeSpawn.cpp)

// Offices started by this program, by pipe.
std::map<QString, pid_t> &startedOffices();
// Offices started here that a connection of this program holds, by process.
std::map<pid_t, int> &heldOffices();
// The office processes, by profile URL, that this program has ended and
// that may still be on their way out.
std::map<QString, std::set<qint64>> &endingOffices();
// Collects the offices started here that have ended (with `evenHeld`
// false, not those a connection of this program holds); true when one that
// was looked at still runs.
bool reapEnded(bool evenHeld = true);
// Collects, while the program runs on, an office let go of once it ends.
void reapReleasedLater();
bool haveDisplay();
// Starts the office program in a session of its own; with an empty `pipe`
// it listens nowhere.
pid_t spawnProgram(const OfficeOptions &options, const QString &profile, const QString &pipe,
                   bool terminateAfterInit, const QString &tempFolder);
// Starts an office on `pipe`, with its temporary folder and its watcher.
pid_t spawnOffice(const OfficeOptions &options, const QString &pipe);
// Waits up to `timeoutMs` for `pid` to exit; its wait status, or -1.
int waitExit(pid_t pid, int timeoutMs);
// Asks the group `pid` to end, and kills it when it does not.
void stopProcess(pid_t pid);
// Ends an office found stopped from outside while it started, and throws
// OfficeGone that says so.
[[noreturn]] void endStoppedStart(pid_t pid);
// How long something has been found stopped, look after look: 0 until it is,
// and again once it is no longer.
class StoppedFor {
public:
  qint64 note(bool stoppedNow) {
    if (!stoppedNow) {
      since_.invalidate();
      return 0;
    }
    if (!since_.isValid())
      since_.start();
    return std::max<qint64>(since_.elapsed(), 1);
  }

private:
  QElapsedTimer since_;
};

// ---- the office's profile (OfficeProfile.cpp)

// Makes a new profile by a first run of its own, and sets what a hidden
// office of ours needs there.
void prepareProfile(const OfficeOptions &options, const QString &profile);
// Why the office could not use its profile folder, or empty.
QString profileProblem(const QString &profile);

// ---- each office's temporary folder and its watcher (OfficeFolders.cpp)

// The folder in which an office's own temporary folder is made: the first
// of TMPDIR, /tmp, /var/tmp and a folder beside the profile that this
// program may write and that has room. Throws, naming each and what is
// wrong with it, when none can be used.
QString temporaryFolder(const OfficeOptions &options, const QString &profile);
// Makes a new office's temporary folder, owned for now by this program.
QString makeOfficeFolder(const OfficeOptions &options, const QString &profile);
// Names `pid` (and when it started) as the process that owns `folder`.
void writeOwner(const QString &folder, qint64 pid);
// The temporary folder of each office started here, by process.
std::map<pid_t, QString> &officeFolders();
// The temporary folder of the office process `pid` (its TMPDIR), when it is
// one of our offices' folders.
QString officeFolderOf(qint64 pid);
// Removes the folder of the office `pid` started here, telling its watcher
// that the office has ended.
void removeOfficeFolder(pid_t pid);
// Removes the temporary folders of our offices that have gone.
void sweepOfficeFolders(const QString &profile);

// The watch pipe of the office working in `folder`.
QString watchPipeOf(const QString &folder);
// Holds that pipe for the rest of this program's life.
void holdWatch(const QString &folder);
// Tells the watcher "keep", "ended", or (empty) lets go of the pipe.
void tellWatch(const QString &folder, const char *word);
// Whether this program told the watcher of that office to keep it for the
// user.
bool keptForTheUser(const QString &folder);
// The processes other than this one that hold the pipe `fifo` open for
// writing, and whether any process reads it.
struct FifoHolders {
  bool read = false;
  bool writtenByOthers = false;
};
FifoHolders holdersOf(const QString &fifo);

} // namespace word::detail
