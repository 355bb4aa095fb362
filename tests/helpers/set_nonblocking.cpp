// A command for the command screen that leaves its standard input
// non-blocking, as some programs do when they end.
#include <fcntl.h>

int main() {
  const int flags = ::fcntl(0, F_GETFL);
  return flags >= 0 && ::fcntl(0, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : 1;
}
