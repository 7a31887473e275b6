// The Toolkit's Finish on a large store: saving a new Product of 200 topics,
// 10 user-defined sections and 20 SmartFields beside 300 Products of the
// same size, then both exports of it. Goals: save < 200 ms, each export
// < 100 ms.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "toolkit/save/ExportNewProduct.h"
#include "toolkit/save/ExportStoredProduct.h"
#include "toolkit/save/SaveNewProduct.h"

namespace {

constexpr int kProducts = 300;
constexpr int kTopics = 200;
constexpr int kSmartFields = 20;
constexpr int kRuns = 7;

// Everything that varies comes from the key, so stored and new Products have the same size and
// shape and differ only in names and paths.
NewProduct product(const QString &key) {
  NewProduct p;
  p.productKey = key;
  p.productName = QStringLiteral("Product ") + key;
  p.defaultCourseName = QStringLiteral("Manual of ") + key;
  // The arrays count from 0, the names and files from 1: coverPage[0] is cover1.doc.
  for (int n = 0; n < tree::kCoverPageCount; ++n) {
    p.coverPage[n] = QStringLiteral("C:\\Docs\\%1\\cover%2.doc").arg(key).arg(n + 1);
    p.coverPageName[n] = QStringLiteral("Cover %1").arg(n + 1);
  }
  p.contentSummary = {true, true, true, QStringLiteral("C:\\Docs\\summary.doc")};
  p.toc = {true, true, false, QStringLiteral("C:\\Docs\\toc.doc")};
  p.conclusion = {true, false, true, QStringLiteral("C:\\Docs\\end.doc")};
  // The third value is filled where t % 10 is 0, so topics 0, 10, up to 190 (20 of 200) carry "0 1
  // 2" and the others a null string.
  for (int t = 0; t < kTopics; ++t)
    p.topics.append({QStringLiteral("Topic %1").arg(t), QStringLiteral("C:\\Docs\\%1\\topic%2.doc").arg(key).arg(t),
                     t % 10 ? QString() : QStringLiteral("0 1 2")});
  // The remainder keeps the position between 0 and kPositionCount - 1 however many sections there
  // are.
  for (int n = 0; n < tree::kUserDefinedCount; ++n)
    p.sections[n] = {QStringLiteral("Section %1").arg(n + 1), QStringLiteral("C:\\Docs\\section%1.doc").arg(n + 1),
                     n % tree::kPositionCount, true, n % 2 == 0, true};
  p.templatePath = QStringLiteral("C:\\Templates\\manual.dot");
  p.defaultOutputFile = QStringLiteral("C:\\Out\\manual.doc");
  for (int s = 1; s <= kSmartFields; ++s)
    p.smartFields << tree::smartFieldToken(QStringLiteral("Field %1").arg(s));
  p.smartFieldsDefault = true;
  return p;
}

// Sorts its own copy, so the times passed in keep their order. It needs at least one time.
double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The list arrives unsorted, hence the searches for the smallest and largest. A median equal to
// the goal counts as "SLOW".
void report(const char *what, const std::vector<double> &ms, double goal) {
  const double m = median(ms);
  std::printf("%s: median %.1f ms, fastest %.1f ms, slowest %.1f ms over %d runs (goal < %.0f ms) %s\n", what, m,
              *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), int(ms.size()), goal,
              m < goal ? "ok" : "SLOW");
}

// Records the time even when the step fails, and hands back the step's result so that main can
// chain steps and stop at the first failure.
bool timed(std::vector<double> &ms, const std::function<bool()> &step) {
  QElapsedTimer t;
  t.start();
  const bool ok = step();
  ms.push_back(t.nsecsElapsed() / 1e6);
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  // Has to precede the first save, so that the 300 Products go into the temporary store.
  qputenv("TOVU_REGISTRY", dir.filePath(QStringLiteral("registry")).toLocal8Bit());
  reg::resetConnections();

  {
    // One batch spans all the saves and is committed once. The block ends it before timing starts,
    // so the timed saves run outside it.
    MachineSettingsBatch batch;
    for (int p = 0; p < kProducts; ++p)
      if (!SaveNewProduct(product(QStringLiteral("STORED%1").arg(p))).ok) {
        std::fprintf(stderr, "could not build the store\n");
        return 1;
      }
    if (!batch.commit()) {
      std::fprintf(stderr, "could not build the store\n");
      return 1;
    }
  }

  std::vector<double> save, exportNew, exportStored;
  const QString file = dir.filePath(QStringLiteral("export.gvs"));
  for (int run = 0; run < kRuns; ++run) {
    // Built before the clock starts. A new key for each run (NEW0 to NEW6) makes every save add a
    // Product instead of replacing one, so the last run saves beside 306.
    const NewProduct p = product(QStringLiteral("NEW%1").arg(run));
    SaveResult saved;
    WriteResult written;
    // The order matters: the first export needs the creation time that the save returns, and the
    // second reads the Product that the save stored. || skips the remaining steps after a failure.
    if (!timed(save, [&] { return (saved = SaveNewProduct(p)).ok; }) ||
        !timed(exportNew, [&] { return (written = ExportNewProduct(file, p, saved.creationTime)).ok; }) ||
        !timed(exportStored, [&] {
          return (written = ExportStoredProduct(file, {p.productKey, true, p.productName})).ok;
        })) {
      // Both error texts are printed because either the save or an export may have failed.
      std::fprintf(stderr, "failed: %s%s\n", qPrintable(saved.error), qPrintable(written.error));
      return 1;
    }
  }
  std::printf("new Product of %d topics, %d sections, %d SmartFields beside %d stored Products\n", kTopics,
              tree::kUserDefinedCount, kSmartFields, kProducts);
  // Goals are in milliseconds. They affect the printed verdict, not the exit code.
  report("save", save, 200);
  report("export of the new Product", exportNew, 100);
  report("export of the stored Product", exportStored, 100);
  return 0;
}
