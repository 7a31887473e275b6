// Soak of the whole compile: the demo Product built again and again through
// the engine and the real office, every part, section and SmartField chosen.
// A third of the compiles start on a new office profile; some are ended from
// outside midway, the office killed (SIGKILL) or stopped (SIGSTOP). Between
// compiles the office is quit (Return) or left with the manual open (View),
// so that the next one attaches to it and replaces that manual. The office
// runs as it does for Tovu: invisible when there is a display.
//
// Printed: compiles, succeeded, failed by chance, failed with a correct
// reason. A compile left alone must be saved with nothing left out; one whose
// office was killed must end "Failed" saying the office closed; one whose
// office was stopped from outside while a topic went in must end "Failed"
// saying so, with no topic blamed for it. Any other result is a failure by
// chance, and the goal is none.
//
//   bench_soak [--count N]   (default 100)
//
// With --beside-view N: N Builds of the demo (everything chosen) each ended
// by Return (the office kept running), then one ended by View, then N more
// beside that viewed manual's open window, then N cycles of Build, View,
// Build to the same name, Return. Printed: the mean and longest time of a
// Build without a viewed manual, beside one, and to its name. Goal: the
// last two within 1.2 times the first. On a display (scripts/bench gives it
// one) the viewed manual's window is a real one.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>
#include <unistd.h>

#include "main/compile/DCEModule.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/OfficeDriver.h"
#include "main/compile/SmartFieldModule.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/Import.h"
#include "platform/registry/Registry.h"
#include "platform/word/Word.h"

namespace {

// Signals the office just before the document `at` goes in.
class DisturbingDriver : public OfficeDriver {
public:
  DisturbingDriver(const word::OfficeOptions &o, QString at, int signal)
      : OfficeDriver(o), at_(std::move(at)), signal_(signal) {}
  QStringList insertFile(const QString &path) override {
    if (signal_ != 0 && path == at_ && application() && application()->processId() > 0) {
      ::kill(-static_cast<pid_t>(application()->processId()), signal_);
      signal_ = 0;
    }
    return OfficeDriver::insertFile(path);
  }

private:
  QString at_;
  int signal_;
};

bool isWordDocument(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("d0cf11e0a1b11ae1");
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  int count = 100;
  const QStringList args = qapp.arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--count")); at >= 0 && at + 1 < args.size())
    count = std::max(1, args[at + 1].toInt());
  if (word::OfficeOptions::findProgram().isEmpty()) {
    std::printf("bench_soak: LibreOffice (soffice) is not installed; nothing measured\n");
    return 0;
  }

  QTemporaryDir store, out;
  qputenv("TOVU_REGISTRY", store.path().toLocal8Bit());
  reg::resetConnections();
  if (!reg::importSettingsFile(QStringLiteral(TOVU_DEMO_SETTINGS)).ok) {
    std::fprintf(stderr, "bench_soak: the demo settings %s could not be loaded\n", TOVU_DEMO_SETTINGS);
    return 1;
  }
  dialogs::Script script; // the compiling window's messages are recorded, not shown
  MainWindow::setProgramEnder([] {});
  MainWindow w;
  if (!w.Load()) {
    std::fprintf(stderr, "bench_soak: the main window could not load the demo Product\n");
    return 1;
  }

  word::OfficeOptions options;
  options.pipeName = QStringLiteral("tovu-soak-%1").arg(QCoreApplication::applicationPid());
  // As in Tovu: invisible on a display (scripts/bench gives it one), else
  // headless.
  options.display = word::OfficeOptions::Display::Automatic;
  const bool onDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
  std::unique_ptr<QTemporaryDir> profile;

  // Ends an office left running on the soak's pipe (after View).
  auto quitLeftOffice = [&] {
    try {
      word::Application::attach(options)->quit();
    } catch (const word::Error &) {
    }
  };

  // Every topic and every part, with SmartField texts.
  auto chooseEverything = [&](int i) {
    w.SelectAll->click();
    if (MainWindowViewModule::TopicData.ticked.count(1) == 0)
      w.SelectAll->click();
    for (QCheckBox *box : {w.CoverPage, w.CourseBrief, w.TOC, w.Conclusion, w.SmartFieldChk})
      box->setChecked(true);
    for (int n = 1; n <= 3; ++n)
      w.UserDef[n]->setChecked(true);
    w.CoverPageList->setCurrentIndex(i % 2);
    SmartFieldModule::Fields = {{QStringLiteral("<!Customer Name!>"), QStringLiteral("Soak %1 & Co.").arg(i)},
                                {QStringLiteral("<!Trainer Name!>"), QStringLiteral("Trainer %1").arg(i)},
                                {QStringLiteral("<!Training Date!>"), QStringLiteral("Day %1").arg(i)}};
  };

  if (const qsizetype at = args.indexOf(QStringLiteral("--beside-view")); at >= 0) {
    const int n = at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : 5;
    profile = std::make_unique<QTemporaryDir>();
    options.profileDir = profile->path();
    DCEModule::setDriverFactory([&] { return std::make_unique<OfficeDriver>(options); });
    DCEWindow &compiling = DCEWindow::instance();
    bool allSaved = true;
    // One Build into `name`, timed.
    auto buildOnce = [&](int i, const QString &name) {
      chooseEverything(i);
      w.OutputDocument->setText(out.filePath(name));
      QElapsedTimer t;
      t.start();
      compiling.show();
      compiling.initDCEModule();
      const double seconds = t.elapsed() / 1000.0;
      allSaved = allSaved && DCEModule::LastOutcome.saved && DCEModule::LastOutcome.leftOut.isEmpty();
      return seconds;
    };
    // n + 1 Builds, each after `before` and ended by Return; the first
    // (which may start the office) is not counted. Mean and longest.
    auto run = [&](const char *what, const QString &name, const std::function<void(int)> &before) {
      double sum = 0, longest = 0;
      for (int i = 0; i <= n; ++i) {
        before(i);
        const double s = buildOnce(i, name.contains(QLatin1String("%1")) ? name.arg(i % 3) : name);
        compiling.CloseAndReturn();
        std::fprintf(stderr, "%s, Build %d: %.1f s\n", what, i, s);
        if (i == 0)
          continue;
        sum += s;
        longest = std::max(longest, s);
      }
      return std::pair<double, double>(sum / n, longest);
    };
    const auto nothingBefore = [](int) {};
    // Without a viewed manual the office is kept running all the same (by a
    // hidden document of the bench's own, which Return leaves alone), so
    // that both runs build on a warm office.
    std::shared_ptr<word::Document> keepsItRunning;
    std::unique_ptr<word::Application> holder;
    try {
      holder = word::Application::attachOrStart(options);
      keepsItRunning = holder->documents().add();
    } catch (const word::Error &e) {
      std::fprintf(stderr, "bench_soak: no office: %s\n", qPrintable(e.message()));
      return 1;
    }
    const auto alone = run("without a viewed manual", QStringLiteral("beside-%1.doc"), nothingBefore);
    try {
      keepsItRunning->close();
    } catch (const word::Error &) {
    }
    holder.reset();
    buildOnce(0, QStringLiteral("viewed.doc"));
    compiling.ViewProduct();
    const auto beside = run("beside a viewed manual", QStringLiteral("beside-%1.doc"), nothingBefore);
    quitLeftOffice();
    // As a user goes: Build, View, Build to the same name (timed: the
    // viewed manual is open until its save), Return.
    const auto same = run("to the viewed manual's name", QStringLiteral("same.doc"), [&](int i) {
      buildOnce(i, QStringLiteral("same.doc"));
      compiling.ViewProduct();
    });
    quitLeftOffice();
    DCEModule::setDriverFactory(nullptr);
    std::printf("office: %s\n", onDisplay ? "invisible, on a display (the viewed manual's window shown)"
                                          : "headless (no display)");
    std::printf("Builds without a viewed manual: %d, mean %.1f s, longest %.1f s\n", n, alone.first, alone.second);
    std::printf("Builds beside a viewed manual: %d, mean %.1f s, longest %.1f s\n", n, beside.first, beside.second);
    std::printf("Builds to the name of the viewed manual: %d, mean %.1f s, longest %.1f s\n", n, same.first,
                same.second);
    const bool met = allSaved && beside.first <= 1.2 * alone.first && same.first <= 1.2 * alone.first;
    std::printf("bench_soak --beside-view: %s%s\n", met ? "goal met" : "goal NOT met",
                allSaved ? "" : " (a Build was not saved whole)");
    return met ? 0 : 1;
  }

  int succeeded = 0, byChance = 0, correct = 0, killed = 0, stopped = 0, newProfiles = 0;
  // Profiles left behind are kept to the end, as a user's are: a manual's
  // lock that a killed office wrote names the profile it ran on.
  std::vector<std::unique_ptr<QTemporaryDir>> earlierProfiles;
  QElapsedTimer total;
  total.start();
  for (int i = 0; i < count; ++i) {
    if (i % 3 == 0) {
      quitLeftOffice();
      earlierProfiles.push_back(std::move(profile));
      profile = std::make_unique<QTemporaryDir>();
      options.profileDir = profile->path();
      ++newProfiles;
    }
    chooseEverything(i);
    const QString manual = out.filePath(QStringLiteral("manual-%1.doc").arg(i % 5));
    w.OutputDocument->setText(manual);

    // Every tenth compile is killed midway, and every tenth (another one)
    // stopped, at a topic that moves from one to the next.
    const int signal = i % 10 == 4 ? SIGKILL : i % 10 == 9 ? SIGSTOP : 0;
    const QStringList topics = MainWindowViewModule::TopicData.paths;
    const QString at = topics.value((i / 10) % std::max<qsizetype>(1, topics.size()));
    DCEModule::setDriverFactory([&] { return std::make_unique<DisturbingDriver>(options, at, signal); });

    QElapsedTimer t;
    t.start();
    DCEWindow &compiling = DCEWindow::instance();
    compiling.show();
    compiling.initDCEModule();
    const DCEModule::Outcome o = DCEModule::LastOutcome;
    const QString status = compiling.Label1->text();

    QString wrong;
    if (signal == 0) {
      if (!o.saved || status != QLatin1String("Completed"))
        wrong = QStringLiteral("not saved: ") + o.error;
      else if (!o.leftOut.isEmpty())
        wrong = QStringLiteral("left out: ") + o.leftOut.join(QStringLiteral(" | "));
      else if (!isWordDocument(manual))
        wrong = QStringLiteral("the saved file is not a Word document");
    } else if (signal == SIGKILL) {
      if (o.saved || status != QLatin1String("Failed") || !o.error.contains(QLatin1String("closed")))
        wrong = QStringLiteral("expected Failed (closed), got %1: %2").arg(status, o.error);
    } else {
      if (o.saved || status != QLatin1String("Failed") || !o.error.contains(QLatin1String("stopped from outside")) ||
          !o.leftOut.isEmpty())
        wrong = QStringLiteral("expected Failed (stopped from outside), at %1, got %2: %3 %4")
                    .arg(at, status, o.error, o.leftOut.join(QStringLiteral(" | ")));
    }
    if (!wrong.isEmpty()) {
      ++byChance;
      std::fprintf(stderr, "compile %d%s%s: %s\n", i + 1, i % 3 == 0 ? " (new profile)" : "",
                   signal == SIGKILL ? " (killed)" : signal == SIGSTOP ? " (stopped)" : "", qPrintable(wrong));
    } else if (signal == 0) {
      ++succeeded;
    } else {
      ++correct;
      ++(signal == SIGKILL ? killed : stopped);
    }
    std::fprintf(stderr, "compile %d: %s in %.1f s\n", i + 1, qPrintable(status), t.elapsed() / 1000.0);

    // View now and then: the office stays with the manual open and the next
    // compile attaches to it.
    if (signal == 0 && i % 4 == 1 && (i + 1) % 3 != 0)
      compiling.ViewProduct();
    else
      compiling.CloseAndReturn();
  }
  quitLeftOffice();
  DCEModule::setDriverFactory(nullptr);

  std::printf("office: %s\n", onDisplay ? "invisible, on a display" : "headless (no display)");
  std::printf("compiles: %d (%d on a new office profile, %d killed and %d stopped midway)\n", count, newProfiles,
              count / 10 + (count % 10 > 4), count / 10);
  std::printf("succeeded: %d\n", succeeded);
  std::printf("failed by chance: %d\n", byChance);
  std::printf("disturbed and ended as they should: %d (killed %d: Failed, the office closed; stopped %d: Failed, "
              "stopped from outside, no topic blamed)\n",
              correct, killed, stopped);
  std::printf("time: %.0f s, %.1f s per compile\n", total.elapsed() / 1000.0, total.elapsed() / 1000.0 / count);
  std::printf("bench_soak: %s\n", byChance == 0 ? "goal met (no failure by chance)" : "goal NOT met");
  return byChance == 0 ? 0 : 1;
}
