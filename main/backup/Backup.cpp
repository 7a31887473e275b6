/*
 * Backs up the machine-wide settings: composeBackup stops at the lines in memory, while
 * BackupSettings also saves them and collects the omitted Products for message to report.
 */
#include "main/backup/Backup.h"

SettingsFileWriter composeBackup(const QString &app, const QString &listWord, const QString &topicsWord,
                                 const QString &toolkitWord) {
  return composeSettingsBackup(SettingsSource::machine(app), BackupWords{listWord, topicsWord, toolkitWord});
}

QString BackupResult::message(const QString &done) const {
  const QString note = leftOutOfBackup(leftOut);
  return note.isEmpty() ? done : done + QStringLiteral("\r\n\r\n") + note;
}

BackupResult BackupSettings(const QString &file, const QString &app, const QString &listWord,
                            const QString &topicsWord, const QString &toolkitWord) {
  BackupResult r;
  // Assigns only the base part, the outcome of save, so the leftOut list filled during composing
  // is kept.
  static_cast<WriteResult &>(r) =
      composeSettingsBackup(SettingsSource::machine(app), BackupWords{listWord, topicsWord, toolkitWord}, &r.leftOut)
          .save(file);
  return r;
}
