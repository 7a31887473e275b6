#pragma once
// A settings store with a Product in it, then damaged in one of the ways a
// disk or a careless copy damages a file, for the tests that a damaged store
// is never taken for an empty one. The store lives in the folder that
// TOVU_REGISTRY names (a TempRegistry); bytes() is what its file holds after
// the damage, for checking that nothing was changed.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>

#include "platform/registry/Registry.h"

enum class StoreDamage {
  Truncated,    // the file cut to half its length
  GarbagePages, // every page after the first overwritten
  RandomBytes,  // the whole file random bytes
};

inline const char *describe(StoreDamage d) {
  switch (d) {
  case StoreDamage::Truncated:
    return "truncated";
  case StoreDamage::GarbagePages:
    return "garbage pages";
  case StoreDamage::RandomBytes:
    return "random bytes";
  }
  return "";
}

inline constexpr StoreDamage kStoreDamages[] = {StoreDamage::Truncated, StoreDamage::GarbagePages,
                                                StoreDamage::RandomBytes};

class DamagedStore {
public:
  explicit DamagedStore(StoreDamage damage) {
    // Enough values for many pages, so that every kind of damage hits them.
    {
      reg::Batch batch(reg::Root::LocalMachine);
      auto put = [](const QString &path, const QString &name, const QString &text) {
        reg::Key key;
        EXPECT_EQ(reg::createKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\") + path, key), reg::Status::Ok);
        EXPECT_EQ(reg::setValue(key, name, reg::TypeSz, text.toUtf8() + '\0'), reg::Status::Ok);
        reg::closeKey(key);
      };
      put(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
      put(QStringLiteral("DEMO"), QStringLiteral("CreationDate"), QStringLiteral("today"));
      for (int k = 0; k < 400; ++k)
        put(QStringLiteral("DEMO\\Topics"), QStringLiteral("Topic %1").arg(k),
            QStringLiteral("/docs/topic-%1-%2.doc").arg(k).arg(QString(40, QLatin1Char('x'))));
      EXPECT_TRUE(batch.commit());
    }
    reg::resetConnections(); // closed: the file holds everything
    file_ = reg::storeDirectory() + QStringLiteral("/machine.db");
    QFile f(file_);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    EXPECT_GT(bytes.size(), 16384);
    switch (damage) {
    case StoreDamage::Truncated:
      bytes.truncate(bytes.size() / 2);
      break;
    case StoreDamage::GarbagePages:
      for (qsizetype i = 4096; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i & 0x3F));
      break;
    case StoreDamage::RandomBytes:
      for (char &c : bytes)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
      break;
    }
    f.resize(0);
    f.seek(0);
    f.write(bytes);
    f.close();
    bytes_ = bytes;
    reg::resetConnections();
  }

  QString file() const { return file_; }
  // What the store's file holds now.
  QByteArray now() const {
    QFile f(file_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // What it held right after the damage.
  const QByteArray &bytes() const { return bytes_; }

private:
  QString file_;
  QByteArray bytes_;
};
