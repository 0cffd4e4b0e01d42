#include "player/telemetry/MatroskaText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "player/telemetry/TextReader.h"

namespace telemetry {

namespace {

constexpr uint32_t kEbml = 0x1A45DFA3;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTimecodeScale = 0x2AD7B1;
constexpr uint32_t kDuration = 0x4489;
constexpr uint32_t kTrackType = 0x83;
constexpr uint32_t kDefaultDuration = 0x23E383;
constexpr uint32_t kVideo = 0xE0;
constexpr uint32_t kPixelWidth = 0xB0;
constexpr uint32_t kPixelHeight = 0xBA;
constexpr uint32_t kAudio = 0xE1;
constexpr uint32_t kSamplingFrequency = 0xB5;
constexpr uint32_t kChannels = 0x9F;
constexpr uint32_t kBitDepth = 0x6264;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kTrackNumber = 0xD7;
constexpr uint32_t kCodecId = 0x86;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kTimecode = 0xE7;
constexpr uint32_t kSimpleBlock = 0xA3;
constexpr uint32_t kBlockGroup = 0xA0;
constexpr uint32_t kBlock = 0xA1;
constexpr uint32_t kSeekHead = 0x114D9B74;
constexpr uint32_t kSeek = 0x4DBB;
constexpr uint32_t kSeekId = 0x53AB;
constexpr uint32_t kSeekPosition = 0x53AC;
constexpr uint32_t kCues = 0x1C53BB6B;
constexpr uint32_t kCuePoint = 0xBB;
constexpr uint32_t kCueTime = 0xB3;
constexpr uint32_t kCueTrackPositions = 0xB7;
constexpr uint32_t kCueTrack = 0xF7;
constexpr uint32_t kCueClusterPosition = 0xF1;
constexpr uint32_t kCueRelativePosition = 0xF0;
// A cue index larger than this is not a recording's.
constexpr uint64_t kMaxCuesBytes = 64ull << 20;

// An element's head: the ID (1 to 4 bytes, marker kept) and the size (1 to 8
// bytes, marker removed; all ones means unknown), from `avail` bytes at `p`.
struct ElementHead {
  uint32_t id = 0;
  uint64_t size = 0;
  bool unknownSize = false;
  size_t headLength = 0;
};

// Inlined: the cue index alone has some ten thousand elements.
[[gnu::always_inline]] inline bool DecodeHead(const unsigned char* p, size_t avail,
                                              ElementHead* h) {
  if (avail == 0) return false;
  // The count of leading zero bits of the first byte gives each field's
  // length: 1xxxxxxx one byte, 01xxxxxx two, and so on.
  const unsigned first = p[0];
  if (first < 0x10) return false;  // an ID of more than 4 bytes
  const size_t idLen = static_cast<size_t>(__builtin_clz(first) - 23);
  if (idLen >= avail) return false;
  uint32_t id = first;
  for (size_t i = 1; i < idLen; ++i) id = (id << 8) | p[i];
  const unsigned s0 = p[idLen];
  if (s0 == 0) return false;  // a size of more than 8 bytes
  const size_t sizeLen = static_cast<size_t>(__builtin_clz(s0) - 23);
  if (idLen + sizeLen > avail) return false;
  uint64_t size = s0 & (0xFFu >> sizeLen);
  bool allOnes = size == (0xFFu >> sizeLen);
  for (size_t i = 1; i < sizeLen; ++i) {
    size = (size << 8) | p[idLen + i];
    allOnes = allOnes && p[idLen + i] == 0xFF;
  }
  h->id = id;
  h->size = size;
  h->unknownSize = allOnes;
  h->headLength = idLen + sizeLen;
  return true;
}

// Elements of a buffer already in memory (the cue index), one by one.
class BufferElements {
 public:
  BufferElements(const std::string& b, size_t at, size_t end) : b_(b), at_(at), end_(end) {}
  // False at the end or on a malformed element.
  bool Next(uint32_t* id, size_t* data, size_t* size) {
    if (at_ >= end_) return false;
    ElementHead h;
    if (!DecodeHead(reinterpret_cast<const unsigned char*>(b_.data()) + at_, end_ - at_, &h))
      return false;
    const size_t p = at_ + h.headLength;
    if (h.size > end_ - p) return false;
    *id = h.id;
    *data = p;
    *size = static_cast<size_t>(h.size);
    at_ = p + *size;
    return true;
  }
  static uint64_t Uint(const std::string& b, size_t data, size_t size) {
    uint64_t v = 0;
    for (size_t i = 0; i < size && i < 8; ++i)
      v = (v << 8) | static_cast<unsigned char>(b[data + i]);
    return v;
  }

 private:
  const std::string& b_;
  size_t at_, end_;
};

// Bytes of the shortest size field that holds `size` (all ones is reserved
// for an unknown size).
size_t SizeLength(uint64_t size) {
  size_t n = 1;
  while (n < 8 && size >= (uint64_t{1} << (7 * n)) - 1) ++n;
  return n;
}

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
// Bytes read for a cued text block: its head and a line of telemetry (a
// longer block is read again whole). Small: each read touches fewer cache
// lines of a file page nobody else reads.
constexpr size_t kCueBlockRead = 128;
// At most this much is read at once for cued text blocks lying close together.
constexpr uint64_t kMaxCueSpan = 8192;
// Internal: a block that is not a line of ours, stepped over quietly.
constexpr int32_t kSkip = -100;
// Elements looked at in one call before it answers "no line this time".
constexpr int kMaxElementsPerCall = 1 << 20;

}  // namespace

MatroskaTextWalker::MatroskaTextWalker(int fd, uint64_t* bytesRead, bool useCues)
    : fd_(fd), bytesRead_(bytesRead), useCues_(useCues) {
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_size > 0) fileSize_ = static_cast<uint64_t>(st.st_size);
}

const char* MatroskaTextWalker::Bytes(uint64_t at, size_t n) {
  if (at > fileSize_ || n > fileSize_ - at) return nullptr;
  if (!(at >= windowAt_ && at + n <= windowAt_ + window_.size())) {
    // Refill the window at `at`; a long read (a text payload) is read whole.
    Fill(at, n > kWindow ? n : kWindow);
    if (at + n > windowAt_ + window_.size() || at < windowAt_) return nullptr;
  }
  return window_.data() + (at - windowAt_);
}

bool MatroskaTextWalker::ReadBytes(uint64_t at, size_t n, std::string* out) {
  const char* p = Bytes(at, n);
  if (p == nullptr) return false;
  out->assign(p, n);
  return true;
}

void MatroskaTextWalker::Fill(uint64_t at, size_t want) {
  window_.clear();
  windowAt_ = at;
  if (at >= fileSize_) return;
  if (want > fileSize_ - at) want = static_cast<size_t>(fileSize_ - at);
  size_t available = 0;
  if (const char* held = prefetch_.Find(at, want, &available)) {
    window_.assign(held, available);
    return;
  }
  window_.resize(want);
  size_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(fd_, window_.data() + got, want - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  *bytesRead_ += got;
  window_.resize(got);
}

bool MatroskaTextWalker::ReadHeader(uint64_t at, Element* e, bool* atEnd) {
  *atEnd = at >= fileSize_;
  if (*atEnd) return false;
  size_t avail = fileSize_ - at < 12 ? static_cast<size_t>(fileSize_ - at) : 12;
  const char* b = Bytes(at, avail);
  if (b == nullptr) return false;
  ElementHead h;
  if (!DecodeHead(reinterpret_cast<const unsigned char*>(b), avail, &h)) return false;
  e->id = h.id;
  e->size = h.unknownSize ? kUnknown : h.size;
  e->data = at + h.headLength;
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

namespace {

// Header elements larger than this are not a recording's.
constexpr uint64_t kMaxHeaderElement = 1u << 20;

// An EBML float: 4 or 8 bytes, big-endian IEEE; anything else reads as 0.
double Float(const std::string& b, size_t data, size_t size) {
  uint64_t v = BufferElements::Uint(b, data, size);
  if (size == 4) {
    uint32_t u = static_cast<uint32_t>(v);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  if (size == 8) {
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
  }
  return 0.0;
}

}  // namespace

bool MatroskaTextWalker::ParseInfo(const Element& info) {
  if (info.size > kMaxHeaderElement) return false;
  std::string b;
  if (!ReadBytes(info.data, static_cast<size_t>(info.size), &b)) return false;
  BufferElements fields(b, 0, b.size());
  uint32_t id = 0;
  size_t data = 0, size = 0;
  double duration = -1.0;
  while (fields.Next(&id, &data, &size)) {
    if (id == kTimecodeScale && size <= 8) {
      uint64_t v = BufferElements::Uint(b, data, size);
      if (v > 0) timecodeScale_ = v;
    }
    if (id == kDuration) duration = Float(b, data, size);
  }
  // Duration counts timecode ticks.
  if (duration > 0 && duration < 1e15)
    durationMs_ = static_cast<int64_t>(duration * static_cast<double>(timecodeScale_) / 1e6);
  return true;
}

bool MatroskaTextWalker::ParseTracks(const Element& tracks) {
  if (tracks.size > kMaxHeaderElement) return false;
  std::string b;
  if (!ReadBytes(tracks.data, static_cast<size_t>(tracks.size), &b)) return false;
  BufferElements entries(b, 0, b.size());
  uint32_t id = 0;
  size_t data = 0, size = 0;
  while (entries.Next(&id, &data, &size)) {
    if (id != kTrackEntry) continue;
    Track t;
    BufferElements fields(b, data, data + size);
    uint32_t fid = 0;
    size_t fdata = 0, fsize = 0;
    while (fields.Next(&fid, &fdata, &fsize)) {
      if (fid == kTrackNumber && fsize <= 8) t.number = BufferElements::Uint(b, fdata, fsize);
      if (fid == kTrackType && fsize <= 8) t.type = BufferElements::Uint(b, fdata, fsize);
      if (fid == kCodecId && fsize < 64) t.codec.assign(b, fdata, fsize);
      if (fid == kDefaultDuration && fsize <= 8) {
        uint64_t ns = BufferElements::Uint(b, fdata, fsize);
        if (ns > 0) t.frameRate = 1e9 / static_cast<double>(ns);
      }
      if (fid == kVideo || fid == kAudio) {
        BufferElements inner(b, fdata, fdata + fsize);
        uint32_t iid = 0;
        size_t idata = 0, isize = 0;
        while (inner.Next(&iid, &idata, &isize)) {
          if (isize > 8) continue;
          const uint64_t v = BufferElements::Uint(b, idata, isize);
          if (iid == kPixelWidth && fid == kVideo)
            t.width = static_cast<int>(std::min<uint64_t>(v, 1u << 20));
          if (iid == kPixelHeight && fid == kVideo)
            t.height = static_cast<int>(std::min<uint64_t>(v, 1u << 20));
          if (iid == kChannels && fid == kAudio)
            t.channels = static_cast<int>(std::min<uint64_t>(v, 255));
          if (iid == kBitDepth && fid == kAudio)
            t.bitDepth = static_cast<int>(std::min<uint64_t>(v, 255));
          if (iid == kSamplingFrequency && fid == kAudio) {
            double hz = Float(b, idata, isize);
            if (hz > 0 && hz < 1e7) t.sampleRate = static_cast<int>(hz + 0.5);
          }
        }
      }
    }
    while (!t.codec.empty() && t.codec.back() == '\0') t.codec.pop_back();
    if (textTrack_ == 0 && t.number > 0 && (t.codec == "S_TEXT/UTF8" || t.codec == "S_TEXT/ASCII"))
      textTrack_ = t.number;
    if (tracks_.size() < 4096) tracks_.push_back(std::move(t));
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
  segmentData_ = seg.data;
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
    if (c.id == kSeekHead) ParseSeekHead(c);
    if (c.id == kTracks) {
      if (!ParseTracks(c)) return false;
      haveTracks = true;
    }
    at = c.data + c.size;
    pos_ = at;
  }
  if (!haveTracks) return false;
  if (textTrack_ == 0) {
    done_ = true;  // a recording without telemetry: the track list is all there is
    return true;
  }
  if (useCues_ && cuesAt_ != kUnknown) cueMode_ = ReadFromCues();
  return true;
}

void MatroskaTextWalker::ParseSeekHead(const Element& head) {
  if (head.size == kUnknown || head.size > (1u << 20)) return;
  std::string b;
  if (!ReadBytes(head.data, static_cast<size_t>(head.size), &b)) return;
  BufferElements seeks(b, 0, b.size());
  uint32_t id = 0;
  size_t data = 0, size = 0;
  while (seeks.Next(&id, &data, &size)) {
    if (id != kSeek) continue;
    BufferElements fields(b, data, data + size);
    uint32_t fid = 0;
    size_t fdata = 0, fsize = 0;
    uint64_t target = 0, position = kUnknown;
    while (fields.Next(&fid, &fdata, &fsize)) {
      if (fid == kSeekId) target = BufferElements::Uint(b, fdata, fsize);
      if (fid == kSeekPosition && fsize <= 8) position = BufferElements::Uint(b, fdata, fsize);
    }
    if (target == kCues && position != kUnknown) cuesAt_ = position;
  }
}

// Reads every text block named by the cue index. False, with nothing kept,
// when the index does not name the text blocks or a position does not lead to
// one; the caller then walks the clusters instead.
//
// A block's time is its cluster's time plus the block's own offset. A cue
// point carries the cued block's time too, so the cluster's time follows from
// it without reading the cluster: it is taken so where it is known to match,
// that is when this file's writer was seen to write cue times and cluster
// heads that way (the first cluster is read and compared) and at least two
// cued blocks of the cluster, found where the index says, agree on it. Any
// other cluster has its head and time read. So a recording whose lines lie
// apart costs one read per line, not one more per cluster.
bool MatroskaTextWalker::ReadFromCues() {
  // The reads done ahead serve this pass only.
  struct ClearOnExit {
    RangeReads& reads;
    ~ClearOnExit() { reads.Clear(); }
  } clearPrefetch{prefetch_};
  if (cuesAt_ > fileSize_ - std::min(fileSize_, segmentData_)) return false;
  Element cues;
  bool atEnd = false;
  if (!ReadHeader(segmentData_ + cuesAt_, &cues, &atEnd) || cues.id != kCues ||
      cues.size == kUnknown || cues.size > kMaxCuesBytes)
    return false;
  std::string b;
  if (!ReadBytes(cues.data, static_cast<size_t>(cues.size), &b)) return false;

  struct Place {
    uint64_t cluster, relative;
    uint64_t cueTime;  // the cue point's time in ticks, kUnknown when not given
    bool operator<(const Place& o) const {
      return cluster != o.cluster ? cluster < o.cluster : relative < o.relative;
    }
    bool operator==(const Place& o) const { return cluster == o.cluster && relative == o.relative; }
  };
  std::vector<Place> places;
  std::vector<uint64_t> clusterStarts;
  // A cue point with one track's place takes some 20 bytes.
  const size_t expected = std::min<size_t>(b.size() / 20, size_t{1} << 22);
  places.reserve(expected);
  clusterStarts.reserve(expected);
  BufferElements points(b, 0, b.size());
  uint32_t id = 0;
  size_t data = 0, size = 0;
  // The separate reads the text places would take, counted as readGroup
  // joins them below: once there are enough to share, the reading threads
  // are woken while the rest of the index is parsed.
  size_t separateReads = 0;
  uint64_t readCluster = kUnknown, readFrom = 0;
  while (points.Next(&id, &data, &size)) {
    if (id != kCuePoint) continue;
    BufferElements inPoint(b, data, data + size);
    uint32_t pid = 0;
    size_t pdata = 0, psize = 0;
    uint64_t cueTime = kUnknown;
    const size_t first = places.size();
    while (inPoint.Next(&pid, &pdata, &psize)) {
      if (pid == kCueTime && psize <= 8) cueTime = BufferElements::Uint(b, pdata, psize);
      if (pid != kCueTrackPositions) continue;
      BufferElements fields(b, pdata, pdata + psize);
      uint32_t fid = 0;
      size_t fdata = 0, fsize = 0;
      uint64_t track = 0, cluster = kUnknown, relative = kUnknown;
      while (fields.Next(&fid, &fdata, &fsize)) {
        if (fsize > 8) continue;
        if (fid == kCueTrack) track = BufferElements::Uint(b, fdata, fsize);
        if (fid == kCueClusterPosition) cluster = BufferElements::Uint(b, fdata, fsize);
        if (fid == kCueRelativePosition) relative = BufferElements::Uint(b, fdata, fsize);
      }
      if (cluster != kUnknown && clusterStarts.size() < (1u << 22))
        clusterStarts.push_back(cluster);
      if (track != textTrack_) continue;
      // A text cue without the block's place inside its cluster would mean
      // walking that cluster anyway: walk the whole file instead.
      if (cluster == kUnknown || relative == kUnknown) return false;
      places.push_back({cluster, relative, kUnknown});
      if (cluster != readCluster || relative < readFrom ||
          relative - readFrom + kCueBlockRead > kMaxCueSpan) {
        readCluster = cluster;
        readFrom = relative;
        if (++separateReads == RangeReads::kMinRanges) prefetch_.Prepare(fd_, separateReads);
      }
    }
    // The time may stand before or after the positions inside the point.
    for (size_t k = first; k < places.size(); ++k) places[k].cueTime = cueTime;
  }
  if (places.empty()) return false;
  // A writer cues its blocks in file order: sorting is then only a check.
  if (!std::is_sorted(places.begin(), places.end())) std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());

  // The time of the cluster at `cluster` (relative to the segment), read from
  // its first Timecode element; false when it has none before its blocks.
  auto readClusterTime = [&](uint64_t cluster, uint64_t* time, uint64_t* data) {
    Element cl;
    bool end = false;
    if (cluster > fileSize_ - std::min(fileSize_, segmentData_) ||
        !ReadHeader(segmentData_ + cluster, &cl, &end) || cl.id != kCluster)
      return false;
    *data = cl.data;
    const uint64_t stop = cl.size == kUnknown ? fileSize_ : cl.data + cl.size;
    for (uint64_t at = cl.data; at < stop;) {
      Element e;
      if (!ReadHeader(at, &e, &end) || e.size == kUnknown) return false;
      if (e.id == kTimecode) return ReadUint(e, time);
      if (e.id == kSimpleBlock || e.id == kBlockGroup) return false;  // no time before the blocks
      at = e.data + e.size;
    }
    return false;
  };

  std::vector<Cued> samples;
  samples.reserve(places.size());
  // The lines' bytes, back to back; a cluster's lines are kept only once its
  // time is known (a guess that fails drops them and reads them again).
  std::string bytes;
  bytes.reserve(places.size() * 48);
  size_t kept = 0;
  struct Read {
    Cued sample;
    int16_t offset;
    uint64_t cueTime;
  };
  std::vector<Read> group;
  group.reserve(64);
  // Reads the text blocks places[from, to) of one cluster whose payload
  // starts at `clusterData` and ends at `clusterEnd`. False when a place does
  // not lead to a text block of ours.
  auto readGroup = [&](size_t from, size_t to, uint64_t clusterData, uint64_t clusterEnd) {
    group.clear();
    bytes.resize(kept);
    for (size_t j = from; j < to; ++j) {
      const Place& p = places[j];
      // Writers that keep a second's lines together put their blocks back to
      // back: the blocks cued close behind this one come in the same read.
      const uint64_t at = clusterData + p.relative;
      if (at < clusterData || at >= clusterEnd) return false;
      if (at < windowAt_ || at + kCueBlockRead > windowAt_ + window_.size()) {
        uint64_t span = kCueBlockRead;
        for (size_t n = j + 1; n < to && places[n].relative >= p.relative &&
                               places[n].relative - p.relative + kCueBlockRead <= kMaxCueSpan;
             ++n)
          span = places[n].relative - p.relative + kCueBlockRead;
        Fill(at, static_cast<size_t>(span));
      }
      Element e;
      if (!ReadHeader(at, &e, &atEnd) || e.size == kUnknown || e.data + e.size > clusterEnd)
        return false;
      if (e.id == kBlockGroup) {
        Element inner;
        bool found = false;
        for (uint64_t in = e.data; in < e.data + e.size;) {
          if (!ReadHeader(in, &inner, &atEnd) || inner.size == kUnknown) return false;
          if (inner.id == kBlock) {
            found = true;
            break;
          }
          in = inner.data + inner.size;
        }
        if (!found) return false;
        e = inner;
      } else if (e.id != kSimpleBlock) {
        return false;
      }
      lastBlockTrack_ = 0;
      clusterTime_ = 0;  // the time is put right below, once the cluster's is known
      const size_t lineAt = bytes.size();
      Sample s = Block(e, &bytes);
      if (s.result == kSkip) {
        // Another track's block at a text cue: the index is not ours to trust.
        if (lastBlockTrack_ != 0 && lastBlockTrack_ != textTrack_) return false;
        continue;  // an empty text sample: nothing to deliver, as when walking
      }
      if (s.result == kReadLineFailed || bytes.size() > UINT32_MAX) return false;
      Cued c;
      c.result = s.result;
      c.at = static_cast<uint32_t>(lineAt);
      c.length = static_cast<uint32_t>(bytes.size() - lineAt);
      group.push_back({c, lastBlockOffset_, p.cueTime});
    }
    return true;
  };
  // The cluster's time as the group's cue times give it, or -1 when they do
  // not all give the same.
  auto timeFromCues = [&]() -> int64_t {
    int64_t fromCues = -1;
    for (size_t j = 0; j < group.size(); ++j) {
      if (group[j].cueTime == kUnknown || group[j].cueTime > (uint64_t{1} << 62)) return -1;
      const int64_t t = static_cast<int64_t>(group[j].cueTime) - group[j].offset;
      if (t < 0 || (j > 0 && t != fromCues)) return -1;
      fromCues = t;
    }
    return fromCues;
  };
  // Every cluster start the index names, of any track: clusters lie back to
  // back, so the next start tells where a cluster ends.
  if (!std::is_sorted(clusterStarts.begin(), clusterStarts.end()))
    std::sort(clusterStarts.begin(), clusterStarts.end());
  clusterStarts.erase(std::unique(clusterStarts.begin(), clusterStarts.end()), clusterStarts.end());
  // Learnt on the first cluster, whose head and time are read: whether this
  // writer's cue times are block times, and whether its cluster heads are as
  // short as their sizes allow, with clusters back to back. Then a later
  // cluster's start and time follow from the index alone; its blocks must
  // still be text blocks of ours that agree on the time, or the cluster is
  // read as well.
  bool learnt = false, predictable = false;
  const uint64_t segmentBytes = fileSize_ - std::min(fileSize_, segmentData_);
  // Where the group places[k, groupEnd) of a cluster would have its payload
  // and end, from the index alone; false when that cannot be told.
  auto predicted = [&](size_t k, size_t groupEnd, uint64_t* data, uint64_t* end) {
    const uint64_t cluster = places[k].cluster;
    const auto next = std::upper_bound(clusterStarts.begin(), clusterStarts.end(), cluster);
    const uint64_t total = next == clusterStarts.end() ? 0 : *next - cluster;
    if (!predictable || total == 0 || groupEnd - k < 2) return false;
    for (size_t length = 1; length <= 8; ++length) {
      if (total <= 4 + length || SizeLength(total - 4 - length) != length) continue;
      *data = segmentData_ + cluster + 4 + length;
      *end = segmentData_ + cluster + total;
      return true;
    }
    return false;
  };
  auto groupEndOf = [&](size_t k) {
    size_t groupEnd = k;
    while (groupEnd < places.size() && places[groupEnd].cluster == places[k].cluster) ++groupEnd;
    return groupEnd;
  };
  // Once the clusters' places can be told, the reads of every later cued
  // block, joined as readGroup joins them, are done at once.
  auto prefetchFrom = [&](size_t from) {
    std::vector<RangeReads::Range> ranges;
    for (size_t k = from; k < places.size();) {
      const size_t groupEnd = groupEndOf(k);
      uint64_t data = 0, end = 0;
      if (places[k].cluster <= segmentBytes && predicted(k, groupEnd, &data, &end)) {
        for (size_t j = k; j < groupEnd; ++j) {
          const uint64_t at = data + places[j].relative;
          if (at < data || at >= end || at >= fileSize_) continue;
          const uint64_t stop = std::min(at + kCueBlockRead, fileSize_);
          if (!ranges.empty()) {
            RangeReads::Range& last = ranges.back();
            if (at < last.at + last.length || stop - last.at <= kMaxCueSpan) {
              last.length = std::max(last.length, stop - last.at);
              continue;
            }
          }
          ranges.push_back({at, stop - at});
        }
      }
      k = groupEnd;
    }
    prefetch_.Read(fd_, std::move(ranges), bytesRead_);
  };
  for (size_t k = 0; k < places.size();) {
    const size_t groupEnd = groupEndOf(k);
    const uint64_t cluster = places[k].cluster;
    if (cluster > segmentBytes) return false;
    const auto next = std::upper_bound(clusterStarts.begin(), clusterStarts.end(), cluster);
    const uint64_t total = next == clusterStarts.end() ? 0 : *next - cluster;
    int64_t clusterTime = -1;
    uint64_t predictedData = 0, predictedEnd = 0;
    if (predicted(k, groupEnd, &predictedData, &predictedEnd) &&
        readGroup(k, groupEnd, predictedData, predictedEnd))
      clusterTime = timeFromCues();
    if (clusterTime < 0) {
      Element cl;
      if (!ReadHeader(segmentData_ + cluster, &cl, &atEnd) || cl.id != kCluster) return false;
      const uint64_t clusterEnd = cl.size == kUnknown ? fileSize_ : cl.data + cl.size;
      uint64_t time = 0, dataAt = 0;
      if (!readClusterTime(cluster, &time, &dataAt)) return false;
      if (!readGroup(k, groupEnd, cl.data, clusterEnd)) return false;
      clusterTime = static_cast<int64_t>(time);
      if (!learnt && !group.empty()) {
        learnt = true;
        const uint64_t headLength = cl.data - (segmentData_ + cluster);
        predictable = timeFromCues() == clusterTime && cl.size != kUnknown &&
                      headLength == 4 + SizeLength(cl.size) &&
                      (total == 0 || total == headLength + cl.size);
        if (predictable) prefetchFrom(groupEnd);
      }
    }
    for (Read& r : group) {
      r.sample.time = TimeOfTicks(clusterTime + r.offset);
      samples.push_back(r.sample);
    }
    kept = bytes.size();
    k = groupEnd;
  }
  cued_ = std::move(samples);
  cuedBytes_ = std::move(bytes);
  nextCued_ = 0;
  return true;
}

uint32_t MatroskaTextWalker::TimeOfTicks(int64_t ticks) const {
  if (ticks < 0) ticks = 0;
  // The usual scale counts whole ms (1 ms by default): integer arithmetic.
  if (timecodeScale_ % 1000000 == 0) {
    const uint64_t msPerTick = timecodeScale_ / 1000000;
    const uint64_t t = static_cast<uint64_t>(ticks);
    return t > 0xFFFFFFFFull / msPerTick ? 0xFFFFFFFFu : static_cast<uint32_t>(t * msPerTick);
  }
  // ticks x scale ns, in ms, without overflow for any sane scale.
  long double ms =
      static_cast<long double>(ticks) * static_cast<long double>(timecodeScale_) / 1e6L;
  return ms > 4294967295.0L ? 0xFFFFFFFFu : static_cast<uint32_t>(ms + 0.5L);
}

MatroskaTextWalker::Sample MatroskaTextWalker::Block(const Element& e, std::string* sink) {
  Sample s;
  s.result = kReadLineNotALine;
  // The head: track number (a size-style number), a 16-bit relative time,
  // flags.
  size_t headAvail = e.size < 12 ? static_cast<size_t>(e.size) : 12;
  if (headAvail < 4) {
    s.result = kSkip;  // too short to say whose it is
    return s;
  }
  const char* head = Bytes(e.data, headAvail);
  if (head == nullptr) {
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
  lastBlockTrack_ = track;
  if (track != textTrack_) {
    s.result = kSkip;  // another track's block: stepped over
    return s;
  }
  int16_t rel = static_cast<int16_t>((static_cast<unsigned char>(head[len]) << 8) |
                                     static_cast<unsigned char>(head[len + 1]));
  unsigned flags = static_cast<unsigned char>(head[len + 2]);
  lastBlockOffset_ = rel;
  s.time = TimeOfTicks(static_cast<int64_t>(clusterTime_) + rel);
  const uint64_t payload = e.size - (len + 3);
  if (flags & 0x06) return s;  // laced: several frames in one block, not one line
  if (payload == 0) {
    s.result = kSkip;  // an empty sample
    return s;
  }
  if (payload >= kTextLineBufferSize) return s;
  // `head` is not used past this point: reading the payload may move the
  // window.
  const char* line = Bytes(e.data + len + 3, static_cast<size_t>(payload));
  if (line == nullptr) {
    s.result = kReadLineFailed;
    return s;
  }
  if (std::memchr(line, 0, static_cast<size_t>(payload)) != nullptr) return s;
  if (sink != nullptr)
    sink->append(line, static_cast<size_t>(payload));
  else
    s.bytes.assign(line, static_cast<size_t>(payload));
  s.result = kReadLineOk;
  return s;
}

MatroskaTextWalker::Sample MatroskaTextWalker::Next() {
  Sample s;
  Next(&s);
  return s;
}

int32_t MatroskaTextWalker::Next(Sample* out) {
  Sample& s = *out;
  s.bytes.clear();
  s.time = 0;
  s.result = kReadLineEnd;
  if (done_) return s.result;
  if (cueMode_) {
    if (nextCued_ >= cued_.size()) {
      done_ = true;
      return s.result;
    }
    const Cued& c = cued_[nextCued_++];
    s.result = c.result;
    s.time = c.time;
    s.bytes.assign(cuedBytes_, c.at, c.length);
    return s.result;
  }
  for (int i = 0; i < kMaxElementsPerCall; ++i) {
    if (inGroup_ && pos_ >= groupEnd_) inGroup_ = false;
    if (inCluster_ && clusterEnd_ != kUnknown && pos_ >= clusterEnd_) inCluster_ = false;
    if (pos_ >= segmentEnd_) {
      done_ = true;
      return s.result;
    }
    Element e;
    bool atEnd = false;
    if (!ReadHeader(pos_, &e, &atEnd)) {
      done_ = true;
      s.result = atEnd ? kReadLineEnd : kReadLineFailed;
      return s.result;
    }
    if (inCluster_ && clusterEnd_ == kUnknown && IsTopLevel(e.id)) {
      inCluster_ = false;
      inGroup_ = false;
    }
    if (e.size == kUnknown && !(e.id == kCluster && !inCluster_)) {
      done_ = true;
      s.result = kReadLineFailed;
      return s.result;
    }
    const uint64_t next = e.size == kUnknown ? e.data : e.data + e.size;
    if (inGroup_) {
      pos_ = next;
      if (e.id == kBlock) {
        const Sample b = Block(e, &s.bytes);
        if (b.result != kSkip) {
          s.result = b.result;
          s.time = b.time;
          return s.result;
        }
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
        const Sample b = Block(e, &s.bytes);
        if (b.result == kReadLineFailed) done_ = true;
        if (b.result != kSkip) {
          s.result = b.result;
          s.time = b.time;
          return s.result;
        }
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
  return s.result;
}

}  // namespace telemetry
