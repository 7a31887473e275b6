#include "platform/registry/Registry.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include "tests/support/TempRegistry.h"

using namespace reg;

namespace {

class RegistryTest : public ::testing::Test {
protected:
  TempRegistry store;

  Key create(const QString &path, Root root = Root::LocalMachine) {
    Key k;
    EXPECT_EQ(createKey(root, path, k), Status::Ok) << path.toStdString();
    return k;
  }
  static void put(const Key &k, const QString &name, const QString &text) {
    QByteArray d = text.toUtf8();
    d.append('\0');
    ASSERT_EQ(setValue(k, name, TypeSz, d), Status::Ok);
  }
  static QStringList values(const Key &k) {
    QStringList out;
    QString name;
    for (uint32_t i = 0; enumValue(k, i, name) == Status::Ok; ++i)
      out << name;
    return out;
  }
  static QStringList subkeys(const Key &k) {
    QStringList out;
    QString name;
    for (uint32_t i = 0; enumKey(k, i, name) == Status::Ok; ++i)
      out << name;
    return out;
  }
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
  EXPECT_EQ(data(other, QStringLiteral("DEMO product")), QByteArray("Demo\0", 5));

  // Writing under another case replaces the value and keeps its first spelling.
  put(other, QStringLiteral("demo PRODUCT"), QStringLiteral("Other"));
  EXPECT_EQ(values(k), QStringList{QStringLiteral("Demo Product")});
  EXPECT_EQ(data(k, QStringLiteral("Demo Product")), QByteArray("Other\0", 6));

  // A key created again under another case is the same key, spelled as first.
  Key parent;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu"), parent), Status::Ok);
  create(QStringLiteral("software\\TOVU\\products"));
  EXPECT_EQ(subkeys(parent), QStringList{QStringLiteral("Products")});
}

TEST_F(RegistryTest, ValuesKeepCreationOrder) {
  Key k = create(QStringLiteral("Software\\Tovu\\Order"));
  for (const char *n : {"c", "a", "b", "d"})
    put(k, QString::fromLatin1(n), QStringLiteral("1"));
  EXPECT_EQ(values(k), (QStringList{"c", "a", "b", "d"}));

  put(k, QStringLiteral("a"), QStringLiteral("rewritten")); // keeps its place
  EXPECT_EQ(values(k), (QStringList{"c", "a", "b", "d"}));

  ASSERT_EQ(deleteValue(k, QStringLiteral("A")), Status::Ok);
  put(k, QStringLiteral("a"), QStringLiteral("again")); // deleted and written again: moves to the end
  EXPECT_EQ(values(k), (QStringList{"c", "b", "d", "a"}));

  // Positions can also be asked out of order.
  QString name;
  EXPECT_EQ(enumValue(k, 2, name), Status::Ok);
  EXPECT_EQ(name, QStringLiteral("d"));
  EXPECT_EQ(enumValue(k, 0, name), Status::Ok);
  EXPECT_EQ(name, QStringLiteral("c"));
  EXPECT_EQ(enumValue(k, 4, name), Status::NoMoreItems);
}

TEST_F(RegistryTest, CreateMakesMissingParentsAndSubkeysEnumerateInOrder) {
  create(QStringLiteral("Software\\Tovu\\P\\Options"));
  create(QStringLiteral("Software\\Tovu\\P\\Topics"));
  create(QStringLiteral("Software\\Tovu\\P\\Dependencies\\Matrix"));
  Key p;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P"), p), Status::Ok);
  EXPECT_EQ(subkeys(p), (QStringList{"Options", "Topics", "Dependencies"}));
}

TEST_F(RegistryTest, KeyWithSubkeysIsNotDeleted) {
  Key leaf = create(QStringLiteral("Software\\Tovu\\P\\Dependencies\\Matrix"));
  Key mid;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies"), mid), Status::Ok);
  put(mid, QStringLiteral("kept"), QStringLiteral("yes"));

  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies")), Status::HasSubkeys);
  EXPECT_EQ(data(mid, QStringLiteral("kept")), QByteArray("yes\0", 4));

  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies\\Matrix")), Status::Ok);
  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies")), Status::Ok);
  Key gone;
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies"), gone), Status::NotFound);
  EXPECT_EQ(deleteKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\P\\Dependencies")), Status::NotFound);
  // A handle to a deleted key reads and writes nothing.
  EXPECT_EQ(setValue(leaf, QStringLiteral("x"), TypeSz, QByteArray("1", 2)), Status::NotFound);
}

TEST_F(RegistryTest, QueryReportsTypeAndSizeBeforeData) {
  Key k = create(QStringLiteral("Software\\Tovu\\Q"));
  put(k, QStringLiteral("text"), QStringLiteral("abc"));
  put(k, QStringLiteral("empty"), QString());
  ASSERT_EQ(setValue(k, QStringLiteral("nothing"), TypeBinary, QByteArray()), Status::Ok);

  uint32_t type = 0, size = 0;
  EXPECT_EQ(queryValue(k, QStringLiteral("text"), &type, nullptr, &size), Status::MoreData);
  EXPECT_EQ(type, uint32_t(TypeSz));
  EXPECT_EQ(size, 4u);
  char buf[8] = {};
  size = sizeof buf;
  EXPECT_EQ(queryValue(k, QStringLiteral("text"), &type, buf, &size), Status::Ok);
  EXPECT_STREQ(buf, "abc");

  size = 0;
  EXPECT_EQ(queryValue(k, QStringLiteral("empty"), &type, nullptr, &size), Status::MoreData); // the terminator
  size = 0;
  EXPECT_EQ(queryValue(k, QStringLiteral("nothing"), &type, nullptr, &size), Status::Ok);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(queryValue(k, QStringLiteral("missing"), &type, nullptr, &size), Status::NotFound);

  uint32_t longest = 0;
  ASSERT_EQ(queryInfo(k, longest), Status::Ok);
  EXPECT_EQ(longest, 7u);
}

TEST_F(RegistryTest, ClassesRootIsAViewOfMachineClasses) {
  Key k = create(QStringLiteral(".gvs"), Root::ClassesRoot);
  put(k, QString(), QStringLiteral("Tovu.Settings"));
  Key same;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("SOFTWARE\\Classes\\.gvs"), same), Status::Ok);
  EXPECT_EQ(data(same, QString()), QByteArray("Tovu.Settings\0", 14));
}

TEST_F(RegistryTest, UserAndMachineStoresAreSeparate) {
  Key m = create(QStringLiteral("Software\\Tovu"));
  put(m, QStringLiteral("v"), QStringLiteral("machine"));
  Key u;
  EXPECT_EQ(openKey(Root::CurrentUser, QStringLiteral("Software\\Tovu"), u), Status::NotFound);
}

TEST_F(RegistryTest, MalformedPathsAreRefused) {
  Key k;
  EXPECT_EQ(createKey(Root::LocalMachine, QStringLiteral("Software\\\\Tovu"), k), Status::BadArgument);
  EXPECT_EQ(createKey(Root::LocalMachine, QStringLiteral("\\Software"), k), Status::BadArgument);
  EXPECT_EQ(deleteKey(Root::LocalMachine, QString()), Status::BadArgument);
  // Names are data: quotes and SQL-looking text are just names.
  Key odd = create(QStringLiteral("Software\\a'; DROP TABLE keys; --\\\"x\""));
  put(odd, QStringLiteral("'"), QStringLiteral("\""));
  Key again;
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\A'; drop table KEYS; --\\\"X\""), again), Status::Ok);
}

TEST_F(RegistryTest, BatchCommitsTogetherOrNotAtAll) {
  {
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
    EXPECT_FALSE(outer.commit());
  }
  EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Half"), k), Status::NotFound);
}

TEST(ExpandEnvironment, ReplacesKnownReferencesAndKeepsTheRest) {
  qputenv("TOVU_TEST_DIR", "/tmp/docs");
  qunsetenv("TOVU_TEST_UNSET");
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
  QProcess a, b;
  a.start(child, {QStringLiteral("a"), QStringLiteral("300")});
  b.start(child, {QStringLiteral("b"), QStringLiteral("300")});
  // This process writes and reads too, meanwhile.
  Key k = create(QStringLiteral("Software\\Race"));
  for (int i = 0; i < 300; ++i)
    put(k, QStringLiteral("c%1").arg(i), QStringLiteral("c%1").arg(i));
  ASSERT_TRUE(a.waitForFinished(120000));
  ASSERT_TRUE(b.waitForFinished(120000));
  EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
  EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

  const QStringList names = values(k);
  EXPECT_EQ(names.size(), 900);
  for (const char *p : {"a", "b", "c"})
    for (int i = 0; i < 300; ++i)
      EXPECT_TRUE(names.contains(QString::fromLatin1(p) + QString::number(i))) << p << i;
}

} // namespace
