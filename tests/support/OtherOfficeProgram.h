#pragma once
// Another program that works in the same office as a test: a document of its
// own made there and kept hidden, as a second Tovu's half-built manual, and
// another one shown when asked, as a manual left for viewing.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>
#include <csignal>

#include "platform/word/Word.h"
#include "tests/support/EndsWithParent.h"

// The other program is the word layer's test program run as its helper
// (WordOfficeOtherProgram.HoldsADocument): it makes its document there (and
// the others when told), says so, and waits to be ended.
class OtherOfficeProgram {
public:
  // `testProgram`: a test program that has the helper (word_tests). With
  // `showsOne` it also shows a document, and shows and hides again a third;
  // with `savesAs` its hidden document is saved under that name.
  OtherOfficeProgram(const QString &testProgram, const word::OfficeOptions &o, const QString &folder, bool showsOne,
                     const QString &savesAs = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOVU_TEST_OTHER_PIPE"), o.pipeName);
    env.insert(QStringLiteral("TOVU_TEST_OTHER_PROFILE"), o.profileDir);
    env.insert(QStringLiteral("TOVU_TEST_OTHER_READY"), ready_ = folder + QStringLiteral("/ready"));
    env.insert(QStringLiteral("TOVU_TEST_OTHER_SHOWS"), showsOne ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QStringLiteral("TOVU_TEST_OTHER_SAVES_AS"), savesAs);
    process_.setProcessEnvironment(env);
    process_.setChildProcessModifier([parent = ::getpid()] { endWithParent(parent); });
    process_.start(testProgram, {QStringLiteral("--gtest_filter=WordOfficeOtherProgram.HoldsADocument")});
  }
  ~OtherOfficeProgram() { kill(); }
  bool ready() {
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(ready_) && t.elapsed() < 60000 && process_.state() != QProcess::NotRunning)
      QThread::msleep(50);
    return QFileInfo::exists(ready_);
  }
  qint64 processId() const { return process_.processId(); }
  // Killed, as a program that crashes or is ended from outside: it leaves
  // everything in the office as it was.
  void kill() {
    if (process_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
      process_.waitForFinished(10000);
    }
  }

  // How many of the office's documents hold `text`.
  static int documentsWith(word::Application &app, const QString &text) {
    int n = 0;
    for (const auto &d : app.documents().all())
      n += d->text().contains(text);
    return n;
  }

  static inline const QString kHidden = QStringLiteral("Half-built by another program");
  static inline const QString kShown = QStringLiteral("Shown by another program");
  static inline const QString kShownAndHidden = QStringLiteral("Shown and hidden again by another program");

private:
  QProcess process_;
  QString ready_;
};

