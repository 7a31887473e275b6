/*
 * Exercises the registry store through its public calls, covering keys, values, batches, length
 * limits, the move from an older layout, environment expansion and sharing between processes. Most
 * tests get a temporary store from the fixture, create keys and write values with its helpers,
 * then read the state back through fresh handles or by enumeration. Where the calls alone can't
 * show what was stored, a test opens machine.db with SQLite or measures its size, and resets the
 * store's connections around that. The last two tests start child processes that use the same
 * store, so their results depend on locking and on the order of the steps.
 */
#include "platform/registry/Registry.h"

#include <QFileInfo>
#include <functional>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/registry/Import.h"

#include "tests/support/TempRegistry.h"

using namespace reg;

namespace {

class RegistryTest : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture object for each test, so keys and values made in one test
  // don't reach the next.
  TempRegistry store;

  // Returns the key even when creation failed. The failure is recorded with EXPECT because ASSERT
  // can't be used in a function that returns a value, so the test goes on with a default Key.
  Key create(const QString &path, Root root = Root::LocalMachine) {
    Key k;
    EXPECT_EQ(createKey(root, path, k), Status::Ok) << path.toStdString();
    return k;
  }
  // Stores the text as UTF-8 with its terminating zero counted in the data: "abc" becomes 4 bytes
  // and an empty text 1 byte. A failed ASSERT leaves just this helper, not the test that called
  // it.
  static void put(const Key &k, const QString &name, const QString &text) {
    QByteArray d = text.toUtf8();
    d.append('\0');
    ASSERT_EQ(setValue(k, name, TypeSz, d), Status::Ok);
  }
  // Asks for positions 0, 1, 2 and so on until a call returns something other than Ok. An error
  // therefore looks like the end of the list, and a key that can't be read gives an empty one.
  static QStringList values(const Key &k) {
    QStringList out;
    QString name;
    for (uint32_t i = 0; enumValue(k, i, name) == Status::Ok; ++i)
      out << name;
    return out;
  }
  // Walks positions in the same way as values(), so a failing call also ends this list early.
  static QStringList subkeys(const Key &k) {
    QStringList out;
    QString name;
    for (uint32_t i = 0; enumKey(k, i, name) == Status::Ok; ++i)
      out << name;
    return out;
  }
  // Gives the marker for any status but Ok. The marker has no terminating zero, so it can't equal
  // data written by put().
  static QByteArray data(const Key &k, const QString &name) {
    uint32_t t = 0;
    QByteArray d;
    return readValue(k, name, t, d) == Status::Ok ? d : QByteArray("<missing>");
  }
};

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirCase) {
  Key k = create(QStringLiteral("Software\\Tovu\\Products"));
  put(k, QStringLiteral("Demo Product"), QStringLiteral("Demo"));

  Key other;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("SOFTWARE\\tovu\\PRODUCTS"), other), Status::Ok);
  // The length 5 is given because QByteArray would otherwise stop at the zero byte and compare 4
  // bytes with the 5 that put() stored.
  EXPECT_EQ(data(other, QStringLiteral("DEMO product")), QByteArray("Demo\0", 5));

  // Writing under another case replaces the value and keeps its first spelling.
  put(other, QStringLiteral("demo PRODUCT"), QStringLiteral("Other"));
  EXPECT_EQ(values(k), QStringList{QStringLiteral("Demo Product")});
  EXPECT_EQ(data(k, QStringLiteral("Demo Product")), QByteArray("Other\0", 6));

  // A key created again under another case is the same key, spelled as first.
  Key parent;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu"), parent), Status::Ok);
  // The returned handle isn't needed. What matters is that the parent still lists one subkey
  // afterwards, not a second one in the new spelling.
  create(QStringLiteral("software\\TOVU\\products"));
  EXPECT_EQ(subkeys(parent), QStringList{QStringLiteral("Products")});
}

TEST_F(RegistryTest, ValuesKeepCreationOrder) {
  Key k = create(QStringLiteral("Software\\Tovu\\Order"));
  // The names are out of alphabetical order on purpose: a store that sorted them would give a, b,
  // c, d and not pass.
  for (const char *n : {"c", "a", "b", "d"})
    put(k, QString::fromLatin1(n), QStringLiteral("1"));
  EXPECT_EQ(values(k), (QStringList{"c", "a", "b", "d"}));

  put(k, QStringLiteral("a"), QStringLiteral("rewritten")); // keeps its place
  EXPECT_EQ(values(k), (QStringList{"c", "a", "b", "d"}));

  // Deletion matches without case too, so "A" removes "a" and gives up its place in the order.
  ASSERT_EQ(deleteValue(k, QStringLiteral("A")), Status::Ok);
  put(k, QStringLiteral("a"), QStringLiteral("again")); // deleted and written again: moves to the end
  EXPECT_EQ(values(k), (QStringList{"c", "b", "d", "a"}));

  // Positions can also be asked out of order.
  QString name;
  // The order is now c, b, d, a. Asking for 2 and then 0 goes backwards, so enumeration can't rely
  // on a cursor that just moves forward. Position 4 is one past the last value.
  EXPECT_EQ(enumValue(k, 2, name), Status::Ok);
  EXPECT_EQ(name, QStringLiteral("d"));
  EXPECT_EQ(enumValue(k, 0, name), Status::Ok);
  EXPECT_EQ(name, QStringLiteral("c"));
  EXPECT_EQ(enumValue(k, 4, name), Status::NoMoreItems);
}

TEST_F(RegistryTest, CreateMakesMissingParentsAndSubkeysEnumerateInOrder) {
  // The first call has to make Software, Tovu and P as well as Options. The next two must find P
  // already there, or its three subkeys would not appear under one key.
  create(QStringLiteral("Software\\Tovu\\P\\Options"));
  create(QStringLiteral("Software\\Tovu\\P\\Topics"));
  create(QStringLiteral("Software\\Tovu\\P\\Dependencies\\Matrix"));
  Key p;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P"), p), Status::Ok);
  // Dependencies was made as a parent of Matrix, yet it takes its place by creation like the
  // others. Matrix itself is not listed, since just direct subkeys are.
  EXPECT_EQ(subkeys(p), (QStringList{"Options", "Topics", "Dependencies"}));
}

TEST_F(RegistryTest, KeyWithSubkeysIsNotDeleted) {
  Key leaf = create(QStringLiteral("Software\\Tovu\\P\\Dependencies\\Matrix"));
  Key mid;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies"), mid), Status::Ok);
  // This value shows that the refused deletion below changes nothing: a version that removed
  // values before checking for subkeys would lose it.
  put(mid, QStringLiteral("kept"), QStringLiteral("yes"));

  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies")), Status::HasSubkeys);
  EXPECT_EQ(data(mid, QStringLiteral("kept")), QByteArray("yes\0", 4));

  // Deletion has to go from the leaf upwards. Once Matrix is gone, the same call that was refused
  // for its parent succeeds.
  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies\\Matrix")), Status::Ok);
  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies")), Status::Ok);
  Key gone;
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies"), gone), Status::NotFound);
  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies")), Status::NotFound);
  // A handle to a deleted key reads and writes nothing.
  EXPECT_EQ(setValue(leaf, QStringLiteral("x"), TypeSz, QByteArray("1", 2)), Status::NotFound);
}

// A tree's deletion takes every key below it and every value of each, and
// nothing beside it: no value is left behind in the store for a key that
// has gone.
TEST_F(RegistryTest, ATreeDeletionLeavesNoValueOfItsKeys) {
  // P, A and B form three levels under the deleted key, so removing just P and its direct children
  // would leave the value of B behind. Q is the neighbour that must survive.
  for (const QString &path : {QStringLiteral("Software\\Tovu\\P"), QStringLiteral("Software\\Tovu\\P\\A"),
                              QStringLiteral("Software\\Tovu\\P\\A\\B"), QStringLiteral("Software\\Tovu\\Q")})
    put(create(path), QStringLiteral("v"), path);
  ASSERT_EQ(deleteKeyTree(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P")), Status::Ok);
  Key q;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Q"), q), Status::Ok);
  EXPECT_EQ(values(q), QStringList{QStringLiteral("v")});
  // The store's own connections are closed before the file is opened directly, so the count below
  // comes from what was really stored.
  resetConnections();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(store.path() + QStringLiteral("/machine.db")).constData(), &db), SQLITE_OK);
  sqlite3_stmt *count = nullptr;
  // Counts the values whose key id no longer has a row in keys. Such rows can't be reached by
  // path, so no registry call would reveal them.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM vals WHERE key NOT IN (SELECT id FROM keys)", -1, &count, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 0) << "values of deleted keys were left in the store";
  // The statement must be finalized first, because sqlite3_close refuses to close a connection
  // that still has one.
  sqlite3_finalize(count);
  sqlite3_close(db);
}

TEST_F(RegistryTest, QueryReportsTypeAndSizeBeforeData) {
  Key k = create(QStringLiteral("Software\\Tovu\\Q"));
  put(k, QStringLiteral("text"), QStringLiteral("abc"));
  put(k, QStringLiteral("empty"), QString());
  ASSERT_EQ(setValue(k, QStringLiteral("nothing"), TypeBinary, QByteArray()), Status::Ok);

  uint32_t type = 0, size = 0;
  // With no buffer and a size of 0 the call still fills in type and size, so a caller can allocate
  // and ask again. The size is 4: three letters and the terminator.
  EXPECT_EQ(queryValue(k, QStringLiteral("text"), &type, nullptr, &size), Status::MoreData);
  EXPECT_EQ(type, uint32_t(TypeSz));
  EXPECT_EQ(size, 4u);
  char buf[8] = {};
  // The size is read as the room in the buffer and written as the length of the data, so it has to
  // be set again before each query.
  size = sizeof buf;
  EXPECT_EQ(queryValue(k, QStringLiteral("text"), &type, buf, &size), Status::Ok);
  EXPECT_STREQ(buf, "abc");

  size = 0;
  EXPECT_EQ(queryValue(k, QStringLiteral("empty"), &type, nullptr, &size), Status::MoreData); // the terminator
  size = 0;
  // Zero bytes fit even into no buffer, so this is Ok, while the empty text above needs room for 1
  // byte and gives MoreData.
  EXPECT_EQ(queryValue(k, QStringLiteral("nothing"), &type, nullptr, &size), Status::Ok);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(queryValue(k, QStringLiteral("missing"), &type, nullptr, &size), Status::NotFound);

  uint32_t longest = 0;
  ASSERT_EQ(queryInfo(k, longest), Status::Ok);
  // The names have 4, 5 and 7 characters, and "nothing" is the longest. The name "missing" was
  // queried but never written.
  EXPECT_EQ(longest, 7u);
}

TEST_F(RegistryTest, ClassesRootIsAViewOfMachineClasses) {
  Key k = create(QStringLiteral(".gvs"), Root::ClassesRoot);
  // The value is written with an empty name, and the same empty name finds it again through the
  // other root.
  put(k, QString(), QStringLiteral("Tovu.Settings"));
  Key same;
  // Opened under LocalMachine, the key made under ClassesRoot must be there with its data. The
  // expected 14 bytes are 13 characters and the terminator.
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("SOFTWARE\\Classes\\.gvs"), same), Status::Ok);
  EXPECT_EQ(data(same, QString()), QByteArray("Tovu.Settings\0", 14));
}

TEST_F(RegistryTest, UserAndMachineStoresAreSeparate) {
  Key m = create(QStringLiteral("Software\\Tovu"));
  put(m, QStringLiteral("v"), QStringLiteral("machine"));
  Key u;
  // The same path exists in the machine store, so NotFound here shows that a lookup under the user
  // root does not fall through to it.
  EXPECT_EQ(openKey(Root::CurrentUser, QStringLiteral("Software\\Tovu"), u), Status::NotFound);
}

TEST_F(RegistryTest, MalformedPathsAreRefused) {
  Key k;
  // A doubled backslash leaves an empty name between two keys, and a leading one an empty first
  // name. Both are refused, as is deleting with an empty path, which names no key.
  EXPECT_EQ(createKey(Root::LocalMachine, QStringLiteral("Software\\\\Tovu"), k), Status::BadArgument);
  EXPECT_EQ(createKey(Root::LocalMachine, QStringLiteral("\\Software"), k), Status::BadArgument);
  EXPECT_EQ(deleteKey(Root::LocalMachine, QString()), Status::BadArgument);
  // Names are data: quotes and SQL-looking text are just names.
  Key odd = create(QStringLiteral("Software\\a'; DROP TABLE keys; --\\\"x\""));
  put(odd, QStringLiteral("'"), QStringLiteral("\""));
  Key again;
  // The backslash before the quote splits this into two keys below Software. Finding them under
  // another case shows that the keys table is still there and that punctuation passes through
  // unchanged.
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\A'; drop table KEYS; --\\\"X\""), again), Status::Ok);
}

TEST_F(RegistryTest, BatchCommitsTogetherOrNotAtAll) {
  {
    // The batch lives in its own block so that its destructor, which undoes the writes, runs
    // before the key is looked up below.
    Batch b(Root::LocalMachine);
    ASSERT_TRUE(b.ok());
    Key k = create(QStringLiteral("Software\\Tovu\\Lost"));
    put(k, QStringLiteral("v"), QStringLiteral("1"));
    // No commit: everything is undone.
  }
  Key k;
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Lost"), k), Status::NotFound);

  {
    Batch outer(Root::LocalMachine);
    {
      // An inner batch joins the outer one: its commit succeeds, but the writes are looked up
      // after the outer commit as well.
      Batch inner(Root::LocalMachine);
      Key a = create(QStringLiteral("Software\\Tovu\\Kept"));
      put(a, QStringLiteral("v"), QStringLiteral("1"));
      EXPECT_TRUE(inner.commit());
    }
    EXPECT_TRUE(outer.commit());
  }
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Kept"), k), Status::Ok);
  EXPECT_EQ(data(k, QStringLiteral("v")), QByteArray("1\0", 2));

  {
    Batch outer(Root::LocalMachine);
    {
      Batch inner(Root::LocalMachine); // abandoned: the outer batch cannot commit
      create(QStringLiteral("Software\\Tovu\\Half"));
    }
    // The inner batch ended without a commit, so its key must not be stored, and the outer one
    // can't store its part alone. It reports false and everything is undone.
    EXPECT_FALSE(outer.commit());
  }
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Half"), k), Status::NotFound);
}

// A path of `levels` keys named <prefix>0\<prefix>1\...
QString chain(const QString &prefix, int levels) {
  QStringList parts;
  for (int i = 0; i < levels; ++i)
    parts << prefix + QString::number(i);
  return parts.join(QLatin1Char('\\'));
}

TEST_F(RegistryTest, NameLengthsAndDepthAreLimitedInEveryCall) {
  const QString k255(255, QLatin1Char('k')), k256(256, QLatin1Char('k'));
  // Each path starts with a different top key (A, B, d0, e0, f0), so the check that a refused path
  // left nothing behind can't be upset by another case. Limits are tested at the last allowed size
  // and one beyond, and the 20000 levels test a path far beyond.
  const struct {
    QString path;
    Status expected;
  } keys[] = {
      {QStringLiteral("A\\") + k255, Status::Ok},
      {QStringLiteral("B\\") + k256 + QStringLiteral("\\C"), Status::NameTooLong},
      {chain(QStringLiteral("d"), kMaxKeyDepth), Status::Ok},
      {chain(QStringLiteral("e"), kMaxKeyDepth + 1), Status::TooDeep},
      {chain(QStringLiteral("f"), 20000), Status::TooDeep},
  };
  for (const auto &c : keys) {
    // The first name serves as a short label in messages, since printing a path of thousands of
    // levels would bury the result.
    const QString top = c.path.section(QLatin1Char('\\'), 0, 0);
    Key k;
    EXPECT_EQ(createKey(Root::LocalMachine, c.path, k), c.expected) << top.toStdString();
    // Opening a path beyond the limits must give the same status as creating it, not NotFound, so
    // callers can tell an impossible path from an absent key.
    EXPECT_EQ(openKey(Root::LocalMachine, c.path, k), c.expected) << top.toStdString();
    Key topKey;
    if (c.expected == Status::Ok) {
      // Deletes just the last key of the path. The keys above it stay, which does no harm as no
      // other case uses them.
      EXPECT_EQ(deleteKey(Root::LocalMachine, c.path), Status::Ok) << top.toStdString();
    } else {
      EXPECT_EQ(deleteKey(Root::LocalMachine, c.path), c.expected) << top.toStdString();
      // Nothing of the path was created, not even the keys above the fault.
      EXPECT_EQ(openKey(Root::LocalMachine, top, topKey), Status::NotFound) << top.toStdString();
    }
  }

  Key k = create(QStringLiteral("Software\\Tovu\\Values"));
  const QString v16383(kMaxValueNameLength, QLatin1Char('v')), v16384(kMaxValueNameLength + 1, QLatin1Char('v'));
  put(k, v16383, QStringLiteral("at the limit"));
  EXPECT_EQ(values(k), QStringList{v16383});
  EXPECT_EQ(data(k, v16383), QByteArray("at the limit\0", 13));
  uint32_t longest = 0;
  ASSERT_EQ(queryInfo(k, longest), Status::Ok);
  EXPECT_EQ(longest, uint32_t(kMaxValueNameLength));

  uint32_t type = 0, size = 0;
  QByteArray d;
  // Writing, reading, querying and deleting must each refuse the name that is one character too
  // long. The list afterwards shows that it was neither stored nor cut to the name at the limit.
  EXPECT_EQ(setValue(k, v16384, TypeSz, QByteArray("x", 2)), Status::NameTooLong);
  EXPECT_EQ(readValue(k, v16384, type, d), Status::NameTooLong);
  EXPECT_EQ(queryValue(k, v16384, &type, nullptr, &size), Status::NameTooLong);
  EXPECT_EQ(deleteValue(k, v16384), Status::NameTooLong);
  EXPECT_EQ(values(k), QStringList{v16383});
  EXPECT_EQ(deleteValue(k, v16383), Status::Ok);

  // The sentences the importer and other callers show.
  EXPECT_TRUE(keyPathProblem(QStringLiteral("A\\") + k255).isEmpty());
  EXPECT_TRUE(keyPathProblem(QStringLiteral("A\\") + k256).contains(QStringLiteral("at most 255")));
  EXPECT_TRUE(keyPathProblem(chain(QStringLiteral("x"), 513)).contains(QStringLiteral("513 levels")));
  EXPECT_TRUE(valueNameProblem(v16383).isEmpty());
  EXPECT_TRUE(valueNameProblem(v16384).contains(QStringLiteral("at most 16,383")));
}

// A call the store refuses before it touches the file (a name or path beyond
// its limits, a key deleted meanwhile) fails the batch it was made in, so the
// writes before and after it are not stored without it.
TEST_F(RegistryTest, ARefusedCallFailsItsBatch) {
  const QString longName(kMaxValueNameLength + 1, QLatin1Char('v'));
  const QString longKey(kMaxKeyNameLength + 1, QLatin1Char('k'));
  Key base = create(QStringLiteral("Software\\Tovu\\Base"));
  put(base, QStringLiteral("old"), QStringLiteral("1"));
  // Each entry makes one refused call and checks its status. The key is passed in by the loop,
  // though just the first entry uses it.
  const struct {
    const char *what;
    std::function<void(const Key &)> refused;
  } cases[] = {
      {"value name too long", [&](const Key &k) { EXPECT_EQ(setValue(k, longName, TypeSz, QByteArray("x", 2)), Status::NameTooLong); }},
      {"key name too long",
       [&](const Key &) {
         Key deep;
         EXPECT_EQ(createKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\") + longKey, deep), Status::NameTooLong);
       }},
      {"key too deep",
       [&](const Key &) {
         Key deep;
         EXPECT_EQ(createKey(Root::LocalMachine, chain(QStringLiteral("d"), kMaxKeyDepth + 1), deep), Status::TooDeep);
       }},
      {"key deleted meanwhile",
       [&](const Key &) {
         // The key is created and deleted inside the batch, so the handle is stale when written
         // to. The enclosing batch must then fail like the others.
         Key gone = create(QStringLiteral("Software\\Tovu\\Gone"));
         ASSERT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Gone")), Status::Ok);
         EXPECT_EQ(setValue(gone, QStringLiteral("v"), TypeSz, QByteArray("x", 2)), Status::NotFound);
       }},
  };
  for (const auto &c : cases) {
    {
      Batch b(Root::LocalMachine);
      ASSERT_TRUE(b.ok());
      // One change comes before the refused call and one after it. If either were stored, the list
      // after the batch would lack "old" or contain "new".
      ASSERT_EQ(deleteValue(base, QStringLiteral("old")), Status::Ok);
      c.refused(base);
      put(base, QStringLiteral("new"), QStringLiteral("2"));
      EXPECT_FALSE(b.commit()) << c.what;
    }
    // Because the batch was undone, "old" is back, and the next case starts from the same state.
    EXPECT_EQ(values(base), QStringList{QStringLiteral("old")}) << c.what;
  }
  // Deleting what cannot exist refuses nothing: the batch stores the rest.
  {
    Batch b(Root::LocalMachine);
    // The same name fails a batch when written but not when deleted: no value of that name can
    // exist, so skipping the deletion loses nothing.
    EXPECT_EQ(deleteValue(base, longName), Status::NameTooLong);
    EXPECT_EQ(deleteValue(base, QStringLiteral("missing")), Status::NotFound);
    EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Missing")), Status::NotFound);
    put(base, QStringLiteral("new"), QStringLiteral("2"));
    EXPECT_TRUE(b.commit());
  }
  EXPECT_EQ(values(base), (QStringList{QStringLiteral("old"), QStringLiteral("new")}));
}

// Store file size once every connection is closed (which folds the log back
// into the file).
qint64 storeSize(const QString &folder) {
  resetConnections();
  return QFileInfo(folder + QStringLiteral("/machine.db")).size();
}

TEST(RegistryStoreSize, GrowsWithTheKeysNotWithTheirDepth) {
  // The same 500 keys of 24-character names, once as a chain 500 levels deep
  // and once side by side: they take about the same room.
  const QString name = QStringLiteral("a-key-name-of-24-letters");
  qint64 sizes[2] = {};
  // Round 0 puts the keys side by side, round 1 as a chain. Each round has its own store, so the
  // sizes don't add up.
  for (int deep = 0; deep < 2; ++deep) {
    TempRegistry store;
    // The size of the store before any key is made is subtracted later, leaving just the growth
    // caused by the keys.
    const qint64 empty = storeSize(store.path());
    Batch batch(Root::LocalMachine);
    QString path = QStringLiteral("Software");
    Key k;
    for (int i = 0; i < 500; ++i) {
      // Appends three digits, 000 to 499, so names are unique when side by side and all have the
      // same length in both rounds.
      const QString leaf = name + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
      ASSERT_EQ(createKey(Root::LocalMachine, deep ? path + QLatin1Char('\\') + leaf : QStringLiteral("Software\\") + leaf, k), Status::Ok);
      if (deep)
        path += QLatin1Char('\\') + leaf;
    }
    ASSERT_TRUE(batch.commit());
    sizes[deep] = storeSize(store.path()) - empty;
  }
  // At least 12,000 bytes must have been added. This guards against measuring a file that the
  // writes have not reached, which would make the comparison below meaningless.
  EXPECT_GT(sizes[0], 500 * 24);
  // Storing the whole path with each key would cost far more: with about 28 characters a level,
  // 500 levels add up to 28 * 125,250, or some 3.5 million characters, against about 14,000 side
  // by side.
  EXPECT_LT(sizes[1], 2 * sizes[0]) << "side by side " << sizes[0] << " bytes, as a chain " << sizes[1];
}

TEST_F(RegistryTest, AStoreOfTheLayoutBeforeIsMovedOnOpenAndKeepsEverything) {
  {
    // What builds before this one made: every key row with its whole folded
    // path under a unique index.
    sqlite3 *db = nullptr;
    // No registry call has been made in this test yet, so sqlite3_open starts the file and the
    // tables below are its whole content.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(store.path() + QStringLiteral("/machine.db")).constData(), &db), SQLITE_OK);
    // Keys are linked by parent id: Products is 7, under Tovu 3, under Software 2, under the
    // unnamed key 1. The gap in the ids, the non-ASCII name and the two values check that the move
    // keeps order, folding and the link from values to keys. The data is cast to a blob with a
    // zero appended, as put() would store it.
    const char *old =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name TEXT NOT NULL,"
        "  fold TEXT NOT NULL UNIQUE);"
        "CREATE INDEX keys_by_parent ON keys(parent, id);"
        "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,"
        "  fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));"
        "CREATE INDEX vals_by_key ON vals(key, id);"
        "INSERT INTO keys VALUES(1, 0, '', ''), (2, 1, 'Software', 'software'), (3, 2, 'Tovu', 'software\\tovu'),"
        "  (7, 3, 'Products', 'software\\tovu\\products'), (8, 3, 'Äpfel', 'software\\tovu\\äpfel');"
        "INSERT INTO vals VALUES(1, 7, 'Demo', 'demo', 1, CAST('D1' || char(0) AS BLOB)),"
        "  (2, 7, 'Other', 'other', 1, CAST('O2' || char(0) AS BLOB));";
    ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Drops any connections, so the next call opens the file just written by hand.
  resetConnections();

  Key products;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("SOFTWARE\\tovu\\PRODUCTS"), products), Status::Ok);
  EXPECT_EQ(values(products), (QStringList{"Demo", "Other"}));
  EXPECT_EQ(data(products, QStringLiteral("demo")), QByteArray("D1\0", 3));
  Key tovu;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu"), tovu), Status::Ok);
  EXPECT_EQ(subkeys(tovu), (QStringList{"Products", "Äpfel"}));
  Key same;
  // SQLite's built-in NOCASE folds just ASCII letters, so finding Ä under ä shows that names are
  // folded by other means after the move as well.
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\äPFEL"), same), Status::Ok);

  // It goes on as a store of today: new keys beside and below the old ones,
  // an old key found again under another case, deletions.
  Key options = create(QStringLiteral("Software\\Tovu\\äPFEL\\Options"));
  put(options, QStringLiteral("ShowTOC"), QStringLiteral("1"));
  create(QStringLiteral("software\\TOVU\\products"));
  // Still two subkeys: creating a moved key again under another case found the old row and added
  // no duplicate.
  EXPECT_EQ(subkeys(tovu), (QStringList{"Products", "Äpfel"}));
  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Äpfel")), Status::HasSubkeys);
  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Äpfel\\Options")), Status::Ok);
  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Äpfel")), Status::Ok);

  // Opened again, as moved.
  resetConnections();
  // This opening meets a store that has already been moved and must leave its values as they are.
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Products"), products), Status::Ok);
  EXPECT_EQ(values(products), (QStringList{"Demo", "Other"}));
}

TEST(ExpandEnvironment, ReplacesKnownReferencesAndKeepsTheRest) {
  qputenv("TOVU_TEST_DIR", "/tmp/docs");
  qunsetenv("TOVU_TEST_UNSET");
  // Unknown references stay as written. In the third case the first name is unset, so its closing
  // percent sign is free to open the next reference: "%TOVU_TEST_UNSET" is kept and
  // "%TOVU_TEST_DIR%" becomes /tmp/docs. A lone percent sign and an empty pair stay too.
  const struct {
    const char *in, *out;
  } cases[] = {
      {"%TOVU_TEST_DIR%\\a.doc", "/tmp/docs\\a.doc"},
      {"x%TOVU_TEST_UNSET%y", "x%TOVU_TEST_UNSET%y"},
      {"%TOVU_TEST_UNSET%TOVU_TEST_DIR%", "%TOVU_TEST_UNSET/tmp/docs"},
      {"50%", "50%"},
      {"%%", "%%"},
      {"", ""},
      {"a%TOVU_TEST_DIR%b%TOVU_TEST_DIR%", "a/tmp/docsb/tmp/docs"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(expandEnvironment(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(RegistryTest, TwoProcessesWriteOneStoreAtOnce) {
  const QString child = QStringLiteral(TOVU_BIN_DIR "/registry_writer_child");
  // Both children start before this process writes, so three writers compete for the same file.
  // Each is given its own prefix and a count of 300.
  QProcess a, b;
  a.start(child, {QStringLiteral("a"), QStringLiteral("300")});
  b.start(child, {QStringLiteral("b"), QStringLiteral("300")});
  // This process writes and reads too, meanwhile.
  Key k = create(QStringLiteral("Software\\Race"));
  for (int i = 0; i < 300; ++i)
    put(k, QStringLiteral("c%1").arg(i), QStringLiteral("c%1").arg(i));
  // The values must not be counted until both children have ended, and the exit codes then tell
  // whether a child had trouble of its own.
  ASSERT_TRUE(a.waitForFinished(120000));
  ASSERT_TRUE(b.waitForFinished(120000));
  EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
  EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

  const QStringList names = values(k);
  // The total of 3 * 300 rules out extra names, and the loop below checks each expected one, so
  // together they show that no write was lost.
  EXPECT_EQ(names.size(), 900);
  for (const char *p : {"a", "b", "c"})
    for (int i = 0; i < 300; ++i)
      EXPECT_TRUE(names.contains(QString::fromLatin1(p) + QString::number(i))) << p << i;
}

// Keeps the write wait of a test and restores the one before.
struct WriteWaitFor {
  // The old wait is read in the initializer, before the body sets the new one. The other way
  // round, the destructor would restore the new value.
  explicit WriteWaitFor(int ms) : before(writeWait()) { setWriteWait(ms); }
  ~WriteWaitFor() { setWriteWait(before); }
  int before;
};

TEST_F(RegistryTest, DuringAnotherProgramsLongWriteReadersReadAndWritesGiveUpBusy) {
  Key held = create(QStringLiteral("Software\\Tovu\\Held"));
  put(held, QStringLiteral("v"), QStringLiteral("committed"));
  // The value is committed and the connections are closed before the child starts, so this process
  // holds nothing that could stand in the way of its lock.
  resetConnections();

  QProcess writer;
  writer.start(QStringLiteral(TOVU_BIN_DIR "/registry_holder_child"), QStringList());
  // Waiting for the child's line makes sure that its lock is held before the calls below are
  // tried.
  ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
  ASSERT_EQ(writer.readAllStandardOutput(), QByteArray("holding\n"));
  // The writer keeps its lock until told (or for 30 s) and says "releasing"
  // before it lets go: any call below that waited for it would return only
  // after that line.
  const auto writerStillHolds = [&writer] {
    writer.waitForReadyRead(100);
    return writer.state() == QProcess::Running && !writer.readAllStandardOutput().contains("releasing");
  };

  {
    // A program starting now reads at once what was committed, although
    // it would wait far longer than the writer holds before giving up.
    WriteWaitFor patient(60000);
    resetConnections();
    Key k;
    ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Held"), k), Status::Ok);
    EXPECT_EQ(data(k, QStringLiteral("v")), QByteArray("committed\0", 10));
    EXPECT_TRUE(writerStillHolds());
  }
  {
    // A write waits its bound and then says the store is busy.
    WriteWaitFor brief(300);
    resetConnections();
    // The import has to report the lock as a busy store, not as one that can't be opened, since
    // the first passes with time and the second suggests a damaged or unreachable file.
    const ImportResult r = importSettingsBytes(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Imported]\n\"v\"=\"1\"\n", QStringLiteral("busy.gvs"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("busy"))) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(QStringLiteral("could not be opened"))) << r.error.toStdString();
    Key k;
    ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Held"), k), Status::Ok);
    // Reading worked on the line before, so Busy comes from writing alone. Setting, deleting and
    // starting a batch each have to report it.
    EXPECT_EQ(setValue(k, QStringLiteral("w"), TypeSz, QByteArray("1", 2)), Status::Busy);
    EXPECT_EQ(deleteValue(k, QStringLiteral("v")), Status::Busy);
    Batch batch(Root::LocalMachine);
    EXPECT_EQ(batch.status(), Status::Busy);
    EXPECT_TRUE(writerStillHolds());
  }

  // A line of input tells the child to let go, and closing the channel ends its input.
  writer.write("\n");
  writer.closeWriteChannel();
  ASSERT_TRUE(writer.waitForFinished(30000));
  EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
  // The same text as in the refused import now goes in, which shows that the lock was the sole
  // cause of the failure.
  const ImportResult r =
      importSettingsBytes("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Imported]\n\"v\"=\"1\"\n");
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  // The handle dates from before the connections were reset, and it still finds its key through a
  // new one.
  EXPECT_EQ(data(held, QStringLiteral("v")), QByteArray("committed\0", 10)); // the writer's change was rolled back
}

} // namespace
