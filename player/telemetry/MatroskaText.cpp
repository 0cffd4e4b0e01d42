#include "player/telemetry/MatroskaText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "player/telemetry/TextReader.h"

namespace {

constexpr uint32_t kEbml = 0x1A45DFA3;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTimecodeScale = 0x2AD7B1;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kTrackNumber = 0xD7;
constexpr uint32_t kCodecId = 0x86;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kTimecode = 0xE7;
constexpr uint32_t kSimpleBlock = 0xA3;
constexpr uint32_t kBlockGroup = 0xA0;
constexpr uint32_t kBlock = 0xA1;

bool IsTopLevel(uint32_t id) {
  switch (id) {
    case kCluster:
    case kInfo:
    case kTracks:
    case 0x1C53BB6B:  // Cues
    case 0x1254C367:  // Tags
    case 0x1941A469:  // Attachments
    case 0x1043A770:  // Chapters
    case 0x114D9B74:  // SeekHead
      return true;
    default:
      return false;
  }
}

// Bytes read after a jump: enough for a block head and a few small blocks.
constexpr size_t kWindow = 512;
// Internal: a block that is not a line of ours, stepped over quietly.
constexpr int32_t kSkip = -100;
// Elements looked at in one call before it answers "no line this time".
constexpr int kMaxElementsPerCall = 1 << 20;

}  // namespace

MatroskaTextWalker::MatroskaTextWalker(int fd, uint64_t* bytesRead)
    : fd_(fd), bytesRead_(bytesRead) {
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_size > 0) fileSize_ = static_cast<uint64_t>(st.st_size);
}

bool MatroskaTextWalker::ReadBytes(uint64_t at, size_t n, std::string* out) {
  if (at > fileSize_ || n > fileSize_ - at) return false;
  if (at >= windowAt_ && at + n <= windowAt_ + window_.size()) {
    out->assign(window_, static_cast<size_t>(at - windowAt_), n);
    return true;
  }
  // Refill the window at `at`; a long read (a text payload) goes straight
  // into the result.
  size_t want = n > kWindow ? n : kWindow;
  if (want > fileSize_ - at) want = static_cast<size_t>(fileSize_ - at);
  std::string buf(want, '\0');
  size_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(fd_, buf.data() + got, want - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  *bytesRead_ += got;
  if (got < n) return false;
  buf.resize(got);
  windowAt_ = at;
  window_ = std::move(buf);
  out->assign(window_, 0, n);
  return true;
}

bool MatroskaTextWalker::ReadHeader(uint64_t at, Element* e, bool* atEnd) {
  *atEnd = at >= fileSize_;
  if (*atEnd) return false;
  std::string b;
  size_t avail = fileSize_ - at < 12 ? static_cast<size_t>(fileSize_ - at) : 12;
  if (!ReadBytes(at, avail, &b)) return false;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  // ID: 1 to 4 bytes, marker kept.
  unsigned first = byte(0);
  size_t idLen = first & 0x80 ? 1 : first & 0x40 ? 2 : first & 0x20 ? 3 : first & 0x10 ? 4 : 0;
  if (idLen == 0 || idLen >= avail) return false;
  uint32_t id = 0;
  for (size_t i = 0; i < idLen; ++i) id = (id << 8) | byte(i);
  // Size: 1 to 8 bytes, marker removed; all ones means unknown.
  unsigned s0 = byte(idLen);
  size_t sizeLen = 0;
  for (int bit = 7; bit >= 0; --bit) {
    if (s0 & (1u << bit)) {
      sizeLen = static_cast<size_t>(8 - bit);
      break;
    }
  }
  if (sizeLen == 0 || idLen + sizeLen > avail) return false;
  uint64_t size = s0 & (0xFFu >> sizeLen);
  bool allOnes = size == (0xFFu >> sizeLen);
  for (size_t i = 1; i < sizeLen; ++i) {
    size = (size << 8) | byte(idLen + i);
    allOnes = allOnes && byte(idLen + i) == 0xFF;
  }
  e->id = id;
  e->size = allOnes ? kUnknown : size;
  e->data = at + idLen + sizeLen;
  if (e->size != kUnknown && (e->data > fileSize_ || e->size > fileSize_ - e->data)) {
    // Runs past the end: a truncated file. The element is still walked as far
    // as the file goes.
    e->size = fileSize_ - std::min(e->data, fileSize_);
  }
  return true;
}

bool MatroskaTextWalker::ReadUint(const Element& e, uint64_t* value) {
  if (e.size == kUnknown || e.size > 8) return false;
  std::string b;
  if (!ReadBytes(e.data, static_cast<size_t>(e.size), &b)) return false;
  uint64_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  *value = v;
  return true;
}

bool MatroskaTextWalker::ParseInfo(const Element& info) {
  uint64_t end = info.data + info.size;
  bool atEnd = false;
  for (uint64_t at = info.data; at < end;) {
    Element e;
    if (!ReadHeader(at, &e, &atEnd) || e.size == kUnknown) return false;
    if (e.id == kTimecodeScale) {
      uint64_t v = 0;
      if (ReadUint(e, &v) && v > 0) timecodeScale_ = v;
    }
    at = e.data + e.size;
  }
  return true;
}

bool MatroskaTextWalker::ParseTracks(const Element& tracks) {
  uint64_t end = tracks.data + tracks.size;
  bool atEnd = false;
  for (uint64_t at = tracks.data; at < end;) {
    Element entry;
    if (!ReadHeader(at, &entry, &atEnd) || entry.size == kUnknown) return false;
    if (entry.id == kTrackEntry) {
      uint64_t number = 0;
      std::string codec;
      for (uint64_t p = entry.data; p < entry.data + entry.size;) {
        Element e;
        if (!ReadHeader(p, &e, &atEnd) || e.size == kUnknown) return false;
        if (e.id == kTrackNumber) ReadUint(e, &number);
        if (e.id == kCodecId && e.size < 64) ReadBytes(e.data, static_cast<size_t>(e.size), &codec);
        p = e.data + e.size;
      }
      while (!codec.empty() && codec.back() == '\0') codec.pop_back();
      if (textTrack_ == 0 && number > 0 && (codec == "S_TEXT/UTF8" || codec == "S_TEXT/ASCII"))
        textTrack_ = number;
    }
    at = entry.data + entry.size;
  }
  return true;
}

bool MatroskaTextWalker::Init() {
  if (fileSize_ == 0) return false;
  bool atEnd = false;
  Element e;
  if (!ReadHeader(0, &e, &atEnd) || e.id != kEbml || e.size == kUnknown) return false;
  Element seg;
  if (!ReadHeader(e.data + e.size, &seg, &atEnd) || seg.id != kSegment) return false;
  segmentEnd_ = seg.size == kUnknown ? fileSize_ : seg.data + seg.size;
  bool haveTracks = false;
  for (uint64_t at = seg.data; at < segmentEnd_;) {
    Element c;
    if (!ReadHeader(at, &c, &atEnd)) return false;
    if (c.id == kCluster) {
      pos_ = at;
      break;
    }
    if (c.size == kUnknown) return false;
    if (c.id == kInfo && !ParseInfo(c)) return false;
    if (c.id == kTracks) {
      if (!ParseTracks(c)) return false;
      haveTracks = true;
    }
    at = c.data + c.size;
    pos_ = at;
  }
  return haveTracks && textTrack_ != 0;
}

MatroskaTextWalker::Sample MatroskaTextWalker::Block(const Element& e) {
  Sample s;
  s.result = kReadLineNotALine;
  // The head: track number (a size-style number), a 16-bit relative time,
  // flags.
  std::string head;
  size_t headAvail = e.size < 12 ? static_cast<size_t>(e.size) : 12;
  if (headAvail < 4) {
    s.result = kSkip;  // too short to say whose it is
    return s;
  }
  if (!ReadBytes(e.data, headAvail, &head)) {
    s.result = kReadLineFailed;
    return s;
  }
  unsigned t0 = static_cast<unsigned char>(head[0]);
  size_t len = 0;
  for (int bit = 7; bit >= 0; --bit) {
    if (t0 & (1u << bit)) {
      len = static_cast<size_t>(8 - bit);
      break;
    }
  }
  if (len == 0 || len + 3 > headAvail) {
    s.result = kSkip;
    return s;
  }
  uint64_t track = t0 & (0xFFu >> len);
  for (size_t i = 1; i < len; ++i) track = (track << 8) | static_cast<unsigned char>(head[i]);
  if (track != textTrack_) {
    s.result = kSkip;  // another track's block: stepped over
    return s;
  }
  int16_t rel = static_cast<int16_t>((static_cast<unsigned char>(head[len]) << 8) |
                                     static_cast<unsigned char>(head[len + 1]));
  unsigned flags = static_cast<unsigned char>(head[len + 2]);
  int64_t ticks = static_cast<int64_t>(clusterTime_) + rel;
  if (ticks < 0) ticks = 0;
  // ticks x scale ns, in ms, without overflow for any sane scale.
  long double ms =
      static_cast<long double>(ticks) * static_cast<long double>(timecodeScale_) / 1e6L;
  s.time = ms > 4294967295.0L ? 0xFFFFFFFFu : static_cast<uint32_t>(ms + 0.5L);
  const uint64_t payload = e.size - (len + 3);
  if (flags & 0x06) return s;  // laced: several frames in one block, not one line
  if (payload == 0) {
    s.result = kSkip;  // an empty sample
    return s;
  }
  if (payload >= kTextLineBufferSize) return s;
  if (!ReadBytes(e.data + len + 3, static_cast<size_t>(payload), &s.bytes)) {
    s.result = kReadLineFailed;
    return s;
  }
  if (std::memchr(s.bytes.data(), 0, s.bytes.size()) != nullptr) {
    s.bytes.clear();
    return s;
  }
  s.result = kReadLineOk;
  return s;
}

MatroskaTextWalker::Sample MatroskaTextWalker::Next() {
  Sample s;
  s.result = kReadLineEnd;
  if (done_) return s;
  for (int i = 0; i < kMaxElementsPerCall; ++i) {
    if (inGroup_ && pos_ >= groupEnd_) inGroup_ = false;
    if (inCluster_ && clusterEnd_ != kUnknown && pos_ >= clusterEnd_) inCluster_ = false;
    if (pos_ >= segmentEnd_) {
      done_ = true;
      return s;
    }
    Element e;
    bool atEnd = false;
    if (!ReadHeader(pos_, &e, &atEnd)) {
      done_ = true;
      s.result = atEnd ? kReadLineEnd : kReadLineFailed;
      return s;
    }
    if (inCluster_ && clusterEnd_ == kUnknown && IsTopLevel(e.id)) {
      inCluster_ = false;
      inGroup_ = false;
    }
    if (e.size == kUnknown && !(e.id == kCluster && !inCluster_)) {
      done_ = true;
      s.result = kReadLineFailed;
      return s;
    }
    const uint64_t next = e.size == kUnknown ? e.data : e.data + e.size;
    if (inGroup_) {
      pos_ = next;
      if (e.id == kBlock) {
        Sample b = Block(e);
        if (b.result != kSkip) return b;
      }
      continue;
    }
    if (inCluster_) {
      if (e.id == kTimecode) {
        uint64_t v = 0;
        if (ReadUint(e, &v)) clusterTime_ = v;
        pos_ = next;
      } else if (e.id == kSimpleBlock) {
        pos_ = next;
        Sample b = Block(e);
        if (b.result == kReadLineFailed) done_ = true;
        if (b.result != kSkip) return b;
      } else if (e.id == kBlockGroup) {
        inGroup_ = true;
        groupEnd_ = e.data + e.size;
        pos_ = e.data;
      } else {
        pos_ = next;
      }
      continue;
    }
    if (e.id == kCluster) {
      inCluster_ = true;
      clusterEnd_ = e.size;
      if (e.size != kUnknown) clusterEnd_ = e.data + e.size;
      clusterTime_ = 0;
      pos_ = e.data;
      continue;
    }
    pos_ = next;
  }
  s.result = kReadLineNotALine;
  return s;
}
