#pragma once
// What this test program's own processes show on the X display (DISPLAY)
// while something runs. A window counts when the program that made it is
// this one or one it started (the offices it runs, and theirs): whatever
// else the display shows — a window manager's frames, the user's own
// programs — is left out, so a test sees the same on a desktop as on an
// empty display.
#include <QStringList>
#include <memory>

namespace wordtest {

// From its making until stop(), looks at the display every few milliseconds
// and keeps the title (or "(untitled)") of every window of ours it finds
// shown. With no display it finds nothing.
class ShownWindowsWatch {
public:
  ShownWindowsWatch();
  ~ShownWindowsWatch();
  // The titles seen so far, each once; the watch goes on.
  QStringList seen() const;
  // Ends the watch; the titles seen, each once.
  QStringList stop();

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// The titles of the windows shown on the display now: of this program's
// processes alone, or (everyone) of every program.
QStringList shownWindowTitles(bool everyone = false);

} // namespace wordtest
