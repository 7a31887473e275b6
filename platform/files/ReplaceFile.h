#pragma once
// Replacing a file whole: the one way in which this system writes a file that
// the user names (a manual, a settings file).
//
//   files::Replacement r(path);   // the new file, beside the file it replaces
//   r.write(bytes);               // or write to r.fd() yourself
//   r.commit();                   // checked, on the disk, put in place
//
// A name that is a link is followed, link to link, to the file at the end of
// the chain (a dangling link names the file to create): that file is
// replaced, every link stays. The new file is made beside it with nothing
// there before (so that removing it can only remove what this program
// wrote), for its owner alone from its first byte; only once it is whole on
// the disk does it take the earlier file's owner and mode (a new file the
// mode the umask gives) and is renamed over it, and the folder is synced.
// Whatever fails, the earlier file is as it was and the new one goes.
//
// Its hidden name, ".~tovu-save-<machine><boot>-<pid>-<start>-<random>.tmp",
// says which running program writes it: a file of a program that no longer
// runs (one killed in the middle of a save) is removed by the next
// replacement in that folder, a running one's is left alone.
#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <sys/types.h>

namespace files {

// Why a replacement failed, and at which step.
class Failure : public std::exception {
public:
  enum class Step {
    Create,  // no new file could be made (or no file is named)
    Write,   // the new file could not be written whole, or is not whole
    Replace, // it could not take the earlier file's place
  };
  Failure(Step step, int error, const QString &cause);
  Step step() const { return step_; }
  int error() const { return error_; }
  // The cause, as the end of a sentence ("no space is left on the device").
  const QString &cause() const { return cause_; }
  const char *what() const noexcept override { return what_.c_str(); }

private:
  Step step_;
  int error_;
  QString cause_;
  std::string what_;
};

// The cause of the error `error`, met while replacing `file`, as the end of a
// sentence: one wording for every writer. `file` is the file at the end of
// the chain of links.
QString causeOf(int error, const QString &file);

// The file a name stands for: every link followed, link to link, to the name
// at the chain's end, made absolute. Throws Failure (Create) when the chain
// does not end.
QString endOfLinks(const QString &path);

// Why this user cannot put a new file in place of `path` (followed to the end
// of its links), asked before anything is written: the folder does not
// exist, cannot be written, lies on a read-only file system, or lets only
// the file's owner replace it and the file is another user's. Empty when
// nothing stands in the way.
QString whyNotReplaceable(const QString &path);

class Replacement {
public:
  // Follows `path` to the end of its links, removes the files that programs
  // which no longer run left in its folder, and makes the new file. Throws
  // Failure (Create).
  explicit Replacement(const QString &path);
  // Removes the new file unless it was put in place.
  ~Replacement();
  Replacement(const Replacement &) = delete;
  Replacement &operator=(const Replacement &) = delete;

  // The new file, open for reading and writing.
  int fd() const { return fd_; }
  const QString &file() const { return file_; }     // the file replaced (or made)
  const QString &folder() const { return folder_; } // its folder
  const QString &newFile() const { return newFile_; }
  // Bytes written with write().
  qint64 written() const { return written_; }

  // Appends all of `bytes`. Throws Failure (Write); a write that takes
  // nothing is a full device.
  void write(const QByteArray &bytes);
  // Gives the new file the earlier file's owner and mode (those the umask
  // gives a new file, where there was none), puts it on the disk, runs
  // `check` on it (which throws its own error when the file is not whole),
  // renames it over the file and syncs the folder. Throws Failure (Write,
  // Replace).
  void commit(const std::function<void(int fd)> &check = {});

private:
  QString file_, folder_, newFile_;
  int fd_ = -1;
  qint64 written_ = 0;
  bool placed_ = false;
};

// The name of the new file a replacement by the process `pid` makes now
// (without its folder), or empty when that process does not run.
QString newFileNameOf(qint64 pid);
// Removes the new files of replacements in `folder` whose program no longer
// runs; returns how many. Nothing else is touched.
int removeLeftovers(const QString &folder);

// The file creation mask of this program.
mode_t currentUmask();

// For tests: the calls a replacement makes, in the form of POSIX write(),
// fsync() and rename(), and `created`, run on the new file right after it is
// made, before its first byte; a null member is the call itself (nothing).
struct Calls {
  ssize_t (*write)(int fd, const void *data, size_t size) = nullptr;
  int (*fsync)(int fd) = nullptr;
  int (*rename)(const char *from, const char *to) = nullptr;
  std::function<void(int fd, const QString &newFile)> created;
};
void setCallsForTests(const Calls &calls);

} // namespace files
