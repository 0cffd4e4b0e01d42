#include "player/telemetry/StreamSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/telemetry/LibAv.h"
#include "player/telemetry/MatroskaText.h"
#include "player/telemetry/Mp4Index.h"
#include "player/telemetry/RangeReads.h"
#include "player/telemetry/StreamKind.h"

namespace telemetry {

namespace {

// Small: after the header the demuxer reads only short text samples, each
// on its own, so a larger buffer would only read video bytes around them.
constexpr int kIoBufferSize = 4096;
// Packets taken from the demuxer within one ReadLine call before it answers
// "no line this time": a file full of empty samples cannot stall a call.
constexpr int kMaxPacketsPerCall = 100000;

bool IsTextCodec(AVCodecID id) {
  return id == AV_CODEC_ID_MOV_TEXT || id == AV_CODEC_ID_SUBRIP || id == AV_CODEC_ID_TEXT;
}

bool IsPcmCodec(AVCodecID id) {
  return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

}  // namespace

struct StreamSource::Impl {
  int fd = -1;
  uint64_t fileSize = 0;
  uint64_t bytesRead = 0;
  bool readFailed = false;  // a read of the demuxer failed (not the end of the file)
  // MP4/MOV: the text samples straight from the sample index (next entry).
  bool fromIndex = false;
  std::vector<Mp4TextSample> samples;
  size_t nextEntry = 0;
  // Matroska: the text blocks found by walking the clusters.
  std::unique_ptr<MatroskaTextWalker> walker;
  MatroskaTextWalker::Sample walkerSample;  // reused for every line
  // The demuxer, for the files our own readers do not take; `av` is set
  // when it was loaded for this source.
  const LibAv* av = nullptr;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVPacket* packet = nullptr;

  ~Impl() { Close(); }
  void Close() {
    walker.reset();
    if (format) av->format_close_input(&format);
    if (io) {
      av->freep(&io->buffer);
      av->io_context_free(&io);
    }
    if (packet) av->packet_free(&packet);
    // The reads made ahead are let go before their file is closed.
    prefetch.Clear();
    pendingReads.clear();
    prefetchTried = false;
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
    fromIndex = false;
    samples.clear();
    nextEntry = 0;
    span.clear();
    spanAt = 0;
    walker.reset();
  }

  static int Read(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<Impl*>(opaque);
    ssize_t n;
    do {
      n = ::read(self->fd, buf, static_cast<size_t>(size));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      self->readFailed = true;
      return AVERROR(EIO);
    }
    if (n == 0) return AVERROR_EOF;
    self->bytesRead += static_cast<uint64_t>(n);
    return static_cast<int>(n);
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    if (whence & AVSEEK_SIZE) {
      struct stat st {};
      return ::fstat(self->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
    whence &= ~AVSEEK_FORCE;
    off_t at = ::lseek(self->fd, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<int64_t>(at);
  }
  // Where the read of sample i ends: the samples lying back to back behind it
  // (lines of the same moment, or a writer that keeps the track together)
  // come in the same read.
  uint64_t SpanEnd(size_t i) const {
    const Mp4TextSample& e = samples[i];
    uint64_t end = e.pos + e.size;
    for (size_t k = i + 1; k < samples.size() && samples[k].pos == end &&
                           samples[k].size <= kTextLineBufferSize + 1 && end - e.pos < 65536;
         ++k)
      end += samples[k].size;
    return end;
  }
  // The reads every sample needs, done side by side (RangeReads); the
  // samples the load steps over without reading are left out. Made once the
  // index is read, so the reading threads wake while the caller starts on
  // the lines; handed to them at the first line read.
  void PrepareReads() {
    pendingReads.clear();
    prefetchTried = false;
    std::vector<RangeReads::Range> ranges;
    uint64_t coveredAt = 0, coveredEnd = 0;
    for (size_t k = 0; k < samples.size(); ++k) {
      const Mp4TextSample& e = samples[k];
      if (e.size <= 2 || e.size > kTextLineBufferSize + 1) continue;
      if (e.pos >= coveredAt && e.pos + e.size <= coveredEnd) continue;
      coveredAt = e.pos;
      coveredEnd = SpanEnd(k);
      if (coveredEnd > fileSize) return;  // a sample past the end: read as it goes
      ranges.push_back({coveredAt, coveredEnd - coveredAt});
    }
    if (ranges.size() < RangeReads::kMinRanges) return;
    // A writer lays its samples out in file order; any other order is put
    // into it, overlapping reads joined.
    auto byStart = [](const RangeReads::Range& a, const RangeReads::Range& b) {
      return a.at < b.at;
    };
    if (!std::is_sorted(ranges.begin(), ranges.end(), byStart))
      std::sort(ranges.begin(), ranges.end(), byStart);
    size_t kept = 0;
    for (size_t k = 1; k < ranges.size(); ++k) {
      RangeReads::Range& last = ranges[kept];
      if (ranges[k].at <= last.at + last.length) {
        last.length = std::max(last.length, ranges[k].at + ranges[k].length - last.at);
      } else {
        ranges[++kept] = ranges[k];
      }
    }
    ranges.resize(kept + 1);
    prefetch.Prepare(fd, ranges.size());
    pendingReads = std::move(ranges);
  }
  RangeReads prefetch;
  std::vector<RangeReads::Range> pendingReads;
  bool prefetchTried = false;
  // The bytes of text sample `i`.
  bool ReadSample(size_t i, std::string* out) {
    const Mp4TextSample& e = samples[i];
    if (e.pos >= spanAt && e.pos + e.size <= spanAt + span.size()) {
      out->assign(span, static_cast<size_t>(e.pos - spanAt), e.size);
      return true;
    }
    if (!prefetchTried) {
      prefetchTried = true;
      if (!pendingReads.empty()) prefetch.Read(fd, std::move(pendingReads), &bytesRead);
      pendingReads.clear();
    }
    const uint64_t end = SpanEnd(i);
    if (!ReadAt(static_cast<int64_t>(e.pos), static_cast<size_t>(end - e.pos), &span)) {
      span.clear();
      return false;
    }
    spanAt = e.pos;
    out->assign(span, 0, e.size);
    return true;
  }
  uint64_t spanAt = 0;
  std::string span;
  std::string sampleBytes;
  // Reads exactly `size` bytes at `pos`; false at the end of the file or on error.
  bool ReadAt(int64_t pos, size_t size, std::string* out) {
    if (pos < 0 || static_cast<uint64_t>(pos) > fileSize ||
        size > fileSize - static_cast<uint64_t>(pos))
      return false;
    size_t available = 0;
    if (const char* held = prefetch.Find(static_cast<uint64_t>(pos), size, &available)) {
      out->assign(held, size);
      return true;
    }
    out->resize(size);
    size_t got = 0;
    while (got < size) {
      ssize_t n = ::pread(fd, out->data() + got, size - got,
                          static_cast<off_t>(pos + static_cast<int64_t>(got)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
      bytesRead += static_cast<uint64_t>(n);
    }
    return true;
  }
};

StreamSource::StreamSource() : impl_(std::make_unique<Impl>()) {}
StreamSource::~StreamSource() = default;

const char* LoadResultName(LoadResult result) {
  switch (result) {
    case LoadResult::Ok:
      return "ok";
    case LoadResult::NotFound:
      return "no such file";
    case LoadResult::PermissionDenied:
      return "permission denied";
    case LoadResult::NotARegularFile:
      return "not a regular file";
    case LoadResult::ReadError:
      return "the file cannot be read";
    case LoadResult::NotARecording:
      return "not a recording (unknown file type)";
  }
  return "not a recording (unknown file type)";
}

uint64_t StreamSource::BytesRead() const { return impl_->bytesRead; }

int StreamSource::VideoPinCount() const {
  int n = 0;
  for (const StreamPin& p : pins_) n += p.kind == PinKind::Video;
  return n;
}

bool StreamSource::Load(const std::string& path, bool probeStreams) {
  lastLoad_ = Open(path, probeStreams);
  if (lastLoad_ != LoadResult::Ok) impl_->Close();
  return lastLoad_ == LoadResult::Ok;
}

LoadResult StreamSource::Open(const std::string& path, bool probeStreams) {
  impl_->Close();
  impl_->bytesRead = 0;
  impl_->readFailed = false;
  pins_.clear();
  textStream_ = -1;
  textCodec_.clear();
  container_.clear();
  durationMs_ = 0;
  ended_ = false;
  preloaded_.clear();
  nextPreloaded_ = 0;

  // Reading telemetry is no use of the recording worth an access-time write
  // per read; O_NOATIME is refused for files of other users, so fall back.
  impl_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (impl_->fd < 0 && errno == EPERM) impl_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (impl_->fd < 0) {
    if (errno == EACCES || errno == EPERM) return LoadResult::PermissionDenied;
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
      return LoadResult::NotFound;
    return LoadResult::ReadError;
  }
  struct stat st {};
  if (::fstat(impl_->fd, &st) != 0) return LoadResult::ReadError;
  if (!S_ISREG(st.st_mode)) return LoadResult::NotARegularFile;
  impl_->fileSize = static_cast<uint64_t>(st.st_size);

  // Pick the demuxer from the file's first bytes for the containers we know,
  // so that opening does not read ahead to probe the format.
  unsigned char head[12] = {};
  ssize_t read = ::pread(impl_->fd, head, sizeof head, 0);
  if (read < 0) return errno == EISDIR ? LoadResult::NotARegularFile : LoadResult::ReadError;
  size_t got = read > 0 ? static_cast<size_t>(read) : 0;
  impl_->bytesRead += got;
  const bool mp4 = got >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0;
  const bool matroska =
      got >= 4 && head[0] == 0x1A && head[1] == 0x45 && head[2] == 0xDF && head[3] == 0xA3;

  // MP4/MOV for the player's load: the boxes alone tell the tracks and where
  // the text samples are, so the demuxer (which would read every track's
  // sample tables) is not needed. Anything this does not understand goes to
  // the demuxer below.
  if (mp4 && !probeStreams) {
    Mp4Index index;
    uint64_t before = impl_->bytesRead;
    if (index.Parse(impl_->fd, &impl_->bytesRead)) {
      LoadFromMp4Index(index);
      return LoadResult::Ok;
    }
    (void)before;
  }
  // Matroska for the player's load: the track list tells the pins and the
  // walker reads the text blocks, so the demuxer is not needed either.
  if (matroska && !probeStreams) {
    auto walker = std::make_unique<MatroskaTextWalker>(impl_->fd, &impl_->bytesRead);
    if (walker->Init()) {
      LoadFromMatroskaTracks(*walker);
      impl_->walker = std::move(walker);
      PreloadIfAsked();
      return LoadResult::Ok;
    }
  }
  // Everything else goes to the demuxer, loaded now. Without it such a file
  // cannot be read.
  const LibAv* av = LibAv::Get();
  if (!av) return LoadResult::NotARecording;
  impl_->av = av;
  const AVInputFormat* known = mp4        ? av->find_input_format("mov")
                               : matroska ? av->find_input_format("matroska")
                                          : nullptr;
  auto* buffer = static_cast<unsigned char*>(av->malloc(kIoBufferSize));
  if (!buffer) return LoadResult::ReadError;
  impl_->io = av->io_alloc_context(buffer, kIoBufferSize, 0, impl_.get(), &Impl::Read, nullptr,
                                   &Impl::Seek);
  if (!impl_->io) {
    av->free(buffer);
    return LoadResult::ReadError;
  }
  impl_->format = av->format_alloc_context();
  if (!impl_->format) return LoadResult::ReadError;
  impl_->format->pb = impl_->io;
  impl_->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (av->format_open_input(&impl_->format, nullptr, known, nullptr) < 0) {
    impl_->format = nullptr;  // freed by the failed open
    return impl_->readFailed ? LoadResult::ReadError : LoadResult::NotARecording;
  }
  if (probeStreams && av->format_find_stream_info(impl_->format, nullptr) < 0)
    return impl_->readFailed ? LoadResult::ReadError : LoadResult::NotARecording;
  container_ = impl_->format->iformat->name;
  if (impl_->format->duration != AV_NOPTS_VALUE && impl_->format->duration > 0)
    durationMs_ = impl_->format->duration / (AV_TIME_BASE / 1000);

  int videos = 0;
  int audios = 0;
  for (unsigned i = 0; i < impl_->format->nb_streams; ++i) {
    AVStream* st = impl_->format->streams[i];
    const AVCodecParameters* par = st->codecpar;
    st->discard = AVDISCARD_ALL;
    const char* type = av->get_media_type_string(par->codec_type);
    const std::optional<PinKind> kind = ClassifyStream(type ? type : "");
    if (kind == PinKind::Video && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      StreamPin pin;
      pin.kind = PinKind::Video;
      pin.name = PinName(PinKind::Video, ++videos);
      pin.codec = av->codec_get_name(par->codec_id);
      pin.width = par->width;
      pin.height = par->height;
      AVRational r = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
      if (r.num > 0 && r.den > 0) pin.frameRate = av_q2d(r);
      pins_.push_back(pin);
    } else if (kind == PinKind::Audio) {
      StreamPin pin;
      pin.kind = PinKind::Audio;
      pin.name = PinName(PinKind::Audio, ++audios);
      pin.codec = av->codec_get_name(par->codec_id);
      pin.pcm = IsPcmCodec(par->codec_id);
      pin.sampleRate = par->sample_rate;
      pin.channels = par->ch_layout.nb_channels;
      pins_.push_back(pin);
    } else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE && textStream_ < 0 &&
               IsTextCodec(par->codec_id)) {
      textStream_ = static_cast<int>(i);
      textCodec_ = av->codec_get_name(par->codec_id);
      st->discard = AVDISCARD_DEFAULT;
    }
  }
  impl_->packet = av->packet_alloc();
  if (!impl_->packet) return LoadResult::ReadError;
  if (textStream_ < 0) ended_ = true;
  // In MP4/MOV files the sample index already says where every text sample
  // lies and how long it is: read those bytes alone, and skip the empty
  // samples without reading them at all.
  if (textStream_ >= 0 && !probeStreams && container_.rfind("mov", 0) == 0 &&
      impl_->format->streams[textStream_]->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT &&
      av->index_get_entries_count(impl_->format->streams[textStream_]) > 0) {
    AVStream* st = impl_->format->streams[textStream_];
    const int count = av->index_get_entries_count(st);
    for (int i = 0; i < count; ++i) {
      const AVIndexEntry* e = av->index_get_entry(st, i);
      if (!e || (e->flags & AVINDEX_DISCARD_FRAME)) continue;
      impl_->samples.push_back({static_cast<uint64_t>(e->pos), static_cast<uint32_t>(e->size),
                                av->rescale_q(e->timestamp, st->time_base, AVRational{1, 1000})});
    }
    impl_->fromIndex = true;
    impl_->nextEntry = 0;
    impl_->PrepareReads();
  }
  // Matroska has no sample index for text: walk the clusters and step over
  // every other track's blocks.
  if (textStream_ >= 0 && !probeStreams && container_.rfind("matroska", 0) == 0) {
    auto walker = std::make_unique<MatroskaTextWalker>(impl_->fd, &impl_->bytesRead);
    if (walker->Init() && walker->TextTrackNumber() != 0) impl_->walker = std::move(walker);
  }

  PreloadIfAsked();
  return LoadResult::Ok;
}

void StreamSource::PreloadIfAsked() {
  if (!preload_ || textStream_ < 0) return;
  for (;;) {
    Sample s;
    NextSample(&s);
    if (s.result == kReadLineEnd) break;
    preloaded_.push_back(std::move(s));
    if (preloaded_.back().result == kReadLineFailed) break;
  }
  // The lines are in memory: the file is not needed for them any more.
  impl_->Close();
  ended_ = false;
}

void StreamSource::LoadFromMatroskaTracks(const MatroskaTextWalker& walker) {
  container_ = "matroska,webm";
  durationMs_ = std::max<int64_t>(walker.DurationMs(), 0);
  int videos = 0, audios = 0;
  // The codec by its Matroska ID, as the demuxer would name it; IDs we do not
  // know keep their own text.
  static const struct {
    const char* id;
    const char* codec;
  } kCodecs[] = {{"V_MPEG4/ISO/AVC", "h264"},
                 {"V_MPEGH/ISO/HEVC", "hevc"},
                 {"V_MJPEG", "mjpeg"},
                 {"V_MPEG4/ISO/ASP", "mpeg4"},
                 {"V_VP8", "vp8"},
                 {"V_VP9", "vp9"},
                 {"V_AV1", "av1"},
                 {"A_AAC", "aac"},
                 {"A_MPEG/L3", "mp3"},
                 {"A_OPUS", "opus"},
                 {"A_VORBIS", "vorbis"},
                 {"A_AC3", "ac3"},
                 {"A_FLAC", "flac"}};
  const auto& tracks = walker.Tracks();
  for (size_t i = 0; i < tracks.size(); ++i) {
    const MatroskaTextWalker::Track& t = tracks[i];
    if (walker.TextTrackNumber() != 0 && t.number == walker.TextTrackNumber() && textStream_ < 0) {
      textStream_ = static_cast<int>(i);
      textCodec_ = t.codec == "S_TEXT/ASCII" ? "text" : "subrip";  // as the demuxer names them
    }
    StreamPin pin;
    // Matroska track types: 1 video, 2 audio (17 subtitles, 33 metadata, ...).
    const std::optional<PinKind> kind = ClassifyStream(t.type == 1   ? "video"
                                                       : t.type == 2 ? "audio"
                                                                     : "");
    if (kind == PinKind::Video) {
      pin.kind = PinKind::Video;
      pin.name = PinName(PinKind::Video, ++videos);
      pin.width = t.width;
      pin.height = t.height;
      pin.frameRate = t.frameRate;
    } else if (kind == PinKind::Audio) {
      pin.kind = PinKind::Audio;
      pin.name = PinName(PinKind::Audio, ++audios);
      pin.sampleRate = t.sampleRate;
      pin.channels = t.channels;
    } else {
      continue;
    }
    pin.codec = t.codec;
    for (const auto& c : kCodecs)
      if (t.codec == c.id || (t.codec.rfind("A_AAC", 0) == 0 && std::strcmp(c.id, "A_AAC") == 0))
        pin.codec = c.codec;
    if (pin.kind == PinKind::Audio && t.codec.rfind("A_PCM/", 0) == 0) {
      pin.pcm = true;
      const int bits = t.bitDepth > 0 ? t.bitDepth : 16;
      if (t.codec == "A_PCM/FLOAT/IEEE")
        pin.codec = bits == 64 ? "pcm_f64le" : "pcm_f32le";
      else if (bits == 8)
        pin.codec = "pcm_u8";
      else
        pin.codec = "pcm_s" + std::to_string(bits) + (t.codec == "A_PCM/INT/BIG" ? "be" : "le");
    }
    pins_.push_back(pin);
  }
  if (textStream_ < 0) ended_ = true;
}

void StreamSource::LoadFromMp4Index(Mp4Index& index) {
  container_ = "mov,mp4,m4a,3gp,3g2,mj2";
  durationMs_ = index.durationMs;
  int videos = 0, audios = 0;
  auto fourcc = [](const char* s) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
  };
  for (const Mp4Track& t : index.tracks) {
    StreamPin pin;
    const std::optional<PinKind> kind = ClassifyStream(t.handler == fourcc("vide")   ? "video"
                                                       : t.handler == fourcc("soun") ? "audio"
                                                                                     : "");
    if (kind == PinKind::Video) {
      pin.kind = PinKind::Video;
      pin.name = PinName(PinKind::Video, ++videos);
      pin.width = t.width;
      pin.height = t.height;
      pin.frameRate = t.frameRate;
    } else if (kind == PinKind::Audio) {
      pin.kind = PinKind::Audio;
      pin.name = PinName(PinKind::Audio, ++audios);
      static const char* const kPcm[] = {"lpcm", "sowt", "twos", "in24",
                                         "in32", "fl32", "fl64", "raw "};
      for (const char* e : kPcm) pin.pcm = pin.pcm || t.entry == e;
      pin.sampleRate = t.sampleRate;
      pin.channels = t.channels;
    } else {
      continue;
    }
    // The codec by the sample entry's name, as the demuxer would name it;
    // entries we do not know keep their own four characters.
    static const struct {
      const char* entry;
      const char* codec;
    } kCodecs[] = {{"avc1", "h264"},      {"avc3", "h264"},      {"hvc1", "hevc"},
                   {"hev1", "hevc"},      {"jpeg", "mjpeg"},     {"mjpa", "mjpeg"},
                   {"mp4v", "mpeg4"},     {"mp4a", "aac"},       {".mp3", "mp3"},
                   {"sowt", "pcm_s16le"}, {"twos", "pcm_s16be"}, {"lpcm", "pcm"}};
    pin.codec = t.entry;
    for (const auto& c : kCodecs)
      if (t.entry == c.entry) pin.codec = c.codec;
    pins_.push_back(pin);
  }
  if (index.textTrack >= 0) {
    textStream_ = index.textTrack;
    textCodec_ = "mov_text";
    impl_->samples = std::move(index.textSamples);
    impl_->fromIndex = true;
    impl_->nextEntry = 0;
    impl_->PrepareReads();
    // The index path needs neither a demuxer nor a packet; NextSample checks
    // for the index first.
  } else {
    ended_ = true;
  }
  PreloadIfAsked();
}

ITextReader* StreamSource::QueryTextReader() {
  if (textStream_ < 0) return nullptr;
  return this;
}

void StreamSource::SetOption(bool preload) { preload_ = preload; }

void StreamSource::NextSample(Sample* out) {
  Sample& s = *out;
  s.bytes.clear();
  s.time = 0;
  s.result = kReadLineEnd;
  if (ended_) return;
  if (impl_->fromIndex) return NextIndexedSample(out);
  if (impl_->walker) {
    MatroskaTextWalker::Sample& m = impl_->walkerSample;
    impl_->walker->Next(&m);
    s.result = m.result;
    s.time = m.time;
    // Swapped, not copied: both buffers keep their room for the next line.
    s.bytes.swap(m.bytes);
    if (s.result == kReadLineEnd || s.result == kReadLineFailed) ended_ = true;
    return;
  }
  if (!impl_->format || !impl_->packet) return;
  const LibAv* av = impl_->av;
  AVStream* st = impl_->format->streams[textStream_];
  const bool lengthPrefixed = st->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT;
  for (int i = 0; i < kMaxPacketsPerCall; ++i) {
    int rc = av->read_frame(impl_->format, impl_->packet);
    if (rc < 0) {
      ended_ = true;
      s.result = rc == AVERROR_EOF ? kReadLineEnd : kReadLineFailed;
      return;
    }
    AVPacket* pkt = impl_->packet;
    if (pkt->stream_index != textStream_) {
      av->packet_unref(pkt);
      continue;
    }
    const uint8_t* data = pkt->data;
    size_t size = pkt->data ? static_cast<size_t>(pkt->size) : 0;
    bool malformed = false;
    if (lengthPrefixed) {
      // 3GPP timed text: a 2-byte big-endian length, the text, then optional
      // style boxes we do not use.
      if (size < 2) {
        malformed = size != 0;
        size = 0;
      } else {
        size_t stated = (size_t{data[0]} << 8) | data[1];
        if (stated > size - 2) malformed = true;
        data += 2;
        size = malformed ? 0 : stated;
      }
    }
    int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    int64_t ms = pts == AV_NOPTS_VALUE ? 0 : av->rescale_q(pts, st->time_base, AVRational{1, 1000});
    if (ms < 0) ms = 0;
    if (ms > 0xFFFFFFFFLL) ms = 0xFFFFFFFFLL;
    if (!malformed && size == 0) {
      // Muxers put empty samples between lines to keep the track timed.
      av->packet_unref(pkt);
      continue;
    }
    s.time = static_cast<uint32_t>(ms);
    if (malformed || size >= kTextLineBufferSize || std::memchr(data, 0, size) != nullptr) {
      s.result = kReadLineNotALine;
    } else {
      s.result = kReadLineOk;
      s.bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    av->packet_unref(pkt);
    return;
  }
  s.result = kReadLineNotALine;
}

void StreamSource::NextIndexedSample(Sample* out) {
  Sample& s = *out;
  const size_t count = impl_->samples.size();
  // One buffer for every sample's bytes: no allocation per line.
  std::string& bytes = impl_->sampleBytes;
  for (int i = 0; i < kMaxPacketsPerCall && impl_->nextEntry < count; ++i) {
    const Mp4TextSample& e = impl_->samples[impl_->nextEntry++];
    // A text sample is a 2-byte length and the text; two bytes or none is an
    // empty sample that only keeps the track timed.
    if (e.size == 0 || e.size == 2) continue;
    s.time = static_cast<uint32_t>(std::clamp<int64_t>(e.timeMs, 0, 0xFFFFFFFFLL));
    if (e.size < 2 || e.size > kTextLineBufferSize + 1) {
      s.result = kReadLineNotALine;
      return;
    }
    if (!impl_->ReadSample(impl_->nextEntry - 1, &bytes)) {
      ended_ = true;
      s.result = kReadLineFailed;
      return;
    }
    size_t stated =
        (size_t{static_cast<unsigned char>(bytes[0])} << 8) | static_cast<unsigned char>(bytes[1]);
    if (stated == 0) continue;
    if (stated > bytes.size() - 2 || stated >= kTextLineBufferSize ||
        std::memchr(bytes.data() + 2, 0, stated) != nullptr) {
      s.result = kReadLineNotALine;
      return;
    }
    s.result = kReadLineOk;
    s.bytes.assign(bytes, 2, stated);
    return;
  }
  s.result = impl_->nextEntry < count ? kReadLineNotALine : kReadLineEnd;
  if (s.result == kReadLineEnd) {
    ended_ = true;
    impl_->prefetch.Clear();  // every line has been read
  }
}

int32_t StreamSource::ReadLine(char* buffer, uint32_t* size, uint32_t* time) {
  if (!buffer || !size || !time) return kReadLineFailed;
  // The next line, in the buffer kept for it: no allocation per line.
  const Sample* line = &line_;
  if (preload_) {
    if (nextPreloaded_ >= preloaded_.size()) return kReadLineEnd;
    line = &preloaded_[nextPreloaded_++];
  } else {
    NextSample(&line_);
  }
  const Sample& s = *line;
  if (s.result != kReadLineOk) return s.result;
  if (s.bytes.size() + 1 > *size) return kReadLineNotALine;
  std::memcpy(buffer, s.bytes.data(), s.bytes.size());
  buffer[s.bytes.size()] = '\0';
  *size = static_cast<uint32_t>(s.bytes.size());
  *time = s.time;
  return kReadLineOk;
}

}  // namespace telemetry
