#pragma once
// The settings store's low-level layer: a hierarchical registry of keys and
// typed values, kept as one SQLite database per root in the folder that
// TOVU_REGISTRY names (default ~/.local/share/tovu/registry).
//
// Semantics the whole system relies on:
//  - key and value names compare without letter case and keep the case they
//    were created with;
//  - values enumerate in creation order; rewriting a value keeps its place, a
//    value deleted and written again moves to the end; subkeys enumerate in
//    creation order too;
//  - a key that still has subkeys cannot be deleted;
//  - a key name holds at most 255 characters, a value name at most 16,383,
//    and a key lies at most 512 levels below its root; every call refuses a
//    name or path beyond these limits;
//  - every call is atomic on its own; a Batch groups many writes into one
//    transaction, stored whole or not at all: a write the store refuses,
//    for whatever reason, fails the batch;
//  - reading never waits for another program's write; a write waits a
//    bounded time (writeWait()) for another program's write to end and then
//    gives up with Busy.
// Names are data only: they are bound as SQL parameters and never become part
// of a file path or of SQL text.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

namespace reg {

// The roots. ClassesRoot is a view of LocalMachine\Software\Classes.
enum class Root : uint32_t {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
  LocalMachine = 0x80000002u,
};

// Value types, numbered as stored settings expect them.
enum Type : uint32_t {
  TypeNone = 0,
  TypeSz = 1,
  TypeExpandSz = 2,
  TypeBinary = 3,
  TypeDword = 4,
  TypeDwordBigEndian = 5,
  TypeLink = 6,
  TypeMultiSz = 7,
};

// Results. Ok is 0 and MoreData 234, as callers of a size query expect.
enum class Status : int {
  Ok = 0,
  NotFound = 2,
  AccessDenied = 5,  // the store's file or folder does not let this user read or write it
  Failed = 31,       // the store could not be opened or written
  BadArgument = 87,
  DiskFull = 112,    // the disk that holds the store has no room left
  Busy = 170,        // another program kept the store busy for longer than writeWait()
  NameTooLong = 206, // a key or value name beyond its limit
  MoreData = 234,
  NoMoreItems = 259,
  TooDeep = 1010,    // a key path more than kMaxKeyDepth levels below its root
  HasSubkeys = 1020, // a key with subkeys cannot be deleted
};

// True for the result of a read of a key or value that does not exist, or
// cannot exist (a name or path beyond the store's limits), as opposed to a
// store that failed.
inline bool namesNothing(Status st) {
  return st == Status::NotFound || st == Status::NameTooLong || st == Status::TooDeep;
}

// The store's limits, counted in characters (UTF-16 code units).
constexpr int kMaxKeyNameLength = 255;
constexpr int kMaxValueNameLength = 16383;
constexpr int kMaxKeyDepth = 512;

// Why a key path (relative to LocalMachine or CurrentUser) or a value name
// cannot be stored, as a sentence for the user; empty when it can.
QString keyPathProblem(const QString &path);
QString valueNameProblem(const QString &name);

// An open key: the root it lies in and its identity in that root's store.
// A default-constructed handle is closed.
class Key {
public:
  Key() = default;
  bool isOpen() const { return id_ != 0; }

private:
  friend struct Access;
  Root root_ = Root::LocalMachine;
  int64_t id_ = 0;
  // Where the last enumeration stood, so that a walk over positions 0, 1, 2,
  // ... costs one indexed step per position.
  mutable int enumKind_ = 0;
  mutable uint32_t enumPos_ = 0;
  mutable int64_t enumLast_ = 0;
};

// Opens an existing key. The path is relative to the root, components joined
// by single backslashes; the empty path is the root itself.
Status openKey(Root root, const QString &path, Key &key);

// Opens a key, creating it and every missing key above it.
Status createKey(Root root, const QString &path, Key &key);

// Releases a handle; it can be reused for another open.
void closeKey(Key &key);

// Type and size in bytes of a value. With data non-null and *size large enough,
// the data is copied too. Returns MoreData when data is null or too small and
// the value has data (its size is then in *size), Ok for an empty value or a
// complete copy, NotFound for a missing value or key.
Status queryValue(const Key &key, const QString &name, uint32_t *type, char *data, uint32_t *size);

// Convenience read of a whole value.
Status readValue(const Key &key, const QString &name, uint32_t &type, QByteArray &data);

// Stores a value (replacing one of the same name in place).
Status setValue(const Key &key, const QString &name, uint32_t type, const QByteArray &data);

// Deletes one value.
Status deleteValue(const Key &key, const QString &name);

// Deletes a key that has no subkeys, with its values. The path is relative to
// the root; the root itself cannot be deleted.
Status deleteKey(Root root, const QString &path);

// Deletes a key with every key below it and all their values, in one step;
// NotFound when there is no such key.
Status deleteKeyTree(Root root, const QString &path);

// The name of the value or subkey at an enumeration position (0, 1, 2, ...);
// NoMoreItems past the last one.
Status enumValue(const Key &key, uint32_t index, QString &name);
Status enumKey(const Key &key, uint32_t index, QString &name);

// Every value of a key with its type and data, in enumeration order: the
// same as enumerating the names and reading each, in one step.
struct ValueEntry {
  QString name;
  uint32_t type = TypeNone;
  QByteArray data;
};
Status readAllValues(const Key &key, QList<ValueEntry> &values);

// Length in characters of the key's longest value name.
Status queryInfo(const Key &key, uint32_t &maxValueNameLength);

// Whether a root's store can be read, for readers that must not take a store
// they cannot read for an empty one: Ok; Busy when it stayed locked;
// AccessDenied when its file does not let this user read it, its folder
// does not let this user write in it (which opening the store needs) or a
// folder on the way to it does not let this user in; DiskFull when it
// cannot be opened for want of room on its disk; Failed when its folder does
// not exist (nothing is created then), or its file cannot be opened as a
// store: damaged, a database of another program, or made by a later
// version. What opening found is kept per store, so that the sentences
// below never describe one root with what was found in the other.
Status checkStore(Root root);

// Whether a program about to read or change a root's store may use it: the
// empty text when it may (a folder that does not exist yet holds an empty
// store), else a sentence naming the store's folder and what is wrong with
// it, in the terms of checkStore(), which `status` then gives.
QString storeProblem(Root root, Status *status = nullptr);

// The same sentence for a read or write that failed with `status`.
QString storeFailure(Root root, Status status);

// For a program about to write: storeProblem(), or a sentence saying that
// this user cannot write the store (its folder or its file is read-only for
// this user); empty when it can.
QString storeWriteProblem(Root root);

// For a write that the store refused: storeWriteProblem(), or that the disk
// holding the store is full when the write found it so; empty when neither
// explains it.
QString storeWriteFailure(Root root);

// Replaces each %NAME% reference by the environment variable's text; a
// reference to an unknown variable is left as it stands.
QString expandEnvironment(const QString &text);

// Groups writes to one root into a single transaction. Every registry call
// made on this thread while the batch is open joins it; commit() makes them
// durable together, and a batch destroyed without commit() undoes them all.
// Batches nest: only the outermost one commits.
class Batch {
public:
  explicit Batch(Root root);
  ~Batch();
  Batch(const Batch &) = delete;
  Batch &operator=(const Batch &) = delete;

  bool ok() const { return ok_; } // the transaction could be started
  // Ok once started; else Busy when another program kept the store busy, or
  // Failed when the store cannot be opened or written.
  Status status() const { return status_; }
  bool commit();                  // true when everything was stored

private:
  Root root_;
  bool ok_ = false;
  Status status_ = Status::Failed;
  bool done_ = false;
};

// Fails the batch open on this thread for `root`, as a call the store
// refuses does (a write or key creation refused for a name or path beyond the
// store's limits included): its commit() then stores nothing. For a caller
// that finds, inside the batch, that its writes did not leave what it meant.
// Does nothing when no batch is open.
void failBatch(Root root);

// Lets a group of reads share one snapshot of a root's store, so that a
// settings call that reads several things sees one state and takes the
// store's lock once. Nests freely, and inside a Batch it does nothing. Only
// reads belong in it.
class ReadScope {
public:
  explicit ReadScope(Root root);
  ~ReadScope();
  ReadScope(const ReadScope &) = delete;
  ReadScope &operator=(const ReadScope &) = delete;

private:
  Root root_;
  bool began_ = false;
};

// How long, in milliseconds, a write waits for another program's write to
// end before it gives up with Busy. Applies to every connection of the
// calling thread at once and to every connection opened afterwards.
constexpr int kDefaultWriteWait = 10000;
void setWriteWait(int milliseconds);
int writeWait();

// The folder that holds the stores (TOVU_REGISTRY or the default).
QString storeDirectory();

// Drops every cached connection, so that the next call opens the stores in
// the folder TOVU_REGISTRY names at that moment.
void resetConnections();

} // namespace reg
