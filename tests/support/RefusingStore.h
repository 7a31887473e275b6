#pragma once
// Makes the machine-wide settings store refuse every write of a value with
// a given name (as a full disk or a failing medium would refuse it), for the
// life of the object. The store must already exist (any setting written).
// Link SQLite::SQLite3.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sqlite3.h>

#include "platform/registry/Registry.h"

class RefusingStore {
public:
  explicit RefusingStore(const QString &valueName) {
    exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS refuse_insert BEFORE INSERT ON vals WHEN NEW.fold = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                        "CREATE TRIGGER IF NOT EXISTS refuse_update BEFORE UPDATE ON vals WHEN NEW.fold = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
             .arg(valueName.toCaseFolded().replace(QLatin1Char('\''), QStringLiteral("''"))));
  }
  ~RefusingStore() { exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_insert; DROP TRIGGER IF EXISTS refuse_update;")); }
  RefusingStore(const RefusingStore &) = delete;
  RefusingStore &operator=(const RefusingStore &) = delete;

private:
  static void exec(const QString &sql) {
    const QByteArray file = QFile::encodeName(reg::storeDirectory() + QStringLiteral("/machine.db"));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 5000);
      sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
  }
};
