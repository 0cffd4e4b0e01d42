#pragma once
// The FFmpeg libraries that are loaded at run time (the telemetry reader's
// demuxer, the engine's decoders): their file names for the major versions
// the structure layouts were compiled against, and their functions by name.

#include <dlfcn.h>

#define VX_AV_STR2(x) #x
#define VX_AV_STR(x) VX_AV_STR2(x)
// VX_AV_LIBRARY("avcodec", LIBAVCODEC_VERSION_MAJOR) is "libavcodec.so.59"
// when built against major version 59: a library of another major version
// would not match the layouts.
#define VX_AV_LIBRARY(name, major) "lib" name ".so." VX_AV_STR(major)

namespace telemetry {

// Sets `*out` to the function `name` of `library` (null when the library or
// the function is missing); whether it was found.
template <typename F>
bool BindFunction(void* library, const char* name, F* out) {
  void* symbol = library ? ::dlsym(library, name) : nullptr;
  *out = reinterpret_cast<F>(symbol);
  return symbol != nullptr;
}

}  // namespace telemetry
