// registry_writer_child PREFIX COUNT: writes COUNT values named PREFIX<i> into
// LocalMachine\Software\Race, one call each, and reads every value back.
// Exits non-zero at the first failure.
#include "platform/registry/Registry.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc != 3)
    return 2;
  const QString prefix = QString::fromLocal8Bit(argv[1]);
  const int count = std::atoi(argv[2]);
  for (int i = 0; i < count; ++i) {
    reg::Key key;
    if (reg::createKey(reg::Root::LocalMachine, QStringLiteral("Software\\Race"), key) != reg::Status::Ok) {
      std::fprintf(stderr, "create failed at %d\n", i);
      return 1;
    }
    const QString name = prefix + QString::number(i);
    QByteArray data = name.toUtf8();
    if (reg::setValue(key, name, reg::TypeSz, data) != reg::Status::Ok) {
      std::fprintf(stderr, "write failed at %d\n", i);
      return 1;
    }
    uint32_t type = 0;
    QByteArray back;
    if (reg::readValue(key, name, type, back) != reg::Status::Ok || back != data) {
      std::fprintf(stderr, "read back failed at %d\n", i);
      return 1;
    }
  }
  return 0;
}
