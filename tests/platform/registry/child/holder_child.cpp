// registry_holder_child: another program's long write. Opens a batch on
// LocalMachine, writes Software\Tovu\Held\v = "uncommitted", prints "holding"
// and keeps the store's write lock until a line (or the end) arrives on
// standard input, or 30 seconds have passed. Then it prints "releasing" and
// rolls the write back, so that nothing of it is ever seen.
#include "platform/registry/Registry.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

int main() {
  reg::Batch batch(reg::Root::LocalMachine);
  reg::Key key;
  if (!batch.ok() || reg::createKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Held"), key) != reg::Status::Ok ||
      reg::setValue(key, QStringLiteral("v"), reg::TypeSz, QByteArray("uncommitted", 12)) != reg::Status::Ok) {
    std::fprintf(stderr, "could not start the write\n");
    return 1;
  }
  std::printf("holding\n");
  std::fflush(stdout);
  pollfd in{STDIN_FILENO, POLLIN, 0};
  poll(&in, 1, 30000);
  // Said before the lock goes, so that whoever waited for it finds this line.
  std::printf("releasing\n");
  std::fflush(stdout);
  return 0; // the batch is abandoned: rolled back
}
