#pragma once
// Sets HOME for the life of a test step, and restores it afterwards, so that
// what depends on the user's home folder can be checked for any user.
#include <QByteArray>
#include <QtGlobal>

class HomeAs {
public:
  explicit HomeAs(const char *home) : old_(qgetenv("HOME")) { qputenv("HOME", home); }
  ~HomeAs() { qputenv("HOME", old_); }
  HomeAs(const HomeAs &) = delete;
  HomeAs &operator=(const HomeAs &) = delete;

private:
  QByteArray old_;
};
