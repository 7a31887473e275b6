#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace reg {

// ---------------------------------------------------------------------------
// One open store file with its prepared statements.

namespace {

const char *const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  fold TEXT NOT NULL UNIQUE);"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, id);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  fold TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, fold));"
    "CREATE INDEX IF NOT EXISTS vals_by_key ON vals(key, id);"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, 0, '', '');";

constexpr int64_t kRootId = 1;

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
  int depth = 0;        // open batches on this connection
  int readDepth = 0;    // open read scopes
  bool batchFailed = false;

  Stmt findKey, keyExists, insertKey, childCount, subkeyAt, subkeyAfter;
  Stmt findValue, upsertValue, deleteValue, valueAt, valueAfter, longestName, allValues;
  Stmt deleteKeyValues, deleteKeyRow;
  Stmt begin, commit, rollback, beginRead;

  bool open(const QString &file) {
    QByteArray f = QFile::encodeName(file);
    if (sqlite3_open_v2(f.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      return false;
    sqlite3_busy_timeout(db, 15000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK) {
      int rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
      sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    return findKey.prepare(db, "SELECT id FROM keys WHERE fold = ?1") &&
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

QString mapPath(Root root, const QString &path) {
  if (root != Root::ClassesRoot)
    return path;
  return path.isEmpty() ? QStringLiteral("Software\\Classes") : QStringLiteral("Software\\Classes\\") + path;
}

Db *database(Root root) {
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
  if (!QDir().mkpath(dir))
    return nullptr;
  auto db = std::make_unique<Db>();
  QString file = dir + (idx == 1 ? QStringLiteral("/user.db") : QStringLiteral("/machine.db"));
  if (!db->open(file)) {
    sqlite3 *raw = db->db;
    db.reset();
    sqlite3_close_v2(raw);
    return nullptr;
  }
  Db *result = db.get();
  tConnections.byRoot[idx].db = std::move(db);
  return result;
}

// A write transaction for one call, unless a batch is open.
class Tx {
public:
  explicit Tx(Db &db) : db_(db) {
    if (db_.depth == 0)
      own_ = Use(db_.begin).step() == SQLITE_DONE;
    else
      own_ = false;
    ok_ = db_.depth > 0 || own_;
  }
  ~Tx() {
    if (own_ && !done_)
      Use(db_.rollback).step();
  }
  bool ok() const { return ok_; }
  bool finish(bool success) {
    if (!success && db_.depth > 0)
      db_.batchFailed = true;
    if (!own_)
      return success;
    done_ = true;
    if (success && Use(db_.commit).step() == SQLITE_DONE)
      return true;
    Use(db_.rollback).step();
    return false;
  }

private:
  Db &db_;
  bool own_ = false;
  bool ok_ = false;
  bool done_ = false;
};

// Splits a key path into its components. A single trailing backslash is
// tolerated; empty components are not.
bool splitPath(const QString &path, QStringList &parts) {
  parts.clear();
  if (path.isEmpty())
    return true;
  QString p = path;
  if (p.endsWith(QLatin1Char('\\')))
    p.chop(1);
  parts = p.split(QLatin1Char('\\'));
  for (const QString &c : parts)
    if (c.isEmpty())
      return false;
  return true;
}

QString fold(const QString &s) { return s.toCaseFolded(); }

QString foldPath(const QStringList &parts) {
  QString f;
  for (int i = 0; i < parts.size(); ++i) {
    if (i)
      f += QLatin1Char('\\');
    f += fold(parts[i]);
  }
  return f;
}

int64_t lookupKey(Db &db, const QString &foldedPath) {
  Use q(db.findKey);
  q.text(1, foldedPath);
  if (q.step() == SQLITE_ROW)
    return sqlite3_column_int64(q.get(), 0);
  return 0;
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
  Db *db = database(Access::root(key));
  if (!db) {
    why = Status::Failed;
    return nullptr;
  }
  if (mustExist && !keyAlive(*db, Access::id(key))) {
    why = Status::NotFound;
    return nullptr;
  }
  return db;
}

} // namespace

// ---------------------------------------------------------------------------

QString storeDirectory() { return folderFromEnvironment(); }

void resetConnections() {
  tConnections.byRoot.clear();
  tConnections.dir.clear();
  tConnections.env.clear();
}

Status openKey(Root root, const QString &path, Key &key) {
  closeKey(key);
  QStringList parts;
  if (!splitPath(mapPath(root, path), parts))
    return Status::NotFound;
  Db *db = database(root);
  if (!db)
    return Status::Failed;
  int64_t id = lookupKey(*db, foldPath(parts));
  if (!id)
    return Status::NotFound;
  Access::set(key, root, id);
  return Status::Ok;
}

Status createKey(Root root, const QString &path, Key &key) {
  closeKey(key);
  QStringList parts;
  if (!splitPath(mapPath(root, path), parts))
    return Status::BadArgument;
  Db *db = database(root);
  if (!db)
    return Status::Failed;
  QString folded = foldPath(parts);
  if (int64_t id = lookupKey(*db, folded)) {
    Access::set(key, root, id);
    return Status::Ok;
  }
  Tx tx(*db);
  if (!tx.ok())
    return Status::Failed;
  int64_t parent = kRootId;
  QString prefix;
  bool ok = true;
  for (int i = 0; i < parts.size() && ok; ++i) {
    if (i)
      prefix += QLatin1Char('\\');
    prefix += fold(parts[i]);
    int64_t id = lookupKey(*db, prefix);
    if (!id) {
      Use ins(db->insertKey);
      ins.int64(1, parent).text(2, parts[i]).text(3, prefix);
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
  Status why;
  Db *db = storeOf(key, why);
  if (!db)
    return why;
  Use q(db->findValue);
  q.int64(1, Access::id(key)).text(2, fold(name));
  if (q.step() != SQLITE_ROW)
    return Status::NotFound;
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
  Status why;
  Db *db = storeOf(key, why);
  if (!db)
    return why;
  Tx tx(*db);
  if (!tx.ok())
    return Status::Failed;
  Use q(db->upsertValue);
  q.int64(1, Access::id(key)).text(2, name).text(3, fold(name)).int64(4, type).blob(5, data);
  bool ok = q.step() == SQLITE_DONE;
  bool stored = ok && sqlite3_changes(db->db) > 0;
  if (!tx.finish(ok))
    return Status::Failed;
  return stored ? Status::Ok : Status::NotFound; // the key was deleted meanwhile
}

Status deleteValue(const Key &key, const QString &name) {
  Status why;
  Db *db = storeOf(key, why);
  if (!db)
    return why;
  Use q(db->deleteValue);
  q.int64(1, Access::id(key)).text(2, fold(name));
  if (q.step() != SQLITE_DONE) {
    if (db->depth > 0)
      db->batchFailed = true;
    return Status::Failed;
  }
  return sqlite3_changes(db->db) > 0 ? Status::Ok : Status::NotFound;
}

Status deleteKey(Root root, const QString &path) {
  QStringList parts;
  if (!splitPath(mapPath(root, path), parts))
    return Status::NotFound;
  if (parts.isEmpty())
    return Status::BadArgument;
  Db *db = database(root);
  if (!db)
    return Status::Failed;
  Tx tx(*db);
  if (!tx.ok())
    return Status::Failed;
  int64_t id = lookupKey(*db, foldPath(parts));
  if (!id) {
    tx.finish(true);
    return Status::NotFound;
  }
  bool hasChildren;
  {
    Use c(db->childCount);
    c.int64(1, id);
    hasChildren = c.step() != SQLITE_ROW || sqlite3_column_int(c.get(), 0) != 0;
  }
  if (hasChildren) {
    tx.finish(true);
    return Status::HasSubkeys;
  }
  bool ok = Use(db->deleteKeyValues).int64(1, id).step() == SQLITE_DONE &&
            Use(db->deleteKeyRow).int64(1, id).step() == SQLITE_DONE;
  return tx.finish(ok) ? Status::Ok : Status::Failed;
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
  Db *db = database(root_);
  if (!db)
    return;
  if (db->depth == 0) {
    if (Use(db->begin).step() != SQLITE_DONE)
      return;
    db->batchFailed = false;
  }
  ++db->depth;
  ok_ = true;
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
  Use(db->rollback).step();
  return false;
}

} // namespace reg
