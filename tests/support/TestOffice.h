#pragma once
// The office as tests use it: options for an office of the test program
// alone, and a guard that quits an office when a test ends.
#include <QString>
#include <unistd.h>

#include "platform/word/Word.h"

// Options for an office of this test program alone (its own pipe, named by
// `tag` and the process; its own profile), headless: tests show no window
// unless they say so.
inline word::OfficeOptions testOptions(const QString &tag, const QString &profileDir) {
  word::OfficeOptions o;
  o.pipeName = QStringLiteral("tovu-test-%1-%2").arg(tag).arg(::getpid());
  o.profileDir = profileDir;
  o.display = word::OfficeOptions::Display::Headless;
  return o;
}

// Quits an office when a test ends, also when a failed check ends it early,
// so that no office is left running behind a test.
struct QuitAtTheEnd {
  word::Application *app;
  ~QuitAtTheEnd() {
    try {
      if (app && app->isConnected())
        app->quit();
    } catch (...) {
    }
  }
};
