#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <initializer_list>
#include <utility>
#include <vector>

// Environment variables set (or unset, for a null value) for the life of a
// test step, and put back afterwards.
class EnvironmentAs {
public:
  EnvironmentAs(std::initializer_list<std::pair<const char *, const char *>> values) {
    for (const auto &[name, value] : values) {
      old_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      if (value)
        qputenv(name, value);
      else
        qunsetenv(name);
    }
  }
  ~EnvironmentAs() {
    for (const auto &o : old_)
      o.wasSet ? void(qputenv(o.name, o.value)) : void(qunsetenv(o.name));
  }

private:
  struct Old {
    const char *name;
    QByteArray value;
    bool wasSet;
  };
  std::vector<Old> old_;
};
