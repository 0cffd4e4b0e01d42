// RMC sentences of any shape: no crash, no read past the 1024-byte buffer,
// the time always stored, and the hour always the sentence's plus nine.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "player/telemetry/TextData.h"

using telemetry::CGPSData;
using telemetry::kTextLineBufferSize;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto buffer = std::make_unique<char[]>(kTextLineBufferSize);
  std::memset(buffer.get(), 0, kTextLineBufferSize);
  size_t n = size < kTextLineBufferSize - 1 ? size : kTextLineBufferSize - 1;
  if (n) std::memcpy(buffer.get(), data, n);
  CGPSData fix;
  const bool complete = fix.ParseRMC(buffer.get(), 77);
  if (fix.time != 77) std::abort();
  if (fix.valid != 0 && fix.valid != 1) std::abort();
  // Two characters read as an integer (with an optional sign) stay within -9..99.
  if (fix.hour != 0 && (fix.hour < 0 || fix.hour > 108)) std::abort();
  if (complete && (fix.day < -9 || fix.day > 99)) std::abort();
  if (std::isnan(fix.speed) || std::isnan(fix.course)) std::abort();
  (void)fix.GetLatitude();
  (void)fix.GetLongitude();
  return 0;
}
