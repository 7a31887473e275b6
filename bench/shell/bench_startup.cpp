// Start-up of the main window after the splash window: carry-over checks,
// product lists, the first Product loaded and its first topic page shown,
// over a store of 300 Products with 200 topics each.
// Goal: under 300 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/SettingsFile.h"
#include "main/shell/MainWindow.h"
#include "platform/registry/Import.h"
#include "settings/SettingsTree.h"

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("TOVU_REGISTRY", dir.path().toLocal8Bit());

  constexpr int kProducts = 300, kTopics = 200;
  SettingsFileWriter w;
  w.keyHeader(tree::kProducts);
  for (int p = 0; p < kProducts; ++p)
    w.valueLine(QStringLiteral("Product %1").arg(p), QStringLiteral("P%1").arg(p));
  for (int p = 0; p < kProducts; ++p) {
    const QString key = QStringLiteral("P%1").arg(p);
    w.keyHeader(key + QStringLiteral("\\Topics"));
    for (int t = 0; t < kTopics; ++t)
      w.valueLine(QStringLiteral("Topic %1").arg(t), QStringLiteral("/docs/p%1/t%2.doc").arg(p).arg(t));
    w.keyHeader(key + QStringLiteral("\\Options"));
    for (const QString &name : tree::optionNames())
      w.valueLine(name, tree::isPathOption(name) ? QStringLiteral("/docs/%1.doc").arg(name) : QStringLiteral("1"));
    w.keyHeader(key + QStringLiteral("\\SmartFields"));
    w.valueLine(QStringLiteral("SmartField1"), QStringLiteral("<!Client!>"));
  }
  if (!reg::importSettingsBytes(w.bytes()).ok)
    return 1;

  MainWindow::setProgramEnder([] {});
  std::vector<double> times;
  for (int run = 0; run < 7; ++run) {
    QElapsedTimer t;
    t.start();
    MainWindow window; // the window is built and shown, as after the splash
    if (!window.Load())
      return 1;
    QCoreApplication::processEvents(); // its first paint
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("main window start-up, %d Products x %d topics: median %.1f ms over %zu runs (goal < 300 ms) %s\n",
              kProducts, kTopics, median, times.size(), median < 300 ? "ok" : "SLOW");
  return 0;
}
