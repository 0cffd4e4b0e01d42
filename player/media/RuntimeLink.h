#pragma once
// The libraries the player links itself at run time (the telemetry reader's
// demuxer, the engine's decoders and a decoder's GStreamer plugin): the
// FFmpeg libraries' file names for the major versions the structure layouts
// were compiled against, their functions by name, and the flags they are
// opened with. Callable from any thread.

#include <dlfcn.h>

#define VX_AV_STR2(x) #x
#define VX_AV_STR(x) VX_AV_STR2(x)
// VX_AV_LIBRARY("avcodec", LIBAVCODEC_VERSION_MAJOR) is "libavcodec.so.59"
// when built against major version 59: a library of another major version
// would not match the layouts.
#define VX_AV_LIBRARY(name, major) "lib" name ".so." VX_AV_STR(major)

namespace media {

// Sets `*out` to the function `name` of `library` (null when the library or
// the function is missing); whether it was found.
template <typename F>
bool BindFunction(void* library, const char* name, F* out) {
  void* symbol = library ? ::dlsym(library, name) : nullptr;
  *out = reinterpret_cast<F>(symbol);
  return symbol != nullptr;
}

// The dlopen flags for a library the player links itself (a plugin, the
// codec library): bound at first call, and looking up its own dependencies'
// symbols first unless a tool has put its own allocator in front.
int LibraryLinkFlags();

}  // namespace media
