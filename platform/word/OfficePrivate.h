#pragma once
// Shared by the files that reach and run the offices (Office.cpp,
// OfficeProcesses.cpp, OfficeFolders.cpp). Not for the rest of the layer.
#include "platform/word/WordPrivate.h"

#include <QString>
#include <map>
#include <sys/types.h>

namespace word::detail {

// ---- processes (OfficeProcesses.cpp)

// Whether the process `pid` has ended (or waits, ended, to be collected).
bool processGone(qint64 pid);
// Whether a process of the process group `group` is stopped from outside.
bool groupStopped(pid_t group);
// Has the time limit under way watch a connection made while it runs
// (attaching), and the office process `listener` that took it.
void watchConnection(const Reference<css::connection::XConnection> &c, pid_t listener);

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
