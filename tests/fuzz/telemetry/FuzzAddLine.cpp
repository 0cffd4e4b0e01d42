// Any bytes a recording's text track may hold, handed over as the line reader
// does it (a 1024-byte buffer): no crash, no read past the buffer, and each
// line kind leaves the record it should.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "player/telemetry/TextData.h"

using telemetry::CTextData;
using telemetry::kTextLineBufferSize;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the reader's buffer on the heap, so a read past it is caught. A
  // long input fills it completely, without a NUL.
  auto buffer = std::make_unique<char[]>(kTextLineBufferSize);
  std::memset(buffer.get(), 0, kTextLineBufferSize);
  size_t n = size < kTextLineBufferSize ? size : kTextLineBufferSize;
  if (n) std::memcpy(buffer.get(), data, n);
  const bool taken = size > 1 && (data[size - 1] & 0x80);
  CTextData text;
  const int r = text.AddLine(buffer.get(), 1234, taken);
  const char kind = buffer[0];
  if (kind == 'M' && text.GSensorCount() != 1) std::abort();
  if (kind == 'G' && text.GpsCount() != 1) std::abort();
  if (r != (kind == 'P' && !taken ? 1 : 0)) std::abort();
  if (r == 1 && text.GetText().size() > 7) std::abort();
  if (kind != 'M' && text.GSensorCount() != 0) std::abort();
  if (kind != 'G' && text.GpsCount() != 0) std::abort();
  (void)text.SpeedAt(0);
  (void)text.PositionAt(0);
  return 0;
}
