// Preloaded into kola by a test: fsync waits KOLA_TEST_FSYNC_DELAY_MS
// milliseconds first, so that a signal can be sent while a save is under
// way.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real =
      reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  if (const char* delay = std::getenv("KOLA_TEST_FSYNC_DELAY_MS")) {
    ::usleep(static_cast<useconds_t>(std::atoi(delay)) * 1000);
  }
  return real(fd);
}
