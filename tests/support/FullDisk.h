#pragma once
// A disk with no room left, for the settings stores opened while a FullDisk
// lives: every store file is reached through a layer over SQLite's own file
// access that, once full() is set, refuses each write as a full disk refuses
// it (SQLITE_FULL) and each growth of the shared-memory index that WAL mode
// needs to read (SQLITE_IOERR_SHMSIZE with the error ENOSPC, which is what a
// store opened on a full disk meets first). Reading what is on the disk
// still works, and nothing is written to the disk meanwhile.
//
// Create it before the store is opened (reg::resetConnections() closes what
// is open); the layer is the default for new connections while it lives.
// Link SQLite::SQLite3.
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "platform/registry/Registry.h"

class FullDisk {
public:
  explicit FullDisk(bool fullFromTheStart = true) {
    reg::resetConnections();
    real() = sqlite3_vfs_find(nullptr);
    vfs_ = *real();
    vfs_.zName = "tovu-full-disk";
    vfs_.szOsFile = int(sizeof(File)) + real()->szOsFile;
    vfs_.xOpen = &FullDisk::open;
    vfs_.xGetLastError = [](sqlite3_vfs *, int, char *) { return full() ? ENOSPC : 0; };
    full() = fullFromTheStart;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDisk() {
    reg::resetConnections();
    sqlite3_vfs_register(real(), 1);
    sqlite3_vfs_unregister(&vfs_);
    full() = false;
  }
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

  // From now on the disk has no room (or has room again).
  void setFull(bool isFull) { full() = isFull; }

private:
  struct File {
    sqlite3_file base;
    sqlite3_file *real; // follows this struct in the same block
  };

  static bool &full() {
    static bool value = false;
    return value;
  }
  static sqlite3_vfs *&real() {
    static sqlite3_vfs *value = nullptr;
    return value;
  }
  static sqlite3_file *inner(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

  static const sqlite3_io_methods *methods(int version) {
    static sqlite3_io_methods m = [] {
      sqlite3_io_methods io{};
      io.xClose = [](sqlite3_file *f) { return inner(f)->pMethods->xClose(inner(f)); };
      io.xRead = [](sqlite3_file *f, void *p, int n, sqlite3_int64 at) { return inner(f)->pMethods->xRead(inner(f), p, n, at); };
      io.xWrite = [](sqlite3_file *f, const void *p, int n, sqlite3_int64 at) {
        if (full()) {
          errno = ENOSPC;
          return SQLITE_FULL;
        }
        return inner(f)->pMethods->xWrite(inner(f), p, n, at);
      };
      io.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); };
      io.xSync = [](sqlite3_file *f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); };
      io.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) { return inner(f)->pMethods->xFileSize(inner(f), size); };
      io.xLock = [](sqlite3_file *f, int level) { return inner(f)->pMethods->xLock(inner(f), level); };
      io.xUnlock = [](sqlite3_file *f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); };
      io.xCheckReservedLock = [](sqlite3_file *f, int *out) {
        return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
      };
      io.xFileControl = [](sqlite3_file *f, int op, void *arg) {
        return inner(f)->pMethods->xFileControl(inner(f), op, arg);
      };
      io.xSectorSize = [](sqlite3_file *f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
      io.xDeviceCharacteristics = [](sqlite3_file *f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); };
      io.xShmMap = [](sqlite3_file *f, int region, int size, int extend, void volatile **out) {
        if (full() && extend) {
          errno = ENOSPC;
          return SQLITE_IOERR_SHMSIZE;
        }
        return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
      };
      io.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
        return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
      };
      io.xShmBarrier = [](sqlite3_file *f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
      io.xShmUnmap = [](sqlite3_file *f, int del) { return inner(f)->pMethods->xShmUnmap(inner(f), del); };
      io.xFetch = [](sqlite3_file *f, sqlite3_int64 at, int n, void **out) {
        return inner(f)->pMethods->xFetch(inner(f), at, n, out);
      };
      io.xUnfetch = [](sqlite3_file *f, sqlite3_int64 at, void *p) {
        return inner(f)->pMethods->xUnfetch(inner(f), at, p);
      };
      return io;
    }();
    m.iVersion = version;
    return &m;
  }

  static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags) {
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    std::memset(file->real, 0, size_t(real()->szOsFile));
    const int rc = real()->xOpen(real(), name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods ? methods(file->real->pMethods->iVersion) : nullptr;
    return rc;
  }

  sqlite3_vfs vfs_{};
};
