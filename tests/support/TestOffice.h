#pragma once
// Quits an office when a test ends, also when a failed check ends it early,
// so that no office is left running behind a test.
#include "platform/word/Word.h"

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
