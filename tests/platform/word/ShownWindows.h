#pragma once
// What appears on the X display (DISPLAY) while something runs.
#include <QStringList>
#include <memory>

namespace wordtest {

// From its making until stop(), looks at the display every few milliseconds
// and keeps the title (or "(untitled)") of every window it finds shown. With
// no display it finds nothing.
class ShownWindowsWatch {
public:
  ShownWindowsWatch();
  ~ShownWindowsWatch();
  // Ends the watch; the titles seen, each once.
  QStringList stop();

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

} // namespace wordtest
