#include "player/media/H264Units.h"

namespace media {

namespace {

// Slice kinds: 1 non-IDR, 5 IDR; 2-4 the data partitions, whose reference
// flag is that of the picture too.
bool IsSlice(int type) { return type >= 1 && type <= 5; }

}  // namespace

int UnitLengthSize(const uint8_t* config, size_t size) {
  // A configuration record starts with version 1 and holds at least its
  // fixed head (6 bytes) before the parameter sets.
  if (!config || size < 7 || config[0] != 1) return 0;
  const int n = (config[4] & 0x03) + 1;
  return n == 3 ? 0 : n;  // a 3-byte length is not allowed
}

bool HoldsReferencePicture(const uint8_t* data, size_t size, int lengthSize) {
  if (!data || size == 0) return true;
  bool sawSlice = false;
  auto look = [&](uint8_t head) {
    const int type = head & 0x1f;
    if (!IsSlice(type)) return false;
    sawSlice = true;
    return ((head >> 5) & 0x03) != 0;
  };
  if (lengthSize > 0) {
    size_t at = 0;
    while (at + static_cast<size_t>(lengthSize) < size) {
      size_t len = 0;
      for (int i = 0; i < lengthSize; ++i) len = (len << 8) | data[at + static_cast<size_t>(i)];
      at += static_cast<size_t>(lengthSize);
      if (len == 0 || len > size - at) return true;  // cannot be read: keep it
      if (look(data[at])) return true;
      at += len;
    }
    return !sawSlice;
  }
  // Byte stream: each unit follows 00 00 01 (a leading zero makes the
  // four-byte start code).
  for (size_t i = 0; i + 3 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (look(data[i + 3])) return true;
      i += 2;
    }
  }
  return !sawSlice;
}

}  // namespace media
