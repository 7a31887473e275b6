#pragma once
// The main program's backup of every Product into one settings file, and the
// converting writer that turns an earlier version's per-user settings into
// the same layout under today's key names. Both are the shared backup of
// common/SettingsBackup.h, read from the machine-wide tree or from the
// per-user area.
//
// The backup passes the words "Tovu", "Products", "Topics", "Toolkit"; an
// earlier version's store is read with its own words (see Upgrade.h).

#include <QString>

#include "common/SettingsBackup.h"
#include "common/SettingsFile.h"
#include "settings/Settings.h"

// The lines of a backup of the machine-wide settings, built in memory.
SettingsFileWriter composeBackup(const QString &app, const QString &listWord, const QString &topicsWord,
                                 const QString &toolkitWord);

// Writes the backup to `file`. The file is replaced only by a completely
// written one; on any failure an existing file stays as it was and the
// result's error names the file.
WriteResult BackupSettings(const QString &file, const QString &app, const QString &listWord,
                           const QString &topicsWord, const QString &toolkitWord);

// The same lines, read from the per-user settings area under `app`.
SettingsFileWriter composeConvertedSettings(const QString &app, const QString &listWord, const QString &topicsWord,
                                            const QString &toolkitWord);

// Writes the converted per-user settings to `file`, as BackupSettings writes.
WriteResult WriteConvertedSettings(const QString &file, const QString &app, const QString &listWord,
                                   const QString &topicsWord, const QString &toolkitWord);
