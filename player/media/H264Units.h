#pragma once
// What the H.264 decoder element needs to know of an access unit before it
// decodes it. Pure functions over bytes, callable from any thread.

#include <cstddef>
#include <cstdint>

namespace media {

// The size of the length before each unit in the stream's "avc" form, from
// its decoder configuration record (1, 2 or 4); 0 when `config` is not one
// (the stream is then in byte-stream form, units after start codes).
int UnitLengthSize(const uint8_t* config, size_t size);

// Whether the access unit holds a slice that later pictures may predict from
// (a slice whose nal_ref_idc is not 0). Units it cannot read, and an access
// unit with no slice at all, count as reference: only a picture known to be
// unused by others may be skipped. `lengthSize` as UnitLengthSize gives it.
bool HoldsReferencePicture(const uint8_t* data, size_t size, int lengthSize);

}  // namespace media
