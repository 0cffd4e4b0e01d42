/*
 * Walks an MP4/MOV box tree with positioned reads and turns one text track's tables into a flat
 * list of sample positions, sizes and times. Parse finds "moov", caches it when small, then visits
 * its tracks through Child and Payload, which get their bytes from Reader. The text track's raw
 * tables wait in TrackTables until the walk ends. They are then expanded in a fixed order: sizes
 * first, since they set the sample count and positions are sums of sizes. A false result can leave
 * the index partly filled.
 */
#include "player/telemetry/Mp4Index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace telemetry {

namespace {

// Packs the characters big-endian, the order Reader::Be uses, so both can be compared as numbers:
// "moov" is 0x6D6F6F76.
constexpr uint32_t Fourcc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Sample tables beyond this are not a recording's text track.
constexpr uint64_t kMaxTableBytes = 64ull << 20;
// Bounds the resize in Parse: a fixed-size table states a count without any per-sample bytes to
// check it against.
constexpr uint32_t kMaxSamples = 4u << 20;
// An index up to this size is read in one go.
constexpr uint64_t kMaxCachedIndex = 1u << 20;

// Offsets are absolute in the file and `end` is exclusive.
struct Box {
  uint32_t type = 0;
  uint64_t start = 0;  // payload
  uint64_t end = 0;
};

// Borrows the descriptor and never closes it. Bytes served from the cache do not add to the count.
class Reader {
 public:
  Reader(int fd, uint64_t* bytesRead) : fd_(fd), bytesRead_(bytesRead) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) size_ = static_cast<uint64_t>(st.st_size);
  }
  uint64_t size() const { return size_; }
  bool Read(uint64_t at, size_t n, std::string* out) {
    if (at > size_ || n > size_ - at) return false;
    // With 50 bytes cached from 100, a read of 10 at 140 hits (40 <= 40) and one of 11 goes to the
    // file. Testing `n` first keeps the subtraction from wrapping.
    if (at >= cacheAt_ && n <= cache_.size() && at - cacheAt_ <= cache_.size() - n) {
      out->assign(cache_, static_cast<size_t>(at - cacheAt_), n);
      return true;
    }
    out->resize(n);
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd_, out->data() + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    *bytesRead_ += got;
    return true;
  }
  // Keeps [at, at + n) in memory: the boxes inside are then looked at
  // without a read each.
  void Cache(uint64_t at, size_t n) {
    std::string bytes;
    if (!Read(at, n, &bytes)) return;
    cache_ = std::move(bytes);
    cacheAt_ = at;
  }
  // The box at `at` inside [.., limit).
  bool BoxAt(uint64_t at, uint64_t limit, Box* b) {
    if (at + 8 > limit) return false;
    std::string h;
    if (!Read(at, 8, &h)) return false;
    uint64_t size = Be(h, 0, 4);
    b->type = static_cast<uint32_t>(Be(h, 4, 4));
    uint64_t header = 8;
    if (size == 1) {
      if (at + 16 > limit || !Read(at + 8, 8, &h)) return false;
      size = Be(h, 0, 8);
      header = 16;
    } else if (size == 0) {
      size = limit - at;
    }
    // A size of at least the header makes a walk over boxes move forward, and the limit keeps a
    // child inside its parent.
    if (size < header || size > limit - at) return false;
    b->start = at + header;
    b->end = at + size;
    return true;
  }
  // Stops at the end of the string, so a field wholly past it reads as 0 rather than failing.
  static uint64_t Be(const std::string& s, size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n && at + i < s.size(); ++i)
      v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
  }

 private:
  int fd_;
  uint64_t* bytesRead_;
  uint64_t size_ = 0;
  std::string cache_;
  uint64_t cacheAt_ = 0;
};

// Finds the first child of the given type.
bool Child(Reader& r, const Box& parent, uint32_t type, Box* out, uint64_t skip = 0) {
  uint64_t at = parent.start + skip;
  for (int i = 0; i < 4096 && at < parent.end; ++i) {
    Box b;
    if (!r.BoxAt(at, parent.end, &b)) return false;
    if (b.type == type) {
      *out = b;
      return true;
    }
    at = b.end;
  }
  return false;
}

bool Payload(Reader& r, const Box& b, std::string* out, uint64_t max = kMaxTableBytes) {
  if (b.end - b.start > max) return false;
  return r.Read(b.start, static_cast<size_t>(b.end - b.start), out);
}

// A descriptor length: up to four bytes of seven bits each.
bool DescriptorLength(const std::string& b, size_t* at, size_t* length) {
  size_t n = 0;
  for (int i = 0; i < 4; ++i) {
    if (*at >= b.size()) return false;
    unsigned char c = static_cast<unsigned char>(b[(*at)++]);
    // A set top bit means another byte follows: 0x81 0x10 gives (1 << 7) | 16 = 144.
    n = (n << 7) | (c & 0x7F);
    if (!(c & 0x80)) {
      *length = n;
      return true;
    }
  }
  return false;
}

// Channels and rate from the AAC decoder configuration in the sample entry's
// "esds" box; the values stay as they are when it cannot be read.
void AacConfig(const std::string& entry, int* channels, int* sampleRate) {
  size_t at = entry.find("esds");
  if (at == std::string::npos) return;
  at += 4 + 4;  // type, version and flags
  // Does not check its index, so each use below comes after a bounds test on `at`.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(entry[i]); };
  size_t length = 0;
  // The elementary stream descriptor, then its decoder configuration.
  if (at >= entry.size() || byte(at++) != 0x03 || !DescriptorLength(entry, &at, &length)) return;
  if (at + 3 > entry.size()) return;
  unsigned flags = byte(at + 2);
  at += 3;
  if (flags & 0x80) at += 2;  // depends on another stream
  if (flags & 0x40) {         // a URL
    if (at >= entry.size()) return;
    at += 1 + byte(at);
  }
  if (flags & 0x20) at += 2;  // OCR stream
  if (at >= entry.size() || byte(at++) != 0x04 || !DescriptorLength(entry, &at, &length)) return;
  at += 13;  // object type, stream type, buffer size, bit rates
  if (at >= entry.size() || byte(at++) != 0x05 || !DescriptorLength(entry, &at, &length)) return;
  if (length < 2 || at + length > entry.size()) return;
  // AudioSpecificConfig: object type (5 bits, 31 escapes to 6 more), rate
  // index (4 bits, 15 escapes to 24 bits of rate), channel configuration.
  uint64_t bits = 0;
  // Left-aligns up to eight bytes and pads with zeros. The longest path takes 5 + 6 + 4 + 24 + 4 =
  // 43 bits, so the shift in `take` stays positive. Bytes 0x12 0x10 give type 2, index 4 (44100)
  // and configuration 2 (two channels).
  for (size_t i = 0; i < 8; ++i) bits = (bits << 8) | (i < length ? byte(at + i) : 0);
  int used = 0;
  auto take = [&](int n) {
    uint64_t v = (bits >> (64 - used - n)) & ((uint64_t{1} << n) - 1);
    used += n;
    return static_cast<unsigned>(v);
  };
  if (take(5) == 31) take(6);
  unsigned index = take(4);
  static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                               22050, 16000, 12000, 11025, 8000,  7350};
  int rate = 0;
  if (index == 15)
    rate = static_cast<int>(take(24));
  else if (index < 13)
    rate = kRates[index];
  unsigned config = take(4);
  static const int kChannels[] = {0, 1, 2, 3, 4, 5, 6, 8};
  if (config >= 1 && config < 8) *channels = kChannels[config];
  if (rate > 0) *sampleRate = rate;
}

// Raw payloads of the chosen text track. Each starts with four bytes of version and flags, so
// entry counts sit at offset 4, or at 8 in stsz, after the fixed size.
struct TrackTables {
  uint32_t timescale = 0;
  int64_t shift = 0;  // media ticks added to every sample time (edit list)
  std::string stts, stsz, stsc, stco;
  bool co64 = false;
};

}  // namespace

bool Mp4Index::Parse(int fd, uint64_t* bytesRead) {
  Reader r(fd, bytesRead);
  if (r.size() < 16) return false;
  Box file{0, 0, r.size()};
  Box moov;
  if (!Child(r, file, Fourcc("moov"), &moov)) return false;
  // A recording's index is small next to its media: one read of the whole
  // box costs less than a read for every box header and table in it.
  if (moov.end - moov.start <= kMaxCachedIndex)
    r.Cache(moov.start, static_cast<size_t>(moov.end - moov.start));
  uint32_t movieScale = 0;
  Box mvhd;
  std::string p;
  if (Child(r, moov, Fourcc("mvhd"), &mvhd) && Payload(r, mvhd, &p, 256)) {
    // Version 1 stores 64-bit times, which moves the scale from offset 12 to 20 and the duration
    // from 16 to 24.
    bool v1 = !p.empty() && p[0] == 1;
    movieScale = static_cast<uint32_t>(Reader::Be(p, v1 ? 20 : 12, 4));
    uint64_t duration = Reader::Be(p, v1 ? 24 : 16, v1 ? 8 : 4);
    if (movieScale) durationMs = static_cast<int64_t>(duration * 1000 / movieScale);
  }

  TrackTables text;
  uint64_t at = moov.start;
  for (int i = 0; i < 4096 && at < moov.end; ++i) {
    Box trak;
    if (!r.BoxAt(at, moov.end, &trak)) return false;
    at = trak.end;
    if (trak.type != Fourcc("trak")) continue;
    Box mdia, hdlr, mdhd, minf, stbl, stsd, tkhd;
    // One track without these boxes fails the whole parse rather than being left out of the list.
    if (!Child(r, trak, Fourcc("mdia"), &mdia) || !Child(r, mdia, Fourcc("hdlr"), &hdlr) ||
        !Child(r, mdia, Fourcc("mdhd"), &mdhd) || !Child(r, mdia, Fourcc("minf"), &minf) ||
        !Child(r, minf, Fourcc("stbl"), &stbl) || !Child(r, stbl, Fourcc("stsd"), &stsd))
      return false;
    Mp4Track t;
    if (!Payload(r, hdlr, &p, 4096)) return false;
    t.handler = static_cast<uint32_t>(Reader::Be(p, 8, 4));
    if (!Payload(r, mdhd, &p, 256)) return false;
    bool v1 = !p.empty() && p[0] == 1;
    uint32_t timescale = static_cast<uint32_t>(Reader::Be(p, v1 ? 20 : 12, 4));
    // The first sample entry: its type, and for audio its channels and rate.
    std::string entry;
    if (!r.Read(stsd.start, static_cast<size_t>(std::min<uint64_t>(stsd.end - stsd.start, 256)),
                &entry))
      return false;
    if (entry.size() >= 16) {
      // Version and flags, entry count and entry size take 12 bytes before the type. The audio
      // offsets below count from 16, the end of the entry header.
      t.entry = entry.substr(12, 4);
      if (t.handler == Fourcc("soun") && entry.size() >= 48) {
        t.channels = static_cast<int>(Reader::Be(entry, 16 + 16, 2));
        t.sampleRate = static_cast<int>(Reader::Be(entry, 16 + 24, 2));
        // AAC: the entry's own fields are fixed at two channels; the decoder
        // configuration says what the stream really is.
        if (t.entry == "mp4a") AacConfig(entry, &t.channels, &t.sampleRate);
      }
    }
    if (Child(r, trak, Fourcc("tkhd"), &tkhd) && Payload(r, tkhd, &p, 256)) {
      // Version 1 widens three earlier fields by 4 bytes each, moving the width by 12. Sizes are
      // 16.16 fixed point: 0x07800000 >> 16 is 1920.
      size_t wAt = (!p.empty() && p[0] == 1) ? 88 : 76;
      t.width = static_cast<int>(Reader::Be(p, wAt, 4) >> 16);
      t.height = static_cast<int>(Reader::Be(p, wAt + 4, 4) >> 16);
    }
    Box stts;
    if (t.handler == Fourcc("vide") && timescale && Child(r, stbl, Fourcc("stts"), &stts)) {
      std::string head;
      // Sixteen bytes cover the first run only, with its sample count at 8 and its delta at 12. A
      // timescale of 90000 and a delta of 3003 give about 29.97.
      if (r.Read(stts.start, static_cast<size_t>(std::min<uint64_t>(stts.end - stts.start, 16)),
                 &head) &&
          Reader::Be(head, 4, 4) > 0 && Reader::Be(head, 12, 4) > 0)
        t.frameRate = static_cast<double>(timescale) / static_cast<double>(Reader::Be(head, 12, 4));
    }
    const bool isText = (t.handler == Fourcc("text") || t.handler == Fourcc("sbtl")) &&
                        (t.entry == "tx3g" || t.entry == "text");
    // Later text tracks are still listed, but their tables are not read. A zero timescale is
    // refused because the times are divided by it.
    if (isText && textTrack < 0 && timescale) {
      Box stsz, stsc, stco;
      bool co64 = false;
      if (!Child(r, stbl, Fourcc("stts"), &stts) || !Child(r, stbl, Fourcc("stsz"), &stsz) ||
          !Child(r, stbl, Fourcc("stsc"), &stsc))
        return false;
      if (!Child(r, stbl, Fourcc("stco"), &stco)) {
        if (!Child(r, stbl, Fourcc("co64"), &stco)) return false;
        co64 = true;
      }
      text.timescale = timescale;
      text.co64 = co64;
      if (!Payload(r, stts, &text.stts) || !Payload(r, stsz, &text.stsz) ||
          !Payload(r, stsc, &text.stsc) || !Payload(r, stco, &text.stco))
        return false;
      // Edit list: an empty first edit delays the track; a media time skips
      // into it.
      Box edts, elst;
      if (movieScale && Child(r, trak, Fourcc("edts"), &edts) &&
          Child(r, edts, Fourcc("elst"), &elst) && Payload(r, elst, &p, 4096)) {
        bool ev1 = !p.empty() && p[0] == 1;
        uint64_t count = Reader::Be(p, 4, 4);
        size_t e = 8, step = ev1 ? 20 : 12;
        for (uint64_t k = 0; k < count && k < 2 && e + step <= p.size(); ++k, e += step) {
          uint64_t segment = Reader::Be(p, e, ev1 ? 8 : 4);
          // The 32-bit form is sign-extended so that 0xFFFFFFFF becomes -1, the mark of an empty
          // edit.
          int64_t media =
              ev1 ? static_cast<int64_t>(Reader::Be(p, e + 8, 8))
                  : static_cast<int32_t>(static_cast<uint32_t>(Reader::Be(p, e + 4, 4)));
          if (media == -1) {
            text.shift += static_cast<int64_t>(segment * timescale / movieScale);
          } else {
            text.shift -= media;
            break;
          }
        }
      }
      textTrack = static_cast<int>(tracks.size());
    }
    tracks.push_back(t);
  }
  if (textTrack < 0) return true;

  // Sample sizes.
  const std::string& sz = text.stsz;
  uint32_t fixedSize = static_cast<uint32_t>(Reader::Be(sz, 4, 4));
  uint32_t count = static_cast<uint32_t>(Reader::Be(sz, 8, 4));
  // A nonzero fixed size applies to all samples, so only a zero one needs a list with 4 bytes per
  // sample.
  if (count > kMaxSamples || (fixedSize == 0 && sz.size() < 12 + uint64_t{count} * 4)) return false;
  textSamples.resize(count);
  for (uint32_t i = 0; i < count; ++i)
    textSamples[i].size =
        fixedSize ? fixedSize : static_cast<uint32_t>(Reader::Be(sz, 12 + size_t{i} * 4, 4));
  // Times.
  const std::string& ts = text.stts;
  uint64_t entries = Reader::Be(ts, 4, 4);
  if (ts.size() < 8 + entries * 8) return false;
  int64_t ticks = text.shift;
  uint32_t n = 0;
  for (uint64_t e = 0; e < entries && n < count; ++e) {
    // Timescale 1000 with runs (2, 500) and (1, 1000) and no shift gives 0, 500 and 1000 ms.
    // Converting the running tick total keeps rounding errors from adding up.
    uint64_t c = Reader::Be(ts, 8 + e * 8, 4), delta = Reader::Be(ts, 12 + e * 8, 4);
    for (uint64_t k = 0; k < c && n < count; ++k, ++n) {
      textSamples[n].timeMs =
          static_cast<int64_t>(std::llround(static_cast<double>(ticks) * 1000.0 / text.timescale));
      ticks += static_cast<int64_t>(delta);
    }
  }
  if (n < count) return false;
  // Positions: chunks from the chunk offsets, samples per chunk from stsc.
  const std::string& co = text.stco;
  const size_t offSize = text.co64 ? 8 : 4;
  uint64_t chunks = Reader::Be(co, 4, 4);
  if (co.size() < 8 + chunks * offSize) return false;
  const std::string& sc = text.stsc;
  uint64_t runs = Reader::Be(sc, 4, 4);
  if (sc.size() < 8 + runs * 12 || runs == 0) return false;
  uint32_t sample = 0;
  for (uint64_t run = 0; run < runs && sample < count; ++run) {
    uint64_t first = Reader::Be(sc, 8 + run * 12, 4);
    uint64_t perChunk = Reader::Be(sc, 12 + run * 12, 4);
    // A run lasts until the next run's first chunk, the final one to the last chunk. With 5
    // chunks, runs (first 1, 2 per chunk) and (first 4, 1 per chunk) place 3 * 2 + 2 * 1 = 8
    // samples.
    uint64_t last = run + 1 < runs ? Reader::Be(sc, 8 + (run + 1) * 12, 4) : chunks + 1;
    // Chunk numbers start at 1; these bounds keep `chunk - 1` inside the offset table.
    if (first < 1 || last < first || last > chunks + 1) return false;
    for (uint64_t chunk = first; chunk < last && sample < count; ++chunk) {
      uint64_t pos = Reader::Be(co, 8 + (chunk - 1) * offSize, offSize);
      for (uint64_t k = 0; k < perChunk && sample < count; ++k) {
        textSamples[sample].pos = pos;
        // Samples in a chunk lie back to back: sizes 20 and 30 in a chunk at 1000 start at 1000
        // and 1020.
        pos += textSamples[sample].size;
        ++sample;
      }
    }
  }
  // A sample that no chunk covers would keep position 0, so the parse fails instead.
  if (sample < count) return false;
  return true;
}

}  // namespace telemetry
