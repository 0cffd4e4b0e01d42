#include "player/media/RuntimeLink.h"

#include <gnu/libc-version.h>

#include <initializer_list>

namespace media {

namespace {

// Whether the allocator every library calls is the C library's own. A tool
// that puts its own in front (a memory checker, a preloaded allocator) must
// be reached by every library, so a plugin may then only be linked the
// usual way, through the whole process.
bool AllocatorIsTheSystems() {
  Dl_info libc{}, found{};
  if (!dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &libc) || !libc.dli_fbase)
    return false;
  for (const char* name : {"malloc", "free", "calloc", "realloc"}) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (!symbol || !dladdr(symbol, &found) || found.dli_fbase != libc.dli_fbase) return false;
  }
  return true;
}

}  // namespace

int LibraryLinkFlags() {
  static const bool ownFirst = AllocatorIsTheSystems();
  return RTLD_LAZY | RTLD_LOCAL | (ownFirst ? RTLD_DEEPBIND : 0);
}

}  // namespace media
