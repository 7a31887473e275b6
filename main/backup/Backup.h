#pragma once
// The backup of every Product into one settings file, and the converting
// writer that turns an earlier version's per-user settings into the same
// layout under today's key names.
//
// Both write: the installed product list, the Toolkit product list (only when
// its first row has a name), then every listed Product, installed ones first,
// with its keys in a fixed order: the key with CreationDate, Dependencies,
// IndexTable, Matrix, Topics, (for an installed Product with Toolkit topics)
// Toolkit and Toolkit\Topics, Options with its 18 path values always last,
// SmartFields; three empty lines end the file.
//
// The four words (app, list, topics, toolkit) shape only where the settings
// are read; every key header carries today's names. The backup passes "Tovu",
// "Products", "Topics", "Toolkit"; an earlier version's store is read with its
// own words (see Upgrade.h).

#include <QString>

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

// True when a ProductKey can name a key of the settings tree: not empty and
// without an empty component. A Product listed with any other key is left
// out of the files (its list row is kept), since no key can hold it and
// a file naming such a key would not load.
bool productKeyNamesAKey(const QString &productKey);

// True when a Toolkit product list is carried into a file: it has a row and
// its first row has a name.
bool toolkitListIsWritten(const SettingsTable &toolkitList);
