#pragma once
// The main program's backup of every Product into one settings file: the
// shared backup of common/SettingsBackup.h, read from the machine-wide tree.
// The backup passes the words "Tovu", "Products", "Topics", "Toolkit". The
// carry-over of an earlier version's settings writes the same layout from
// the per-user area (see Upgrade.h).

#include <QString>
#include <QStringList>

#include "common/SettingsBackup.h"
#include "common/SettingsFile.h"
#include "settings/Settings.h"

// The lines of a backup of the machine-wide settings, built in memory.
SettingsFileWriter composeBackup(const QString &app, const QString &listWord, const QString &topicsWord,
                                 const QString &toolkitWord);

// What a backup did: whether the file was written (with the error when it
// was not) and the listed Products whose keys it left out, each named.
struct BackupResult : WriteResult {
  QStringList leftOut;
  // What the user is told after a backup that wrote its file: `done`, then
  // the Products left out, if any.
  QString message(const QString &done) const;
};

// Writes the backup to `file`. The file is replaced only by a completely
// written one; on any failure an existing file stays as it was and the
// result's error names the file.
BackupResult BackupSettings(const QString &file, const QString &app, const QString &listWord,
                            const QString &topicsWord, const QString &toolkitWord);
