// Settings store timings over a tree of 500 Products (88 options and 100
// topics each): a single value read, a whole 100-value key read, and the
// import of the whole tree from one settings file, as our writers write it
// (REGEDIT4, UTF-8) and as the registry editor of today writes it (version
// 5.00, UTF-16LE with a byte-order mark).
// Goals: under 20 us per single read; each whole import under 2 s.
//
// Then the import of deep-and-wide trees of 1,000 to 10,000 keys (half of
// them in chains 500 levels deep, half side by side in groups of 100, two
// values each): the store's size and the import's time per 1,000 keys stay
// flat as the tree grows.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/SettingsFile.h"
#include "platform/registry/Import.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace {

constexpr int kProducts = 500;
constexpr int kTopics = 100;

QByteArray buildTree() {
  SettingsFileWriter w;
  w.keyHeader(tree::kProducts);
  for (int p = 0; p < kProducts; ++p)
    w.valueLine(QStringLiteral("Product %1").arg(p), QStringLiteral("P%1").arg(p));
  for (int p = 0; p < kProducts; ++p) {
    const QString key = QStringLiteral("P%1").arg(p);
    w.emptyLine();
    w.keyHeader(key);
    w.valueLine(tree::kCreationDate, QStringLiteral("17/12/2026 10:00:00"));
    w.emptyLine();
    w.keyHeader(key + QStringLiteral("\\Topics"));
    for (int t = 0; t < kTopics; ++t)
      w.valueLine(QStringLiteral("Topic %1").arg(t), QStringLiteral("/srv/docs/p%1/topic%2.doc").arg(p).arg(t));
    w.emptyLine();
    w.keyHeader(key + QStringLiteral("\\Options"));
    for (const QString &name : tree::optionNames())
      w.valueLine(name, tree::isPathOption(name) ? QStringLiteral("/srv/docs/%1.doc").arg(name) : QStringLiteral("1"));
  }
  return w.bytes();
}

// `keys` keys (a multiple of 1,000): per 1,000, one chain of 500 levels and
// five groups of 100 keys side by side.
QByteArray deepAndWide(int keys) {
  SettingsFileWriter w;
  for (int block = 0; block < keys / 1000; ++block) {
    QString path = QStringLiteral("Deep\\Chain%1").arg(block);
    for (int level = 0; level < 500; ++level) {
      if (level)
        path += QStringLiteral("\\Level%1").arg(level);
      w.emptyLine();
      w.keyHeader(path);
      w.valueLine(QStringLiteral("Name"), QStringLiteral("chain %1 level %2").arg(block).arg(level));
      w.valueLine(QStringLiteral("Path"), QStringLiteral("/srv/docs/c%1/l%2.doc").arg(block).arg(level));
    }
    for (int i = 0; i < 500; ++i) {
      w.emptyLine();
      w.keyHeader(QStringLiteral("Wide\\Group%1\\Key%2").arg(block * 5 + i / 100).arg(i));
      w.valueLine(QStringLiteral("Name"), QStringLiteral("key %1").arg(i));
      w.valueLine(QStringLiteral("Path"), QStringLiteral("/srv/docs/w%1/k%2.doc").arg(block).arg(i));
    }
  }
  return w.bytes();
}

// The same file as the registry editor of today writes it: its header, and
// UTF-16LE text with a byte-order mark.
QByteArray asVersion5Utf16(const QByteArray &regedit4) {
  QString text = QString::fromUtf8(regedit4);
  text.replace(0, int(qstrlen("REGEDIT4")), QStringLiteral("Windows Registry Editor Version 5.00"));
  QStringEncoder utf16(QStringEncoder::Utf16LE);
  return QByteArray("\xFF\xFE") + QByteArray(utf16.encode(text));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median time of three imports of `bytes`, each into an empty store, in
// `ms`, and the size of the last store once its log is folded into its file;
// false, said on standard error, when an import fails or (with `keys` not
// negative) applies another number of key headers.
bool timeImports(const QByteArray &bytes, int keys, double &ms, qint64 *storeSize = nullptr) {
  std::vector<double> times;
  for (int run = 0; run < 3; ++run) {
    QTemporaryDir runDir;
    qputenv("TOVU_REGISTRY", runDir.path().toLocal8Bit());
    reg::resetConnections();
    QElapsedTimer t;
    t.start();
    const reg::ImportResult r = reg::importSettingsBytes(bytes);
    times.push_back(t.nsecsElapsed() / 1e6);
    if (!r.ok || (keys >= 0 && r.keys != keys)) {
      std::fprintf(stderr, "import failed: %s\n", qPrintable(r.error));
      return false;
    }
    reg::resetConnections(); // the last connection folds the log into the file
    if (storeSize)
      *storeSize = QFileInfo(runDir.filePath(QStringLiteral("machine.db"))).size();
  }
  ms = median(times);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("TOVU_REGISTRY", dir.path().toLocal8Bit());

  const QByteArray file = buildTree();
  std::printf("settings file: %.1f MB, %d Products x (88 options + %d topics)\n", file.size() / 1e6, kProducts, kTopics);

  const QByteArray utf16File = asVersion5Utf16(file);
  std::printf("the same as a version 5.00 file in UTF-16: %.1f MB\n", utf16File.size() / 1e6);
  double import = 0, importUtf16 = 0;
  if (!timeImports(file, -1, import) || !timeImports(utf16File, -1, importUtf16))
    return 1;
  reg::resetConnections();
  qputenv("TOVU_REGISTRY", dir.path().toLocal8Bit());
  if (!reg::importSettingsBytes(file).ok)
    return 1;

  std::vector<double> singles;
  for (int i = 0; i < 20000; ++i) {
    const QString section = QStringLiteral("P%1\\Options").arg(i % kProducts);
    const QString &name = tree::optionNames()[i % 88];
    QElapsedTimer t;
    t.start();
    const QString v = GetMachineSetting(tree::kApp, section, name, QString());
    singles.push_back(t.nsecsElapsed() / 1e3);
    if (v.isEmpty())
      return 1;
  }

  std::vector<double> tables;
  for (int i = 0; i < 500; ++i) {
    const QString section = QStringLiteral("P%1\\Topics").arg(i % kProducts);
    QElapsedTimer t;
    t.start();
    const SettingsTable rows = GetAllMachineSettings(tree::kApp, section);
    tables.push_back(t.nsecsElapsed() / 1e3);
    if (rows.size() != kTopics)
      return 1;
  }

  const double single = median(singles), table = median(tables);
  std::printf("GetMachineSetting:                 median %8.2f us   (goal < 20 us)   %s\n", single,
              single < 20 ? "ok" : "SLOW");
  std::printf("GetAllMachineSettings, 100 values: median %8.2f us\n", table);
  std::printf("import of the whole tree:          median %8.1f ms   (goal < 2000 ms) %s\n", import,
              import < 2000 ? "ok" : "SLOW");
  std::printf("the same, version 5.00 in UTF-16:  median %8.1f ms   (goal < 2000 ms) %s\n", importUtf16,
              importUtf16 < 2000 ? "ok" : "SLOW");

  std::printf("\nimport of a deep-and-wide tree (chains of 500 levels and groups of 100, 2 values a key):\n");
  std::printf("   keys   file MB   store MB   store KB / 1000 keys   import ms   ms / 1000 keys\n");
  for (int keys = 1000; keys <= 10000; keys += 1000) {
    const QByteArray tree = deepAndWide(keys);
    double ms = 0;
    qint64 size = 0;
    if (!timeImports(tree, keys, ms, &size))
      return 1;
    std::printf("  %5d   %7.2f   %8.2f   %20.1f   %9.1f   %14.1f\n", keys, tree.size() / 1e6, size / 1e6,
                size / 1024.0 / (keys / 1000.0), ms, ms / (keys / 1000.0));
  }
  return 0;
}
