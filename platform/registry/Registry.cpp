#include "platform/registry/Registry.h"
#include "platform/registry/SettingsLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace reg {

// ---------------------------------------------------------------------------
// One open store file with its prepared statements.

namespace {

// The layout of a store. A key row holds its own name only (folded for
// comparison beside the name as written), so a store grows with the number of
// its keys and not with their depth. user_version tells the layout: 0 is a
// store made before (every key row held its whole folded path), kLayout the
// present one.
constexpr int kLayout = 2;

// The columns of the key table, for the schema and for the move from the
// layout before.
#define KEY_COLUMNS                                                                                                    \
  "(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"            \
  " UNIQUE(parent, fold))"

const char *const kSchema =
    "CREATE TABLE keys" KEY_COLUMNS ";"
    "CREATE INDEX keys_by_parent ON keys(parent, id);"
    "CREATE TABLE vals("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  fold TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, fold));"
    "CREATE INDEX vals_by_key ON vals(key, id);"
    "INSERT INTO keys(id, parent, name, fold) VALUES(1, 0, '', '');";

constexpr int64_t kRootId = 1;

std::atomic<int> gWriteWait{kDefaultWriteWait};

// What this thread last learned of each store file (by its name) that a
// failure alone does not tell: that opening it found a database of another
// program or of a later version, or that opening or writing it found its
// disk full. Kept per store, so that a failure of one root is never
// described with what was found in the other.
enum class StoreFault { None, Foreign, LaterVersion, DiskFull };
thread_local std::map<QString, StoreFault> tStoreFaults;

StoreFault &faultOf(const QString &file) { return tStoreFaults[file]; }

// Whether the last failure on a connection came from a full disk (or a
// quota used up).
bool diskWasFull(sqlite3 *db) {
  const int primary = sqlite3_extended_errcode(db) & 0xFF;
  const int errnum = sqlite3_system_errno(db); // kept from the last failed I/O, so read only for one
  return primary == SQLITE_FULL ||
         ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && (errnum == ENOSPC || errnum == EDQUOT));
}

Status fromSqlite(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? Status::Busy : Status::Failed;
}

int exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The first column of the first row of a query, as a number or a text.
int queryOne(sqlite3 *db, const char *sql, int64_t *number, QByteArray *text = nullptr) {
  sqlite3_stmt *s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      if (number)
        *number = sqlite3_column_int64(s, 0);
      if (text)
        *text = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      if (number)
        *number = 0;
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(s);
  return rc;
}

QString fold(const QString &s) { return s.toCaseFolded(); }

class Stmt {
public:
  Stmt() = default;
  Stmt(const Stmt &) = delete;
  Stmt &operator=(const Stmt &) = delete;
  ~Stmt() { sqlite3_finalize(s_); }
  bool prepare(sqlite3 *db, const char *sql) { return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) == SQLITE_OK; }
  sqlite3_stmt *get() { return s_; }

private:
  sqlite3_stmt *s_ = nullptr;
};

// Resets a statement when it goes out of scope, so that no read stays open.
class Use {
public:
  explicit Use(Stmt &s) : s_(s.get()) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use &text(int i, const QString &t) {
    QByteArray u = t.toUtf8();
    sqlite3_bind_text(s_, i, u.constData(), u.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Use &blob(int i, const QByteArray &b) {
    sqlite3_bind_blob(s_, i, b.isEmpty() ? "" : b.constData(), b.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Use &int64(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int step() { return sqlite3_step(s_); }
  sqlite3_stmt *get() { return s_; }

private:
  sqlite3_stmt *s_;
};

QString columnText(sqlite3_stmt *s, int i) {
  const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
  return QString::fromUtf8(p ? p : "", sqlite3_column_bytes(s, i));
}

struct Db {
  sqlite3 *db = nullptr;
  QString file;
  int depth = 0;        // open batches on this connection
  int readDepth = 0;    // open read scopes
  bool batchFailed = false;

  Stmt findKey, keyExists, insertKey, childCount, subkeyAt, subkeyAfter;
  Stmt findValue, upsertValue, deleteValue, valueAt, valueAfter, longestName, allValues;
  Stmt deleteKeyValues, deleteKeyRow;
  Stmt begin, commit, rollback, beginRead;

  // Opens the store file. A store of the present layout is only read here,
  // so that opening never waits for another program's write; a new store is
  // laid out, and one of the layout before is moved to the present one, in
  // one write transaction, once.
  Status open(const QString &name) {
    file = name;
    faultOf(file) = StoreFault::None;
    QByteArray f = QFile::encodeName(file);
    if (sqlite3_open_v2(f.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      return Status::Failed;
    sqlite3_busy_timeout(db, gWriteWait.load());
    exec(db, "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456;");
    int64_t layout = 0;
    if (int rc = queryOne(db, "PRAGMA user_version", &layout); rc != SQLITE_OK)
      return fromSqlite(rc);
    if (layout > kLayout) {
      faultOf(file) = StoreFault::LaterVersion; // made by a later version of the programs
      return Status::Failed;
    }
    // A database of another program in the store's place is not taken for an
    // empty store, and nothing is written into it.
    int64_t objects = 0, ours = 0;
    if (int rc = queryOne(db, "SELECT count(*) FROM sqlite_master", &objects); rc != SQLITE_OK)
      return fromSqlite(rc);
    if (int rc = queryOne(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')",
                          &ours);
        rc != SQLITE_OK)
      return fromSqlite(rc);
    if (objects > 0 && ours != 2) {
      faultOf(file) = StoreFault::Foreign;
      return Status::Failed;
    }
    if (layout < kLayout)
      if (Status st = layOut(); st != Status::Ok)
        return st;
    return prepareStatements() ? Status::Ok : Status::Failed;
  }

  Status layOut() {
    QByteArray mode;
    if (int rc = queryOne(db, "PRAGMA journal_mode", nullptr, &mode); rc != SQLITE_OK)
      return fromSqlite(rc);
    if (mode != "wal") {
      if (int rc = queryOne(db, "PRAGMA journal_mode=WAL", nullptr, &mode); rc != SQLITE_OK)
        return fromSqlite(rc);
      if (mode != "wal")
        return Status::Failed;
    }
    if (int rc = exec(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
      return fromSqlite(rc);
    int64_t layout = 0, oldKeys = 0;
    bool ok = queryOne(db, "PRAGMA user_version", &layout) == SQLITE_OK; // another program may have done it meanwhile
    if (ok && layout < kLayout) {
      ok = queryOne(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'keys'", &oldKeys) == SQLITE_OK;
      ok = ok && (oldKeys ? moveKeysToLayout() : exec(db, kSchema) == SQLITE_OK);
      ok = ok && exec(db, "PRAGMA user_version = 2") == SQLITE_OK;
    }
    static_assert(kLayout == 2, "the statement above sets the layout");
    if (ok && exec(db, "COMMIT") == SQLITE_OK)
      return Status::Ok;
    noteFailure();
    exec(db, "ROLLBACK");
    return Status::Failed;
  }

  // In the layout before, every key row held its whole folded path under a
  // unique index. The rows are written again with their own folded name,
  // keeping every id (values refer to them), and ids are never handed out
  // twice afterwards.
  bool moveKeysToLayout() {
    int64_t sequence = 0;
    if (queryOne(db, "SELECT seq FROM sqlite_sequence WHERE name = 'keys'", &sequence) != SQLITE_OK ||
        exec(db, "CREATE TABLE keys_new" KEY_COLUMNS) != SQLITE_OK)
      return false;
    Stmt read, write;
    if (!read.prepare(db, "SELECT id, parent, name FROM keys") ||
        !write.prepare(db, "INSERT INTO keys_new(id, parent, name, fold) VALUES(?1, ?2, ?3, ?4)"))
      return false;
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
      const QString name = columnText(read.get(), 2);
      Use w(write);
      w.int64(1, sqlite3_column_int64(read.get(), 0)).int64(2, sqlite3_column_int64(read.get(), 1));
      w.text(3, name).text(4, fold(name));
      if (w.step() != SQLITE_DONE)
        return false;
    }
    sqlite3_reset(read.get());
    if (rc != SQLITE_DONE)
      return false;
    Stmt bump;
    return exec(db, "DROP TABLE keys;"
                    "ALTER TABLE keys_new RENAME TO keys;"
                    "CREATE INDEX keys_by_parent ON keys(parent, id);") == SQLITE_OK &&
           bump.prepare(db, "UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = 'keys'") &&
           Use(bump).int64(1, sequence).step() == SQLITE_DONE;
  }

  // After a call that failed: remembers a full disk as this store's fault.
  void noteFailure() {
    if (db && diskWasFull(db))
      faultOf(file) = StoreFault::DiskFull;
  }
  // At the start of a write: a full disk found by an earlier one may have
  // room again.
  void forgetDiskFull() {
    if (StoreFault &f = faultOf(file); f == StoreFault::DiskFull)
      f = StoreFault::None;
  }

  bool prepareStatements() {
    return findKey.prepare(db, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2") &&
           keyExists.prepare(db, "SELECT 1 FROM keys WHERE id = ?1") &&
           insertKey.prepare(db, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)") &&
           childCount.prepare(db, "SELECT EXISTS(SELECT 1 FROM keys WHERE parent = ?1)") &&
           subkeyAt.prepare(db, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2") &&
           subkeyAfter.prepare(db, "SELECT id, name FROM keys WHERE parent = ?1 AND id > ?2 ORDER BY id LIMIT 1") &&
           findValue.prepare(db, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2") &&
           upsertValue.prepare(db,
                               "INSERT INTO vals(key, name, fold, type, data) "
                               "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS(SELECT 1 FROM keys WHERE id = ?1) "
                               "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data") &&
           deleteValue.prepare(db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2") &&
           valueAt.prepare(db, "SELECT id, name FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2") &&
           valueAfter.prepare(db, "SELECT id, name FROM vals WHERE key = ?1 AND id > ?2 ORDER BY id LIMIT 1") &&
           allValues.prepare(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id") &&
           longestName.prepare(db, "SELECT max(length(name)) FROM vals WHERE key = ?1") &&
           deleteKeyValues.prepare(db, "DELETE FROM vals WHERE key = ?1") &&
           deleteKeyRow.prepare(db, "DELETE FROM keys WHERE id = ?1") &&
           begin.prepare(db, "BEGIN IMMEDIATE") && beginRead.prepare(db, "BEGIN") && commit.prepare(db, "COMMIT") && rollback.prepare(db, "ROLLBACK");
  }
};

// Statements must be finalized before the connection closes.
struct DbHolder {
  std::unique_ptr<Db> db;
  ~DbHolder() {
    if (db) {
      sqlite3 *raw = db->db;
      db.reset();
      sqlite3_close_v2(raw);
    }
  }
};

struct Connections {
  QByteArray env; // TOVU_REGISTRY as last seen, to notice a change cheaply
  bool envSet = false;
  QString dir;
  std::map<int, DbHolder> byRoot; // 0 machine, 1 user
};

thread_local Connections tConnections;

QString folderFromEnvironment() {
  const char *env = std::getenv("TOVU_REGISTRY");
  if (env && *env)
    return QString::fromLocal8Bit(env);
  return QDir::homePath() + QStringLiteral("/.local/share/tovu/registry");
}

// ClassesRoot is kept inside LocalMachine.
int storeIndex(Root root) { return root == Root::CurrentUser ? 1 : 0; }

QString storeFileIn(const QString &dir, Root root) {
  return dir + (storeIndex(root) == 1 ? QStringLiteral("/user.db") : QStringLiteral("/machine.db"));
}

QString mapPath(Root root, const QString &path) {
  if (root != Root::ClassesRoot)
    return path;
  return path.isEmpty() ? QStringLiteral("Software\\Classes") : QStringLiteral("Software\\Classes\\") + path;
}

// The connection to a root's store, opened on first use; null with the reason
// in `why` when the store cannot be opened now.
Db *database(Root root, Status *why = nullptr) {
  const char *env = std::getenv("TOVU_REGISTRY");
  const bool envSet = env && *env;
  if (tConnections.dir.isEmpty() || envSet != tConnections.envSet || (envSet && tConnections.env != env)) {
    tConnections.byRoot.clear();
    tConnections.env = envSet ? QByteArray(env) : QByteArray();
    tConnections.envSet = envSet;
    tConnections.dir = folderFromEnvironment();
  }
  const QString &dir = tConnections.dir;
  int idx = storeIndex(root);
  auto it = tConnections.byRoot.find(idx);
  if (it != tConnections.byRoot.end())
    return it->second.db.get();
  if (!QDir().mkpath(dir)) {
    if (why)
      *why = Status::Failed;
    return nullptr;
  }
  auto db = std::make_unique<Db>();
  const QString file = storeFileIn(dir, root);
  if (Status st = db->open(file); st != Status::Ok) {
    db->noteFailure();
    sqlite3 *raw = db->db;
    db.reset();
    sqlite3_close_v2(raw);
    if (why)
      *why = st;
    return nullptr;
  }
  Db *result = db.get();
  tConnections.byRoot[idx].db = std::move(db);
  return result;
}

} // namespace

void failBatch(Root root) {
  auto it = tConnections.byRoot.find(storeIndex(root));
  if (it != tConnections.byRoot.end() && it->second.db && it->second.db->depth > 0)
    it->second.db->batchFailed = true;
}

namespace {

// A write or key creation refused before it reached the store (a name or
// path beyond the store's limits, a closed handle) fails the batch open on
// this thread for that root, as a refusal by the store itself does: a batch
// is stored whole or not at all. A delete of what cannot exist refuses
// nothing.
Status refused(Root root, Status status) {
  failBatch(root);
  return status;
}

// A write transaction for one call, unless a batch is open.
class Tx {
public:
  explicit Tx(Db &db) : db_(db) {
    if (db_.depth == 0) {
      const int rc = Use(db_.begin).step();
      own_ = rc == SQLITE_DONE;
      if (!own_)
        status_ = fromSqlite(rc);
      else
        db_.forgetDiskFull();
    }
    ok_ = db_.depth > 0 || own_;
  }
  ~Tx() {
    if (own_ && !done_)
      Use(db_.rollback).step();
  }
  bool ok() const { return ok_; }
  Status status() const { return status_; } // why it could not start
  bool finish(bool success) {
    if (!success)
      db_.noteFailure();
    if (!success && db_.depth > 0)
      db_.batchFailed = true;
    if (!own_)
      return success;
    done_ = true;
    if (success && Use(db_.commit).step() == SQLITE_DONE)
      return true;
    db_.noteFailure();
    Use(db_.rollback).step();
    return false;
  }

private:
  Db &db_;
  bool own_ = false;
  bool ok_ = false;
  bool done_ = false;
  Status status_ = Status::Ok;
};

// Splits a key path into its components and checks it against the store's
// limits, with a sentence for the user in `problem`. A single trailing
// backslash is tolerated; empty components are not (BadArgument).
Status splitPath(const QString &path, QStringList &parts, QString *problem = nullptr) {
  parts.clear();
  if (path.isEmpty())
    return Status::Ok;
  QString p = path;
  if (p.endsWith(QLatin1Char('\\')))
    p.chop(1);
  const qsizetype depth = p.count(QLatin1Char('\\')) + 1;
  if (depth > kMaxKeyDepth) {
    if (problem)
      *problem = QStringLiteral("the key lies %1 levels below its root; at most %2 are allowed").arg(depth).arg(kMaxKeyDepth);
    return Status::TooDeep;
  }
  parts = p.split(QLatin1Char('\\'));
  for (const QString &c : parts) {
    if (c.isEmpty()) {
      if (problem)
        *problem = QStringLiteral("the key path has an empty name in it");
      return Status::BadArgument;
    }
    if (c.size() > kMaxKeyNameLength) {
      if (problem)
        *problem = QStringLiteral("the key name \"%1\" is %2 characters long; at most %3 are allowed")
                       .arg(shortened(c), QString::number(c.size()), QString::number(kMaxKeyNameLength));
      return Status::NameTooLong;
    }
  }
  return Status::Ok;
}

// A malformed path names no key that could exist.
Status pathForLookup(Status split) { return split == Status::BadArgument ? Status::NotFound : split; }

int64_t lookupChild(Db &db, int64_t parent, const QString &foldedName) {
  Use q(db.findKey);
  q.int64(1, parent).text(2, foldedName);
  if (q.step() == SQLITE_ROW)
    return sqlite3_column_int64(q.get(), 0);
  return 0;
}

// The key a path names, found one level at a time; 0 when there is none.
int64_t lookupKey(Db &db, const QStringList &parts) {
  int64_t id = kRootId;
  for (const QString &part : parts)
    if (!(id = lookupChild(db, id, fold(part))))
      return 0;
  return id;
}

bool keyAlive(Db &db, int64_t id) {
  Use q(db.keyExists);
  q.int64(1, id);
  return q.step() == SQLITE_ROW;
}

} // namespace

struct Access {
  static void set(Key &k, Root r, int64_t id) {
    k.root_ = r == Root::ClassesRoot ? Root::LocalMachine : r;
    k.id_ = id;
    k.enumKind_ = 0;
  }
  static Root root(const Key &k) { return k.root_; }
  static int64_t id(const Key &k) { return k.id_; }
  // Enumeration cursor, so that walking positions 0, 1, 2, ... stays linear.
  static int &kind(const Key &k) { return k.enumKind_; }
  static uint32_t &pos(const Key &k) { return k.enumPos_; }
  static int64_t &last(const Key &k) { return k.enumLast_; }
};

namespace {

// The store of an open key, or null with the reason in `why`: the handle is
// closed, the store cannot be opened, or (with `mustExist`) the key has been
// deleted meanwhile.
Db *storeOf(const Key &key, Status &why, bool mustExist = false) {
  if (!key.isOpen()) {
    why = Status::BadArgument;
    return nullptr;
  }
  Db *db = database(Access::root(key), &why);
  if (!db)
    return nullptr;
  if (mustExist && !keyAlive(*db, Access::id(key))) {
    why = Status::NotFound;
    return nullptr;
  }
  return db;
}

} // namespace

// ---------------------------------------------------------------------------

QString storeDirectory() { return folderFromEnvironment(); }

namespace {

// Whether this user (by the effective ids, as opening does) may read or
// write a file or folder. A folder that does not exist says nothing.
bool allowed(const QString &path, int mode) {
  return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

enum class Fault {
  None,
  Busy,
  FolderMissing,
  Unreachable,
  Unreadable,
  FolderUnwritable,
  FileUnwritable,
  Foreign,
  LaterVersion,
  DiskFull,
  Damaged
};

// Whether the store's folder is there: 0 when it is, else the error of
// looking for it (ENOENT when it does not exist, EACCES when a folder on the
// way does not let this user in).
int folderState(const QString &folder) {
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
    return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Whether the file system that holds the folder has no room left for this
// user (root may use the blocks kept back for it).
bool noRoomLeft(const QString &folder) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
    return false;
  return (::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0;
}

// Why a store that could not be used (`status` from opening or checking it)
// cannot: read from the file system and from what opening found, so that
// an intact store is never called damaged.
Fault diagnose(Root root, Status status) {
  const QString folder = folderFromEnvironment();
  const QString file = storeFileIn(folder, root);
  if (status == Status::Busy)
    return Fault::Busy;
  if (const int state = folderState(folder); state != 0)
    return state == EACCES ? Fault::Unreachable : Fault::FolderMissing;
  if (QFileInfo::exists(file) && !allowed(file, R_OK))
    return Fault::Unreadable;
  if (!allowed(folder, W_OK | X_OK))
    return Fault::FolderUnwritable;
  switch (faultOf(file)) {
  case StoreFault::Foreign:
    return Fault::Foreign;
  case StoreFault::LaterVersion:
    return Fault::LaterVersion;
  case StoreFault::DiskFull:
    return Fault::DiskFull;
  case StoreFault::None:
    break;
  }
  return noRoomLeft(folder) ? Fault::DiskFull : Fault::Damaged;
}

Status statusOf(Fault fault) {
  switch (fault) {
  case Fault::None:
    return Status::Ok;
  case Fault::Busy:
    return Status::Busy;
  case Fault::Unreachable:
  case Fault::Unreadable:
  case Fault::FolderUnwritable:
  case Fault::FileUnwritable:
    return Status::AccessDenied;
  case Fault::DiskFull:
    return Status::DiskFull;
  default:
    return Status::Failed;
  }
}

QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }

// "The settings store in <folder> ..." for a fault; empty for none.
QString faultSentence(Root root, Fault fault) {
  const QString folder = folderFromEnvironment();
  const QString store = QStringLiteral("The settings store in ") + shownPath(folder);
  const QString file = shownPath(storeFileIn(folder, root));
  switch (fault) {
  case Fault::None:
    return QString();
  case Fault::Busy:
    return store + QStringLiteral(" is busy: another program kept it locked.");
  case Fault::FolderMissing:
    return store + QStringLiteral(" cannot be read: its folder does not exist.");
  case Fault::Unreachable:
    return store + QStringLiteral(" cannot be reached by this user: a folder on the way to it does not let this "
                                  "user in.");
  case Fault::Unreadable:
    return store + QStringLiteral(" cannot be read by this user: its file ") + file +
           QStringLiteral(" does not let this user read it.");
  case Fault::FolderUnwritable:
    return store + QStringLiteral(" cannot be written by this user: its folder does not let this user write in it.");
  case Fault::FileUnwritable:
    return store + QStringLiteral(" cannot be written by this user: its file ") + file +
           QStringLiteral(" is read-only for this user.");
  case Fault::Foreign:
    return store + QStringLiteral(" is not a settings store: its file ") + file +
           QStringLiteral(" holds a database of another program.");
  case Fault::LaterVersion:
    return store + QStringLiteral(" was made by a later version of the programs, which this one cannot read.");
  case Fault::DiskFull:
    return store + QStringLiteral(" cannot be used: the disk that holds it is full. Its settings are kept; make "
                                  "room on the disk and try again.");
  case Fault::Damaged:
    return store + QStringLiteral(" is damaged: its file cannot be read as a settings store.");
  }
  return QString();
}

Status checkOpened(Root root) {
  if (folderState(folderFromEnvironment()) != 0)
    return Status::Failed;
  Status why = Status::Failed;
  Db *db = database(root, &why);
  if (!db)
    return why;
  QByteArray verdict;
  if (const int rc = queryOne(db->db, "PRAGMA quick_check(1)", nullptr, &verdict); rc != SQLITE_OK) {
    db->noteFailure();
    return fromSqlite(rc);
  }
  return verdict == "ok" ? Status::Ok : Status::Failed;
}

} // namespace

Status checkStore(Root root) {
  const Status st = checkOpened(root);
  return st == Status::Ok ? st : statusOf(diagnose(root, st));
}

QString storeProblem(Root root, Status *status) {
  if (status)
    *status = Status::Ok;
  const int state = folderState(folderFromEnvironment());
  if (state != 0 && state != EACCES)
    return QString(); // a folder that does not exist yet holds an empty store
  const Status st = checkOpened(root);
  if (st == Status::Ok)
    return QString();
  const Fault fault = diagnose(root, st);
  if (status)
    *status = statusOf(fault);
  return faultSentence(root, fault);
}

QString storeFailure(Root root, Status status) {
  return faultSentence(root, status == Status::Ok ? Fault::None : diagnose(root, status));
}

QString storeWriteProblem(Root root) {
  const QString folder = folderFromEnvironment();
  if (const int state = folderState(folder); state != 0 && state != EACCES)
    return QString(); // made when first written
  if (const QString problem = storeProblem(root); !problem.isEmpty())
    return problem;
  const QString file = storeFileIn(folder, root);
  if (!allowed(folder, W_OK | X_OK))
    return faultSentence(root, Fault::FolderUnwritable);
  if (QFileInfo::exists(file) && !allowed(file, W_OK))
    return faultSentence(root, Fault::FileUnwritable);
  return QString();
}

QString storeWriteFailure(Root root) {
  if (const QString problem = storeWriteProblem(root); !problem.isEmpty())
    return problem;
  const QString folder = folderFromEnvironment();
  if (faultOf(storeFileIn(folder, root)) == StoreFault::DiskFull || noRoomLeft(folder))
    return faultSentence(root, Fault::DiskFull);
  return QString();
}

QString keyPathProblem(const QString &path) {
  QStringList parts;
  QString problem;
  splitPath(path, parts, &problem);
  return problem;
}

QString valueNameProblem(const QString &name) {
  if (name.size() <= kMaxValueNameLength)
    return QString();
  return QStringLiteral("the value name \"%1\" is %2 characters long; at most %3 are allowed")
      .arg(shortened(name), QLocale(QLocale::English).toString(name.size()),
           QLocale(QLocale::English).toString(kMaxValueNameLength));
}

void setWriteWait(int milliseconds) {
  gWriteWait = std::max(0, milliseconds);
  for (auto &[index, holder] : tConnections.byRoot)
    if (holder.db)
      sqlite3_busy_timeout(holder.db->db, gWriteWait.load());
}

int writeWait() { return gWriteWait.load(); }

void resetConnections() {
  tConnections.byRoot.clear();
  tConnections.dir.clear();
  tConnections.env.clear();
}

Status openKey(Root root, const QString &path, Key &key) {
  closeKey(key);
  QStringList parts;
  if (Status st = splitPath(mapPath(root, path), parts); st != Status::Ok)
    return pathForLookup(st);
  Status why = Status::Failed;
  Db *db = database(root, &why);
  if (!db)
    return why;
  int64_t id = lookupKey(*db, parts);
  if (!id)
    return Status::NotFound;
  Access::set(key, root, id);
  return Status::Ok;
}

Status createKey(Root root, const QString &path, Key &key) {
  closeKey(key);
  QStringList parts;
  if (Status st = splitPath(mapPath(root, path), parts); st != Status::Ok)
    return refused(root, st);
  Status why = Status::Failed;
  Db *db = database(root, &why);
  if (!db)
    return refused(root, why);
  if (int64_t id = lookupKey(*db, parts)) {
    Access::set(key, root, id);
    return Status::Ok;
  }
  Tx tx(*db);
  if (!tx.ok())
    return tx.status();
  // Inside the transaction the walk is repeated, since another program may
  // have created part of the path meanwhile; below the first missing key
  // nothing exists yet.
  int64_t parent = kRootId;
  bool ok = true, creating = false;
  for (int i = 0; i < parts.size() && ok; ++i) {
    const QString folded = fold(parts[i]);
    int64_t id = creating ? 0 : lookupChild(*db, parent, folded);
    if (!id) {
      creating = true;
      Use ins(db->insertKey);
      ins.int64(1, parent).text(2, parts[i]).text(3, folded);
      ok = ins.step() == SQLITE_DONE;
      id = sqlite3_last_insert_rowid(db->db);
    }
    parent = id;
  }
  if (!tx.finish(ok))
    return Status::Failed;
  Access::set(key, root, parent);
  return Status::Ok;
}

void closeKey(Key &key) { Access::set(key, Root::LocalMachine, 0); }

namespace {

// Finds a value and hands its type and bytes to `take`.
template <typename F> Status withValue(const Key &key, const QString &name, F &&take) {
  if (name.size() > kMaxValueNameLength)
    return Status::NameTooLong;
  Status why;
  Db *db = storeOf(key, why);
  if (!db)
    return why;
  Use q(db->findValue);
  q.int64(1, Access::id(key)).text(2, fold(name));
  if (const int rc = q.step(); rc != SQLITE_ROW)
    return rc == SQLITE_DONE ? Status::NotFound : fromSqlite(rc);
  const auto type = static_cast<uint32_t>(sqlite3_column_int64(q.get(), 0));
  const char *bytes = static_cast<const char *>(sqlite3_column_blob(q.get(), 1));
  return take(type, bytes, static_cast<uint32_t>(sqlite3_column_bytes(q.get(), 1)));
}

} // namespace

Status queryValue(const Key &key, const QString &name, uint32_t *type, char *data, uint32_t *size) {
  return withValue(key, name, [&](uint32_t t, const char *bytes, uint32_t len) {
    if (type)
      *type = t;
    const uint32_t room = size ? *size : 0;
    if (size)
      *size = len;
    if (len == 0)
      return Status::Ok;
    if (!data || room < len)
      return Status::MoreData;
    std::memcpy(data, bytes, len);
    return Status::Ok;
  });
}

Status readValue(const Key &key, const QString &name, uint32_t &type, QByteArray &data) {
  return withValue(key, name, [&](uint32_t t, const char *bytes, uint32_t len) {
    type = t;
    data = QByteArray(bytes, int(len));
    return Status::Ok;
  });
}

Status setValue(const Key &key, const QString &name, uint32_t type, const QByteArray &data) {
  if (name.size() > kMaxValueNameLength)
    return refused(Access::root(key), Status::NameTooLong);
  Status why;
  Db *db = storeOf(key, why);
  if (!db)
    return refused(Access::root(key), why);
  Tx tx(*db);
  if (!tx.ok())
    return tx.status();
  Use q(db->upsertValue);
  q.int64(1, Access::id(key)).text(2, name).text(3, fold(name)).int64(4, type).blob(5, data);
  bool ok = q.step() == SQLITE_DONE;
  bool stored = ok && sqlite3_changes(db->db) > 0;
  // A key deleted meanwhile takes no value: inside a batch that fails it.
  if (!tx.finish(stored))
    return ok ? Status::NotFound : Status::Failed;
  return stored ? Status::Ok : Status::NotFound; // the key was deleted meanwhile
}

Status deleteValue(const Key &key, const QString &name) {
  if (name.size() > kMaxValueNameLength)
    return Status::NameTooLong;
  Status why;
  Db *db = storeOf(key, why);
  if (!db)
    return why;
  Use q(db->deleteValue);
  q.int64(1, Access::id(key)).text(2, fold(name));
  if (const int rc = q.step(); rc != SQLITE_DONE) {
    if (db->depth > 0)
      db->batchFailed = true;
    return fromSqlite(rc);
  }
  return sqlite3_changes(db->db) > 0 ? Status::Ok : Status::NotFound;
}

namespace {

// Deletes the key at `path` (not the root itself) in one transaction:
// `remove` is given the store and the key's id and says whether it went;
// NotFound when there is no such key.
template <typename F> Status deleteExistingKey(Root root, const QString &path, F &&remove) {
  QStringList parts;
  if (Status st = splitPath(mapPath(root, path), parts); st != Status::Ok)
    return pathForLookup(st);
  if (parts.isEmpty())
    return Status::BadArgument;
  Status why = Status::Failed;
  Db *db = database(root, &why);
  if (!db)
    return why;
  Tx tx(*db);
  if (!tx.ok())
    return tx.status();
  const int64_t id = lookupKey(*db, parts);
  if (!id) {
    tx.finish(true);
    return Status::NotFound;
  }
  const Status st = remove(*db, id);
  if (st != Status::Ok && st != Status::Failed) {
    tx.finish(true); // refused, with nothing changed
    return st;
  }
  return tx.finish(st == Status::Ok) ? Status::Ok : Status::Failed;
}

} // namespace

Status deleteKey(Root root, const QString &path) {
  return deleteExistingKey(root, path, [](Db &db, int64_t id) {
    bool hasChildren;
    {
      Use c(db.childCount);
      c.int64(1, id);
      hasChildren = c.step() != SQLITE_ROW || sqlite3_column_int(c.get(), 0) != 0;
    }
    if (hasChildren)
      return Status::HasSubkeys;
    const bool ok = Use(db.deleteKeyValues).int64(1, id).step() == SQLITE_DONE &&
                    Use(db.deleteKeyRow).int64(1, id).step() == SQLITE_DONE;
    return ok ? Status::Ok : Status::Failed;
  });
}

Status deleteKeyTree(Root root, const QString &path) {
  return deleteExistingKey(root, path, [](Db &db, int64_t id) {
    // The key and every key below it, found through the parent index.
#define TREE_BELOW "WITH RECURSIVE below(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN below b ON k.parent = b.id) "
    Stmt values, keys;
    const bool ok = values.prepare(db.db, TREE_BELOW "DELETE FROM vals WHERE key IN below") &&
                    keys.prepare(db.db, TREE_BELOW "DELETE FROM keys WHERE id IN below") &&
                    Use(values).int64(1, id).step() == SQLITE_DONE && Use(keys).int64(1, id).step() == SQLITE_DONE;
#undef TREE_BELOW
    return ok ? Status::Ok : Status::Failed;
  });
}

namespace {

Status enumerate(const Key &key, uint32_t index, QString &name, int kind, Stmt Db::*at, Stmt Db::*after) {
  Status why;
  Db *db = storeOf(key, why, true);
  if (!db)
    return why;
  bool next = Access::kind(key) == kind && index > 0 && Access::pos(key) == index - 1;
  Use q(next ? db->*after : db->*at);
  q.int64(1, Access::id(key)).int64(2, next ? Access::last(key) : index);
  if (q.step() != SQLITE_ROW) {
    Access::kind(key) = 0;
    return Status::NoMoreItems;
  }
  Access::kind(key) = kind;
  Access::pos(key) = index;
  Access::last(key) = sqlite3_column_int64(q.get(), 0);
  name = columnText(q.get(), 1);
  return Status::Ok;
}

} // namespace

Status enumValue(const Key &key, uint32_t index, QString &name) {
  return enumerate(key, index, name, 1, &Db::valueAt, &Db::valueAfter);
}

Status enumKey(const Key &key, uint32_t index, QString &name) {
  return enumerate(key, index, name, 2, &Db::subkeyAt, &Db::subkeyAfter);
}

Status readAllValues(const Key &key, QList<ValueEntry> &values) {
  values.clear();
  Status why;
  Db *db = storeOf(key, why, true);
  if (!db)
    return why;
  Use q(db->allValues);
  q.int64(1, Access::id(key));
  int rc;
  while ((rc = q.step()) == SQLITE_ROW) {
    ValueEntry e;
    e.name = columnText(q.get(), 0);
    e.type = static_cast<uint32_t>(sqlite3_column_int64(q.get(), 1));
    e.data = QByteArray(static_cast<const char *>(sqlite3_column_blob(q.get(), 2)), sqlite3_column_bytes(q.get(), 2));
    values.append(std::move(e));
  }
  return rc == SQLITE_DONE ? Status::Ok : Status::Failed;
}

Status queryInfo(const Key &key, uint32_t &maxValueNameLength) {
  Status why;
  Db *db = storeOf(key, why, true);
  if (!db)
    return why;
  Use q(db->longestName);
  q.int64(1, Access::id(key));
  maxValueNameLength = q.step() == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(q.get(), 0)) : 0;
  return Status::Ok;
}

QString expandEnvironment(const QString &text) {
  QString out;
  out.reserve(text.size());
  int i = 0;
  const int n = text.size();
  while (i < n) {
    QChar c = text[i];
    if (c != QLatin1Char('%')) {
      out += c;
      ++i;
      continue;
    }
    int close = text.indexOf(QLatin1Char('%'), i + 1);
    if (close < 0) {
      out += text.mid(i);
      break;
    }
    QString name = text.mid(i + 1, close - i - 1);
    QByteArray var = name.isEmpty() ? QByteArray() : qgetenv(name.toLocal8Bit().constData());
    if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
      out += QString::fromLocal8Bit(var);
      i = close + 1;
    } else {
      // Unknown: keep the opening sign and go on from the closing one, which
      // may open the next reference.
      out += text.mid(i, close - i);
      i = close;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------

ReadScope::ReadScope(Root root) : root_(root) {
  Db *db = database(root_);
  if (!db || db->depth > 0)
    return;
  if (db->readDepth == 0 && Use(db->beginRead).step() != SQLITE_DONE)
    return;
  ++db->readDepth;
  began_ = true;
}

ReadScope::~ReadScope() {
  if (!began_)
    return;
  Db *db = database(root_);
  if (db && db->readDepth > 0 && --db->readDepth == 0)
    Use(db->commit).step();
}

// ---------------------------------------------------------------------------

Batch::Batch(Root root) : root_(root) {
  Db *db = database(root_, &status_);
  if (!db)
    return;
  if (db->depth == 0) {
    if (const int rc = Use(db->begin).step(); rc != SQLITE_DONE) {
      status_ = fromSqlite(rc);
      return;
    }
    db->batchFailed = false;
    db->forgetDiskFull();
  }
  ++db->depth;
  ok_ = true;
  status_ = Status::Ok;
}

Batch::~Batch() {
  if (ok_ && !done_) {
    Db *db = database(root_);
    if (!db)
      return;
    db->batchFailed = true;
    if (--db->depth == 0)
      Use(db->rollback).step();
  }
}

bool Batch::commit() {
  if (!ok_ || done_)
    return false;
  done_ = true;
  Db *db = database(root_);
  if (!db)
    return false;
  if (--db->depth > 0)
    return !db->batchFailed;
  if (!db->batchFailed && Use(db->commit).step() == SQLITE_DONE)
    return true;
  db->noteFailure();
  Use(db->rollback).step();
  return false;
}

} // namespace reg
