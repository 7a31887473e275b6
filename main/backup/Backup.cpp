#include "main/backup/Backup.h"

#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace {

// Where a writer reads: the machine-wide tree or the per-user area, under one
// app word.
class Source {
public:
  Source(bool perUser, const QString &app) : perUser_(perUser), app_(app) {}

  QString value(const QString &section, const QString &name) const {
    return perUser_ ? GetUserSetting(app_, section, name, QString()) : GetMachineSetting(app_, section, name, QString());
  }
  SettingsTable rows(const QString &section) const {
    return perUser_ ? GetAllUserSettings(app_, section) : GetAllMachineSettings(app_, section);
  }

private:
  bool perUser_;
  QString app_;
};

struct Words {
  QString list, topics, toolkit;
};

QString sub(const QString &path, const QString &child) { return path + QLatin1Char('\\') + child; }

void writeRows(SettingsFileWriter &w, const SettingsTable &rows) {
  for (const auto &row : rows)
    w.valueLine(row.first, row.second);
}

// One Product's blocks. `readPath` is where its keys are read (the words of
// the source), `treePath` the key it has in the settings tree.
void writeProduct(SettingsFileWriter &w, const Source &src, const Words &words, const QString &readPath,
                  const QString &treePath, bool installed) {
  w.emptyLine();
  w.keyHeader(treePath);
  w.valueLine(tree::kCreationDate, src.value(readPath, tree::kCreationDate));

  w.emptyLine();
  w.keyHeader(sub(treePath, tree::kDependencies));

  w.emptyLine();
  w.keyHeader(sub(treePath, tree::kIndexTable));
  writeRows(w, src.rows(sub(readPath, tree::kIndexTable)));

  w.emptyLine();
  w.keyHeader(sub(treePath, tree::kMatrix));
  writeRows(w, src.rows(sub(readPath, tree::kMatrix)));

  w.emptyLine();
  w.keyHeader(sub(treePath, tree::kTopics));
  writeRows(w, src.rows(sub(readPath, words.topics)));

  if (installed) {
    // An installed Product's topics added with the Toolkit. Without any, this
    // leaves two empty lines before the options.
    w.emptyLine();
    const SettingsTable toolkitTopics = src.rows(sub(sub(readPath, words.toolkit), words.topics));
    if (!toolkitTopics.isEmpty()) {
      w.keyHeader(sub(treePath, tree::kToolkit));
      w.emptyLine();
      w.keyHeader(sub(treePath, tree::kToolkitTopics));
      writeRows(w, toolkitTopics);
    }
  }

  // The options other than the document paths in their own order, then every
  // path option by name, present or not.
  w.emptyLine();
  w.keyHeader(sub(treePath, tree::kOptions));
  const QString options = sub(readPath, tree::kOptions);
  for (const auto &row : src.rows(options))
    if (!tree::isPathOption(row.first))
      w.valueLine(row.first, row.second);
  for (const QString &name : tree::pathOptionNames())
    w.valueLine(name, src.value(options, name));

  w.emptyLine();
  w.keyHeader(sub(treePath, tree::kSmartFields));
  writeRows(w, src.rows(sub(readPath, tree::kSmartFields)));
}

SettingsFileWriter compose(const Source &src, const Words &words) {
  SettingsFileWriter w;

  w.keyHeader(tree::kProducts);
  QStringList installed;
  for (const auto &row : src.rows(words.list)) {
    w.valueLine(row.first, row.second);
    installed << row.second;
  }

  QStringList fromToolkit;
  const SettingsTable toolkitList = src.rows(sub(words.toolkit, words.list));
  if (toolkitListIsWritten(toolkitList)) {
    w.emptyLine();
    w.keyHeader(tree::kToolkitProducts);
    for (const auto &row : toolkitList) {
      w.valueLine(row.first, row.second);
      fromToolkit << row.second;
    }
  }

  // A key listed twice is written twice.
  for (const QString &key : installed)
    if (productKeyNamesAKey(key))
      writeProduct(w, src, words, key, key, true);
  for (const QString &key : fromToolkit)
    if (productKeyNamesAKey(key))
      writeProduct(w, src, words, sub(words.toolkit, key), tree::productKeyPath(key, true), false);

  w.emptyLine();
  w.emptyLine();
  w.emptyLine();
  return w;
}

} // namespace

bool productKeyNamesAKey(const QString &productKey) {
  if (productKey.isEmpty())
    return false;
  for (const QString &part : productKey.split(QLatin1Char('\\')))
    if (part.isEmpty())
      return false;
  return true;
}

bool toolkitListIsWritten(const SettingsTable &toolkitList) {
  return !toolkitList.isEmpty() && !toolkitList.first().first.isEmpty();
}

SettingsFileWriter composeBackup(const QString &app, const QString &listWord, const QString &topicsWord,
                                 const QString &toolkitWord) {
  return compose(Source(false, app), Words{listWord, topicsWord, toolkitWord});
}

WriteResult BackupSettings(const QString &file, const QString &app, const QString &listWord,
                           const QString &topicsWord, const QString &toolkitWord) {
  return composeBackup(app, listWord, topicsWord, toolkitWord).save(file);
}

SettingsFileWriter composeConvertedSettings(const QString &app, const QString &listWord, const QString &topicsWord,
                                            const QString &toolkitWord) {
  return compose(Source(true, app), Words{listWord, topicsWord, toolkitWord});
}

WriteResult WriteConvertedSettings(const QString &file, const QString &app, const QString &listWord,
                                   const QString &topicsWord, const QString &toolkitWord) {
  return composeConvertedSettings(app, listWord, topicsWord, toolkitWord).save(file);
}
