#include "main/backup/Backup.h"

SettingsFileWriter composeBackup(const QString &app, const QString &listWord, const QString &topicsWord,
                                 const QString &toolkitWord) {
  return composeSettingsBackup(SettingsSource::machine(app), BackupWords{listWord, topicsWord, toolkitWord});
}

WriteResult BackupSettings(const QString &file, const QString &app, const QString &listWord,
                           const QString &topicsWord, const QString &toolkitWord) {
  return composeBackup(app, listWord, topicsWord, toolkitWord).save(file);
}
