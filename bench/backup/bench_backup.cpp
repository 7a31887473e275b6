// Backup of every Product of a large tree: 300 Products (150 installed, 150
// made with the Toolkit), each with 200 topics, the 88 options, dependency
// tables and SmartFields. Goal: under 1 s for the whole backup, file included.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/SettingsFile.h"
#include "main/backup/Backup.h"
#include "platform/registry/Import.h"
#include "platform/registry/Registry.h"
#include "settings/SettingsTree.h"

namespace {

// Odd indexes count as made with the Toolkit, so an even number here gives two equal halves.
constexpr int kProducts = 300;
constexpr int kTopics = 200;
constexpr int kRuns = 7;

// The tree as a settings file, loaded once with the importer.
QByteArray buildTree() {
  // The two Product lists come first, then the keys of each Product. The lambdas key and
  // madeWithToolkit serve both parts, so a listed name leads to the key written later: p = 1 is
  // odd, so "Product 1" with PRODUCT1 goes under kToolkitProducts.
  SettingsFileWriter w;
  const auto key = [](int p) { return QStringLiteral("PRODUCT%1").arg(p); };
  const auto madeWithToolkit = [](int p) { return p % 2 == 1; };
  w.keyHeader(tree::kProducts);
  for (int p = 0; p < kProducts; ++p)
    if (!madeWithToolkit(p))
      w.valueLine(QStringLiteral("Product %1").arg(p), key(p));
  w.emptyLine();
  w.keyHeader(tree::kToolkitProducts);
  for (int p = 0; p < kProducts; ++p)
    if (madeWithToolkit(p))
      w.valueLine(QStringLiteral("Product %1").arg(p), key(p));
  for (int p = 0; p < kProducts; ++p) {
    // Takes the same flag as the lists; with another one the Product would be listed in one place
    // and stored in another.
    const QString path = tree::productKeyPath(key(p), madeWithToolkit(p));
    w.emptyLine();
    w.keyHeader(path);
    w.valueLine(tree::kCreationDate, QStringLiteral("17/12/2026 10:00:00"));
    w.emptyLine();
    w.keyHeader(path + QStringLiteral("\\Topics"));
    for (int t = 0; t < kTopics; ++t)
      w.valueLine(QStringLiteral("Topic %1").arg(t), QStringLiteral("C:\\Docs\\p%1\\topic%2.doc").arg(p).arg(t));
    w.emptyLine();
    w.keyHeader(path + QStringLiteral("\\Dependencies\\IndexTable"));
    for (int t = 0; t < kTopics; ++t)
      w.valueLine(QStringLiteral("Topic %1").arg(t), QString::number(t));
    w.emptyLine();
    w.keyHeader(path + QStringLiteral("\\Dependencies\\Matrix"));
    // Steps 1, 11, 21 up to 191, so 20 of the 200 topics get a row.
    for (int t = 1; t < kTopics; t += 10)
      w.valueLine(QString::number(t), QStringLiteral("0"));
    w.emptyLine();
    w.keyHeader(path + QStringLiteral("\\Options"));
    // Path options need text shaped like a file path; the others get "1".
    for (const QString &name : tree::optionNames())
      w.valueLine(name, tree::isPathOption(name) ? QStringLiteral("C:\\Docs\\%1.doc").arg(name) : QStringLiteral("1"));
    w.emptyLine();
    w.keyHeader(path + QStringLiteral("\\SmartFields"));
    for (int s = 1; s <= 5; ++s)
      w.valueLine(tree::smartFieldValueName(s), tree::smartFieldToken(QStringLiteral("Field %1").arg(s)));
  }
  return w.bytes();
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  // Set before the import, so that the store lies in the temporary directory and goes away with
  // it.
  qputenv("TOVU_REGISTRY", dir.filePath(QStringLiteral("registry")).toLocal8Bit());
  reg::resetConnections();

  const reg::ImportResult loaded = reg::importSettingsBytes(buildTree());
  // Without this stop the runs would time the backup of an incomplete tree.
  if (!loaded.ok) {
    std::fprintf(stderr, "could not build the tree: %s\n", qPrintable(loaded.error));
    return 1;
  }

  const QString file = dir.filePath(QStringLiteral("backup.gvs"));
  std::vector<double> ms;
  // Each run writes to the same path, so only the first finds no earlier backup there.
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer t;
    t.start();
    const WriteResult r = BackupSettings(file, tree::kApp, tree::kProducts, tree::kTopics, tree::kToolkit);
    // The clock is read before the result is checked; nanoseconds divided by 1e6 give
    // milliseconds.
    ms.push_back(t.nsecsElapsed() / 1e6);
    if (!r.ok) {
      std::fprintf(stderr, "backup failed: %s\n", qPrintable(r.error));
      return 1;
    }
  }
  // Sorting puts the fastest run in front and the slowest at the back. With 7 runs the median is
  // ms[3].
  std::sort(ms.begin(), ms.end());
  std::printf("backup of %d Products x (%d topics + 88 options): file %.1f MB\n", kProducts, kTopics,
              QFileInfo(file).size() / 1e6);
  const double median = ms[ms.size() / 2];
  // A missed goal only changes the last word; the exit code stays 0.
  std::printf("backup: median %.1f ms, fastest %.1f ms, slowest %.1f ms over %d runs (goal < 1000 ms) %s\n", median,
              ms.front(), ms.back(), kRuns, median < 1000.0 ? "ok" : "SLOW");
  return 0;
}
