#include "common/SettingsBackup.h"

#include "common/ProductKey.h"
#include "settings/SettingsTree.h"

namespace {

QString sub(const QString &path, const QString &child) { return path + QLatin1Char('\\') + child; }

// One Product as the backup writes it. `readPath` is where its keys are read
// (the words of the source), `treePath` the key it has in the settings tree.
ProductSettings readProduct(const SettingsSource &src, const BackupWords &words, const QString &readPath,
                            const QString &treePath, bool installed) {
  ProductSettings p;
  p.treePath = treePath;
  p.creationDate = src.value(readPath, tree::kCreationDate);
  p.indexTable = src.rows(sub(readPath, tree::kIndexTable));
  p.matrix = src.rows(sub(readPath, tree::kMatrix));
  p.topics = src.rows(sub(readPath, words.topics));
  if (installed)
    p.toolkitTopics = src.rows(sub(sub(readPath, words.toolkit), words.topics));
  const QString options = sub(readPath, tree::kOptions);
  p.options = optionsWithPathsLast(src.rows(options), [&](const QString &name) { return src.value(options, name); });
  p.smartFields = src.rows(sub(readPath, tree::kSmartFields));
  return p;
}

} // namespace

void SettingsSource::fail(const QString &error) const {
  if (error_.isEmpty())
    error_ = error;
}

bool SettingsSource::readable() const {
  QString error;
  if (!SettingsStoreReadable(area_, error))
    fail(error);
  return !failed();
}

QString SettingsSource::value(const QString &section, const QString &name) const {
  QString text, error;
  if (!ReadSetting(area_, app_, section, name, text, error))
    fail(error);
  return text;
}

SettingsTable SettingsSource::rows(const QString &section) const {
  SettingsTable table;
  QString error;
  if (!ReadAllSettings(area_, app_, section, table, error))
    fail(error);
  return table;
}

SettingsFileWriter composeSettingsBackup(const SettingsSource &src, const BackupWords &words) {
  SettingsFileWriter w;
  if (!src.readable()) {
    w.fail(src.error());
    return w;
  }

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

  for (const QString &key : installed)
    if (isUsableProductKey(key))
      writeProductBlocks(w, readProduct(src, words, key, key, true), ProductLayout{.toolkitTopicsSlot = true});
  for (const QString &key : fromToolkit)
    if (isUsableProductKey(key))
      writeProductBlocks(w, readProduct(src, words, sub(words.toolkit, key), tree::productKeyPath(key, true), false),
                         ProductLayout{.toolkitTopicsSlot = false});

  w.emptyLines(3);
  if (src.failed())
    w.fail(src.error());
  return w;
}

bool toolkitListIsWritten(const SettingsTable &toolkitList) {
  return !toolkitList.isEmpty() && !toolkitList.first().first.isEmpty();
}
