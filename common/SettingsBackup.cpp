/*
 * Reads both product lists and the keys of each listed Product from a settings area and turns them
 * into the lines of one settings file. composeSettingsBackup() runs the steps in order:
 * readBackupLists() groups the rows into Products, readListedProduct() fetches the keys of each
 * Product with an acceptable key, and writeSettingsBackup() lays out the lines. The steps share
 * indexes, so settings[i] must belong to products[i]. Read failures do not interrupt the work;
 * SettingsSource remembers the first one, and it is passed to the writer at the end.
 */
#include "common/SettingsBackup.h"

#include <QHash>

#include "common/ProductKey.h"
#include "platform/registry/SettingsLine.h"
#include "settings/SettingsTree.h"
#include "settings/cRegistry.h"

namespace {


// The ProductKey a list row gives: its text as stored (an expandable one
// unexpanded, since that is the key's name), or what a read makes of any
// other type.
QString keyOf(const SettingsData &d) {
  if (d.isText())
    return d.text;
  QString text;
  // Data that does not convert to text gives the empty key, and the row stays in its list under
  // that key.
  if (!cRegistry::asText(cRegistry::convert(d.type, d.bytes), text))
    text.clear();
  return text;
}

} // namespace

// Const because the reads are const; error_ is mutable for this. Later failures are dropped, so
// the error shown is the one that came first.
void SettingsSource::fail(const QString &error) const {
  if (error_.isEmpty())
    error_ = error;
}

QString SettingsSource::keyPath(const QString &section) const { return SettingsKeyPath(area_, app_, section); }

// The sentence of a typed read that failed in the store, as the settings
// procedures word it.
void SettingsSource::failRead(const QString &section) const {
  // The low-level status carries no sentence, so the section is read once more through
  // ReadAllSettings() just for its error text. If that second read succeeds, a general sentence
  // stands in, so the first failure is still recorded and the backup is not taken for complete.
  SettingsTable ignored;
  QString error;
  if (ReadAllSettings(area_, app_, section, ignored, error))
    error = QStringLiteral("The settings store could not be read at %1.").arg(keyPath(section));
  fail(error);
}

bool SettingsSource::readable() const {
  QString error;
  if (!SettingsStoreReadable(area_, error))
    fail(error);
  // Also false when an earlier read of this source has failed, even if the store can be read now.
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

SettingsData SettingsSource::data(const QString &section, const QString &name) const {
  reg::ReadScope snapshot(SettingsRoot(area_));
  reg::Key key;
  uint32_t type = 0;
  QByteArray bytes;
  reg::Status st = reg::openKey(SettingsRoot(area_), keyPath(section), key);
  if (st == reg::Status::Ok) {
    st = reg::readValue(key, name, type, bytes);
    reg::closeKey(key);
  }
  if (st == reg::Status::Ok)
    return SettingsData::stored(type, bytes);
  // A missing key or value is an ordinary case and gives the empty text; any other status is
  // remembered as a failure. Without this distinction a store error would look like an absent
  // setting.
  if (!reg::namesNothing(st))
    failRead(section);
  return {};
}

SettingsValues SettingsSource::values(const QString &section) const {
  reg::ReadScope snapshot(SettingsRoot(area_));
  reg::Key key;
  QList<reg::ValueEntry> entries;
  reg::Status st = reg::openKey(SettingsRoot(area_), keyPath(section), key);
  if (st == reg::Status::Ok) {
    st = reg::readAllValues(key, entries);
    reg::closeKey(key);
  }
  // Entries gathered before a failed read are dropped, so the caller gets the whole section or
  // nothing.
  if (st != reg::Status::Ok) {
    if (!reg::namesNothing(st))
      failRead(section);
    return {};
  }
  SettingsValues out;
  out.reserve(entries.size());
  for (const reg::ValueEntry &v : entries)
    if (!v.name.isEmpty() || area_ == SettingsArea::User)
      out.append(SettingsValue(v.name, SettingsData::stored(v.type, v.data)));
  return out;
}

BackupLists readBackupLists(const SettingsSource &src, const BackupWords &words) {
  BackupLists lists;
  // One index per list, so a key that stands in both lists gives two Products, each with its own
  // read path.
  QHash<QString, int> installedAt, toolkitAt;
  const auto add = [&lists](const SettingsValues &rows, bool installed, const QString &prefix,
                            QHash<QString, int> &at, QList<BackupLists::Row> &out) {
    for (const SettingsValue &row : rows) {
      const QString key = keyOf(row.data);
      // Folding makes keys that differ only in letter case one Product. Rows "A" = Tea and "B" =
      // TEA give a single entry with key Tea and two rows, and both list rows carry its index.
      const QString folded = key.toCaseFolded();
      auto it = at.find(folded);
      if (it == at.end()) {
        // The index is the size before the append below, that is, the place the new Product is
        // about to take; the two statements must stay in this order.
        it = at.insert(folded, int(lists.products.size()));
        lists.products.append(ListedProduct{key, installed, prefix.isEmpty() ? key : tree::subkey(prefix, key), {}});
      }
      lists.products[*it].rows.append(row);
      out.append(BackupLists::Row{row, *it});
    }
  };
  add(src.values(words.list), true, QString(), installedAt, lists.installed);
  // The Toolkit's list is added after the installed one, which puts the installed Products first
  // in `products`. A list whose first row has an empty name is passed over whole, so its Products
  // are neither read nor written.
  const SettingsValues toolkitList = src.values(tree::subkey(words.toolkit, words.list));
  if (!toolkitList.isEmpty() && !toolkitList.first().name.isEmpty())
    add(toolkitList, false, words.toolkit, toolkitAt, lists.toolkit);
  return lists;
}

ProductSettings readListedProduct(const SettingsSource &src, const BackupWords &words, const ListedProduct &product) {
  const QString &readPath = product.readPath;
  ProductSettings p;
  // The write path is built from the tree's current names, while readPath follows the source's
  // words; the two differ when an earlier version's store is read.
  p.treePath = product.installed ? product.key : tree::productKeyPath(product.key, true);
  p.creationDate = src.data(readPath, tree::kCreationDate);
  p.indexTable = src.values(tree::subkey(readPath, tree::kIndexTable));
  p.matrix = src.values(tree::subkey(readPath, tree::kMatrix));
  p.topics = src.values(tree::subkey(readPath, words.topics));
  if (product.installed)
    p.toolkitTopics = src.values(tree::subkey(tree::subkey(readPath, words.toolkit), words.topics));
  p.options = optionsWithPathsLast(src.values(tree::subkey(readPath, tree::kOptions)));
  p.smartFields = src.values(tree::subkey(readPath, tree::kSmartFields));
  return p;
}

QString unwritableProduct(const ListedProduct &product, const ProductSettings &settings) {
  if (const ProductKeyProblem problem = checkProductKey(product.key); problem != ProductKeyProblem::None)
    return describeProductKeyProblem(problem);
  // A trial run: the Product's list rows and blocks go to a writer that is then thrown away, and
  // only its error is kept. This way the answer follows the same checks as the real backup.
  SettingsFileWriter w;
  w.keyHeader(product.installed ? tree::kProducts : tree::kToolkitProducts);
  w.valueLines(product.rows);
  writeProductBlocks(w, settings, ProductLayout{.toolkitTopicsSlot = product.installed});
  return w.error();
}

SettingsFileWriter writeSettingsBackup(const BackupLists &lists, const QList<ProductSettings> &settings,
                                       const std::function<bool(int product)> &include,
                                       const SettingsFileWriter::ValueFilter &keep) {
  // An empty `include` accepts every Product; calling an empty std::function would throw.
  const auto included = [&](int product) { return !include || include(product); };
  SettingsFileWriter w;
  if (keep)
    w.keepValuesWhere(keep);
  w.keyHeader(tree::kProducts);
  for (const BackupLists::Row &row : lists.installed)
    if (included(row.product))
      w.valueLine(row.value);

  // The Toolkit header is written only if at least one of its rows will follow, whereas the
  // installed header above is unconditional.
  bool toolkitRows = false;
  for (const BackupLists::Row &row : lists.toolkit)
    toolkitRows = toolkitRows || included(row.product);
  if (toolkitRows) {
    w.emptyLine();
    w.keyHeader(tree::kToolkitProducts);
    for (const BackupLists::Row &row : lists.toolkit)
      if (included(row.product))
        w.valueLine(row.value);
  }

  // Goes by rows, not by Products, so a key listed twice gets its blocks twice. A refused key must
  // be skipped here: composeSettingsBackup() gives it empty ProductSettings, whose empty treePath
  // would address the root of the tree.
  for (const QList<BackupLists::Row> *list : {&lists.installed, &lists.toolkit})
    for (const BackupLists::Row &row : *list)
      if (included(row.product) && isUsableProductKey(lists.products[row.product].key))
        writeProductBlocks(w, settings[row.product],
                           ProductLayout{.toolkitTopicsSlot = lists.products[row.product].installed});

  w.emptyLines(3);
  return w;
}

QString describeListedProduct(const ListedProduct &p, const QString &problem) {
  QStringList names;
  for (const SettingsValue &row : p.rows)
    names << QLatin1Char('"') + reg::onOneLine(row.name) + QLatin1Char('"');
  // All four texts go in with one arg() call, so a "%1" inside a display name or key stays literal
  // instead of being filled by a later argument.
  return QStringLiteral("%1 (%2product key \"%3\"): %4")
      .arg(names.join(QStringLiteral(", ")), p.installed ? QString() : QStringLiteral("Toolkit "), reg::onOneLine(p.key),
           problem);
}

QString leftOutOfBackup(const QStringList &leftOut) {
  if (leftOut.isEmpty())
    return QString();
  return QStringLiteral("These listed Products were left out of the backup, since their product keys cannot be "
                        "restored as Products; their list entries were written:\n\n") +
         leftOut.join(QLatin1Char('\n'));
}

SettingsFileWriter composeSettingsBackup(const SettingsSource &src, const BackupWords &words, QStringList *leftOut) {
  // An unreadable store ends the work before any list is read, and the caller gets a failed writer
  // with the cause.
  if (!src.readable()) {
    SettingsFileWriter w;
    w.fail(src.error());
    return w;
  }
  const BackupLists lists = readBackupLists(src, words);
  QList<ProductSettings> settings;
  settings.reserve(lists.products.size());
  for (const ListedProduct &p : lists.products) {
    const ProductKeyProblem problem = checkProductKey(p.key);
    // A Product with a refused key still gets an empty entry; skipping it would shift every later
    // Product onto the wrong settings.
    settings.append(problem == ProductKeyProblem::None ? readListedProduct(src, words, p) : ProductSettings());
    if (problem != ProductKeyProblem::None && leftOut)
      leftOut->append(describeListedProduct(p, describeProductKeyProblem(problem)));
  }
  SettingsFileWriter w = writeSettingsBackup(lists, settings);
  // Checked only after all reads, since each failed read came back as plain empty data. Failing
  // the writer here keeps save() from replacing a good backup with one that has gaps.
  if (src.failed())
    w.fail(src.error());
  return w;
}
