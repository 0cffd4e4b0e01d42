/*
 * Turns an order into one finished video file by building a producer for each output stream and
 * letting the one with the earliest next packet write, over and over, until none has anything
 * left. Inputs whose codec the container takes are copied packet by packet; others are decoded,
 * converted and encoded again, and patterns and the tone are made here. Output rescales the
 * packets and passes them to the muxer. Streams must all exist before the header is written, and
 * the result goes to a temporary file that replaces the target only after the trailer and the
 * close have succeeded.
 */
#include "tools/make-recording/RecordingWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/PathBytes.h"
#include "platform/SafeWrite.h"
#include "tools/make-recording/InputFile.h"
#include "tools/make-recording/Pattern.h"

namespace recording {
namespace {

// Infinity sorts after every real time, so a finished producer cannot be picked before a running
// one; the main loop also tests for it by equality to know when to stop.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr int kAudioRate = 48000;

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// FFmpeg's freeing calls want the address of the pointer and null it. They null the deleter's own
// parameter here, which is enough, since unique_ptr drops its copy by itself.
struct FormatInDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrDeleter {
  void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FifoDeleter {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using InputPtr = std::unique_ptr<AVFormatContext, FormatInDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// The output file and its streams.
struct Output {
  // Borrowed from the OutputFile in WriteRecording, which frees it; this struct must not outlive
  // that one.
  AVFormatContext* ctx = nullptr;
  std::string error;
  // The packet comes in the time base `from`. The rescaling is done at write time because
  // avformat_write_header may have replaced the stream's time base by one of the muxer's choice.
  // The interleaving call takes over the packet's data and leaves pkt blank, so a caller can fill
  // the same packet again.
  bool Write(AVPacket* pkt, AVRational from, AVStream* st) {
    av_packet_rescale_ts(pkt, from, st->time_base);
    pkt->stream_index = st->index;
    return Check(av_interleaved_write_frame(ctx, pkt));
  }
  // Writes everything still waiting to be interleaved, so that the packets
  // given to WriteNow land in the file here, after all of them.
  bool Flush() { return Check(av_interleaved_write_frame(ctx, nullptr)); }
  // Bypasses the interleaving queue, so call Flush first or packets still queued would land behind
  // this one. Unlike Write, the data stays with the caller, who has to free the packet.
  bool WriteNow(AVPacket* pkt, AVRational from, AVStream* st) {
    av_packet_rescale_ts(pkt, from, st->time_base);
    pkt->stream_index = st->index;
    return Check(av_write_frame(ctx, pkt));
  }
  bool Check(int rc) {
    if (rc < 0) {
      error = "cannot write to the output: " + AvError(rc);
      return false;
    }
    return true;
  }
};

// One stream of the output: produces its packets in time order.
class Producer {
 public:
  // The main loop owns producers through this base class, so the destructor must be virtual to
  // release their codecs and inputs.
  virtual ~Producer() = default;
  // Time of the next packet in seconds; kNever when done.
  virtual double NextTime() const = 0;
  // Writes the next packet or run of packets and moves NextTime on, or to kNever at the end. Call
  // it only while NextTime is not kNever: Remux and TextTrack use their pending packet or line
  // without testing for one. False ends the whole recording.
  virtual bool Step(Output& out) = 0;
  std::string error;
};

InputPtr OpenInput(const std::string& path, std::string* error) {
  if (const std::string problem = InputFileProblem(path); !problem.empty()) {
    *error = "cannot open " + problem;
    return nullptr;
  }
  AVFormatContext* raw = nullptr;
  // On failure this call frees what it allocated and leaves raw null, so raw is put into an owner
  // only after success. From then on an early return closes the input.
  int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (rc < 0) {
    *error = "cannot open '" + path + "': " + AvError(rc);
    return nullptr;
  }
  InputPtr in(raw);
  // Some containers do not give codec parameters or frame rate in their header; this reads some
  // packets ahead to fill them in, and keeps those packets for av_read_frame to return later.
  rc = avformat_find_stream_info(raw, nullptr);
  if (rc < 0) {
    *error = "cannot read the streams of '" + path + "': " + AvError(rc);
    return nullptr;
  }
  return in;
}

bool CodecFits(const AVOutputFormat* fmt, AVCodecID id) {
  // The query gives 1 for yes, 0 for no and a negative value when the muxer cannot tell. Only a
  // clear yes allows copying; both other answers lead to encoding again.
  return avformat_query_codec(fmt, id, FF_COMPLIANCE_NORMAL) == 1;
}

// --- encoders --------------------------------------------------------------

CodecPtr OpenVideoEncoder(VideoCodec codec, int width, int height, int fps, int threads,
                          bool globalHeader, std::string* error, int64_t bitrate = 0) {
  // H.264 is asked for by the encoder's name, because the preset and crf options set below are
  // libx264's own and another H.264 encoder might not know them.
  const AVCodec* enc = codec == VideoCodec::H264 ? avcodec_find_encoder_by_name("libx264")
                                                 : avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!enc) {
    *error = codec == VideoCodec::H264 ? "no H.264 encoder (libx264) in this FFmpeg"
                                       : "no MJPEG encoder in this FFmpeg";
    return nullptr;
  }
  CodecPtr c(avcodec_alloc_context3(enc));
  c->width = width;
  c->height = height;
  // One tick is one frame, so a frame's time stamp is simply its number: at 30 fps, frame 45
  // stands at 1.5 s.
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  // A keyframe at least once a second keeps seeking quick. Without B-frames the packets leave in
  // display order, so decoding and presentation times agree and EncodeVideo can tell its time from
  // the frame count.
  c->gop_size = fps;
  c->max_b_frames = 0;
  c->thread_count = threads;
  if (codec == VideoCodec::H264) {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    // A given bit rate is also the ceiling, with a buffer worth one second of it; the minimum
    // keeps that value within an int. With no rate given, constant quality is used and the size
    // depends on the picture.
    if (bitrate > 0) {
      c->bit_rate = bitrate;
      c->rc_max_rate = bitrate;
      c->rc_buffer_size = static_cast<int>(std::min<int64_t>(bitrate, INT32_MAX));
    } else {
      av_opt_set(c->priv_data, "crf", "26", 0);
    }
  } else {
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // MJPEG runs at a fixed quality rather than a rate. The flag makes the encoder use the quality
    // stored in the frame, which is why EncodeVideo::Step copies global_quality into the frames it
    // sends.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 5;
  }
  // Containers that keep codec headers once, in the file's header, need them in the encoder's
  // extradata. This must be set before the encoder is opened, since extradata is made there and
  // then copied to the stream.
  if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(c.get(), enc, nullptr);
  if (rc < 0) {
    *error = std::string("cannot open the ") + enc->name + " encoder: " + AvError(rc);
    return nullptr;
  }
  return c;
}

// Sends a frame (or the end, with null) and writes every packet that comes out.
bool Drain(AVCodecContext* enc, AVFrame* frame, AVStream* st, Output& out, int64_t* packets,
           std::string* error, int64_t shift = 0) {
  // The loop below empties the encoder until it asks for more input, so there is room for a frame
  // at the next call. AVERROR_EOF is let through so that ending an encoder that has already been
  // ended is no failure.
  int rc = avcodec_send_frame(enc, frame);
  if (rc < 0 && rc != AVERROR_EOF) {
    *error = "encoder refused a frame: " + AvError(rc);
    return false;
  }
  PacketPtr pkt(av_packet_alloc());
  for (;;) {
    rc = avcodec_receive_packet(enc, pkt.get());
    // EAGAIN means the encoder wants another frame first, EOF that it has given its last packet.
    // Both are the normal way out; a frame may well yield no packet at once.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      *error = "encoder failed: " + AvError(rc);
      return false;
    }
    if (packets) ++*packets;
    // The shift is in the encoder's time base and moves both stamps alike, so their order is kept.
    // EncodeAudio uses it: with a padding of 1024 samples, a first packet stamped -1024 becomes 0.
    // Packets without a stamp are left alone.
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += shift;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += shift;
    if (!out.Write(pkt.get(), enc->time_base, st)) {
      *error = out.error;
      return false;
    }
  }
}

// --- video -----------------------------------------------------------------

// Frames from a pattern or from a decoded file, at the output size and format.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // False when there are no more frames; on error also sets `error`.
  virtual bool Next(AVFrame* frame) = 0;
  std::string error;
};

class PatternFrames : public FrameSource {
 public:
  // The count is fixed beforehand and the numbers run from zero: 3 s at 30 fps are 90 frames, 0 to
  // 89.
  PatternFrames(const VideoSource& s, int fps, int64_t frames)
      : s_(s), fps_(fps), frames_(frames) {}
  bool Next(AVFrame* frame) override {
    if (index_ >= frames_) return false;
    DrawPattern(s_, index_++, fps_, frame);
    return true;
  }

 private:
  VideoSource s_;
  int fps_;
  int64_t frames_;
  int64_t index_ = 0;
};

// Decodes one stream of a file and scales its pictures to the encoder's size and pixel format.
// Frames come out in decoding-call order with no times attached; EncodeVideo numbers them afresh.
// Open must have succeeded before Next is called.
class DecodedFrames : public FrameSource {
 public:
  bool Open(InputPtr in, int streamIndex, int width, int height, AVPixelFormat fmt,
            int64_t maxFrames) {
    // The input moves in here and is closed with this object, even when Open fails further down.
    in_ = std::move(in);
    index_ = streamIndex;
    maxFrames_ = maxFrames;
    AVStream* st = in_->streams[streamIndex];
    const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!dec) {
      error = std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id);
      return false;
    }
    dec_.reset(avcodec_alloc_context3(dec));
    // The decoder needs the stream's size and extradata, such as H.264 parameter sets kept in the
    // file's header, before it is opened.
    avcodec_parameters_to_context(dec_.get(), st->codecpar);
    int rc = avcodec_open2(dec_.get(), dec, nullptr);
    if (rc < 0) {
      error = "cannot open the decoder: " + AvError(rc);
      return false;
    }
    width_ = width;
    height_ = height;
    fmt_ = fmt;
    decoded_.reset(av_frame_alloc());
    pkt_.reset(av_packet_alloc());
    return true;
  }
  // Asks the decoder for a picture first and reads another packet only when it has none ready, as
  // one packet can give no picture or several. False with an empty error means the end of the file
  // or that maxFrames_ was reached.
  bool Next(AVFrame* frame) override {
    if (produced_ >= maxFrames_) return false;
    for (;;) {
      int rc = avcodec_receive_frame(dec_.get(), decoded_.get());
      if (rc == 0) {
        Scale(frame);
        av_frame_unref(decoded_.get());
        ++produced_;
        return true;
      }
      if (rc == AVERROR_EOF) return false;
      if (rc != AVERROR(EAGAIN)) {
        error = "cannot decode the video: " + AvError(rc);
        return false;
      }
      if (eof_) return false;
      rc = av_read_frame(in_.get(), pkt_.get());
      // A null packet puts the decoder into draining mode, which is needed because it may hold
      // pictures back for reordering. The first held picture is returned from here; later calls
      // get the rest from the top of the outer loop.
      if (rc < 0) {
        eof_ = true;
        avcodec_send_packet(dec_.get(), nullptr);
        // Keep receiving: the decoder now drains what it holds.
        for (;;) {
          rc = avcodec_receive_frame(dec_.get(), decoded_.get());
          if (rc != 0) return false;
          Scale(frame);
          av_frame_unref(decoded_.get());
          ++produced_;
          return true;
        }
      }
      // Packets of other streams are dropped here, and unref runs for those as well, because
      // av_read_frame hands over a new reference with every packet.
      if (pkt_->stream_index == index_) avcodec_send_packet(dec_.get(), pkt_.get());
      av_packet_unref(pkt_.get());
    }
  }

 private:
  void Scale(AVFrame* out) {
    // The cached-context call either returns the context it was given or frees it and makes
    // another, for instance when the picture size changes midway. Ownership is therefore released
    // before the call and taken up again after it; holding on to it would free it twice.
    sws_.reset(sws_getCachedContext(sws_.release(), decoded_->width, decoded_->height,
                                    static_cast<AVPixelFormat>(decoded_->format), width_, height_,
                                    fmt_, SWS_BILINEAR, nullptr, nullptr, nullptr));
    sws_scale(sws_.get(), decoded_->data, decoded_->linesize, 0, decoded_->height, out->data,
              out->linesize);
  }
  InputPtr in_;
  int index_ = -1;
  CodecPtr dec_;
  FramePtr decoded_;
  PacketPtr pkt_;
  std::unique_ptr<SwsContext, SwsDeleter> sws_;
  int width_ = 0, height_ = 0;
  AVPixelFormat fmt_ = AV_PIX_FMT_YUV420P;
  int64_t maxFrames_ = 0;
  int64_t produced_ = 0;
  bool eof_ = false;
};

// Pulls a frame from its source, stamps it with a running number and encodes it. One frame buffer
// serves for the whole stream.
class EncodeVideo : public Producer {
 public:
  EncodeVideo(CodecPtr enc, std::unique_ptr<FrameSource> frames, AVStream* st, int64_t* counter)
      : enc_(std::move(enc)), frames_(std::move(frames)), st_(st), counter_(counter) {
    frame_.reset(av_frame_alloc());
    frame_->format = enc_->pix_fmt;
    frame_->width = enc_->width;
    frame_->height = enc_->height;
    // Format and size must be set before the buffer is requested, as they decide the planes'
    // sizes. They come from the encoder, so a source can draw or scale straight into what the
    // encoder expects.
    av_frame_get_buffer(frame_.get(), 0);
  }
  double NextTime() const override {
    return done_ ? kNever : static_cast<double>(index_) * av_q2d(enc_->time_base);
  }
  bool Step(Output& out) override {
    // The encoder may still hold a reference to the last picture. This gives the frame a fresh
    // buffer in that case, and has to come before Next, or the new picture would be drawn over one
    // that is still in use.
    if (av_frame_make_writable(frame_.get()) < 0) {
      error = "out of memory";
      return false;
    }
    if (!frames_->Next(frame_.get())) {
      if (!frames_->error.empty()) {
        error = frames_->error;
        return false;
      }
      // No more frames: the null frame makes the encoder give out what it still holds. done_ then
      // turns NextTime into kNever, so Step is not called again.
      done_ = true;
      return Drain(enc_.get(), nullptr, st_, out, nullptr, &error);
    }
    frame_->pts = index_++;
    if (enc_->flags & AV_CODEC_FLAG_QSCALE) frame_->quality = enc_->global_quality;
    // The counter is shared by the front and rear encoders, so it holds the sum of both. Copied
    // streams do not add to it.
    ++*counter_;
    return Drain(enc_.get(), frame_.get(), st_, out, nullptr, &error);
  }

 private:
  CodecPtr enc_;
  std::unique_ptr<FrameSource> frames_;
  AVStream* st_;
  int64_t* counter_;
  FramePtr frame_;
  int64_t index_ = 0;
  bool done_ = false;
};

// Copies one stream of an input file packet by packet, starting at time 0.
class Remux : public Producer {
 public:
  // Reads the first packet at once, because the main loop asks for NextTime before it calls Step.
  // The stream st belongs to the output, not to this input.
  Remux(InputPtr in, int streamIndex, AVStream* st, double limitSeconds)
      : in_(std::move(in)), index_(streamIndex), st_(st), limit_(limitSeconds) {
    // The demuxer is told to skip the other streams, which saves reading their data. ReadAhead
    // still tests the index, since a demuxer is free to hand such packets over.
    for (unsigned i = 0; i < in_->nb_streams; ++i)
      if (static_cast<int>(i) != index_) in_->streams[i]->discard = AVDISCARD_ALL;
    pkt_.reset(av_packet_alloc());
    ReadAhead();
  }
  double NextTime() const override {
    if (!have_) return kNever;
    // Decoding time is preferred because it rises steadily in file order, while presentation times
    // jump back and forth with B-frames and would upset the choice of the next producer.
    int64_t ts = pkt_->dts != AV_NOPTS_VALUE ? pkt_->dts : pkt_->pts;
    return static_cast<double>(ts - origin_) * av_q2d(in_->streams[index_]->time_base);
  }
  bool Step(Output& out) override {
    AVRational tb = in_->streams[index_]->time_base;
    // Both stamps lose the same origin, so the distance between decoding and showing stays. In
    // ticks of 1/90000 s, an origin of 450000 and a packet with dts 450000 and pts 453600 give 0
    // and 3600, shown at 0.04 s.
    if (pkt_->pts != AV_NOPTS_VALUE) pkt_->pts -= origin_;
    if (pkt_->dts != AV_NOPTS_VALUE) pkt_->dts -= origin_;
    // The byte position refers to the input file and means nothing in the output; -1 marks it as
    // unknown.
    pkt_->pos = -1;
    if (!out.Write(pkt_.get(), tb, st_)) {
      error = out.error;
      return false;
    }
    av_packet_unref(pkt_.get());
    ReadAhead();
    return true;
  }

 private:
  // Leaves the stream's next packet in pkt_ and sets have_, or leaves have_ false at the end of
  // the file, on a read error or at the time limit. The packet must have been released before the
  // call.
  void ReadAhead() {
    have_ = false;
    while (av_read_frame(in_.get(), pkt_.get()) >= 0) {
      if (pkt_->stream_index != index_) {
        av_packet_unref(pkt_.get());
        continue;
      }
      int64_t ts = pkt_->dts != AV_NOPTS_VALUE ? pkt_->dts : pkt_->pts;
      if (ts == AV_NOPTS_VALUE) ts = 0;
      // The first packet read sets the zero point for the whole stream, so a file whose clock
      // starts at 5 s begins at 0 in the output.
      if (!originSet_) {
        origin_ = ts;
        originSet_ = true;
      }
      double t = static_cast<double>(ts - origin_) * av_q2d(in_->streams[index_]->time_base);
      // The limit itself is excluded: with 3 s, a packet at 2.96 s goes in and one at 3.00 s ends
      // the stream. A limit of zero or less means no limit.
      if (limit_ > 0 && t >= limit_) {
        av_packet_unref(pkt_.get());
        return;
      }
      have_ = true;
      return;
    }
  }
  InputPtr in_;
  int index_;
  AVStream* st_;
  double limit_;
  PacketPtr pkt_;
  bool have_ = false;
  bool originSet_ = false;
  int64_t origin_ = 0;
};

// --- audio -----------------------------------------------------------------

CodecPtr OpenAudioEncoder(bool pcm, bool globalHeader, std::string* error) {
  const AVCodec* enc = avcodec_find_encoder(pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
  if (!enc) {
    *error = pcm ? "no PCM encoder" : "no AAC encoder in this FFmpeg";
    return nullptr;
  }
  CodecPtr c(avcodec_alloc_context3(enc));
  c->sample_rate = kAudioRate;
  // Each encoder takes one sample layout here: interleaved 16-bit integers for PCM, planar floats
  // for AAC. EncodeAudio::Step fills its frames according to this choice.
  c->sample_fmt = pcm ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&c->ch_layout, 1);
  c->bit_rate = pcm ? 0 : 96000;
  // One tick is one sample, so time stamps count samples and the padding can be added to them
  // without conversion.
  c->time_base = AVRational{1, kAudioRate};
  if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(c.get(), enc, nullptr);
  if (rc < 0) {
    *error = std::string("cannot open the ") + enc->name + " encoder: " + AvError(rc);
    return nullptr;
  }
  return c;
}

// Mono samples in float, from a tone or a decoded file.
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // Appends up to `n` samples; false at the end.
  virtual bool Pull(int n, std::vector<float>& out) = 0;
  std::string error;
};

class Tone : public SampleSource {
 public:
  explicit Tone(int64_t total) : total_(total) {}
  bool Pull(int n, std::vector<float>& out) override {
    if (pos_ >= total_) return false;
    // Stops at n or at the total, whichever comes first, so the last block may be short. The
    // sounding part of a second is 38400 samples, 800 whole waves of 48, so the tone breaks off at
    // a zero crossing without a click.
    for (int i = 0; i < n && pos_ < total_; ++i, ++pos_) {
      // 1 kHz with a short break every second, so a listener hears it beat.
      bool on = (pos_ % kAudioRate) < kAudioRate * 8 / 10;
      out.push_back(on ? 0.25f *
                             static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * pos_ / kAudioRate))
                       : 0.0f);
    }
    return true;
  }

 private:
  int64_t total_;
  int64_t pos_ = 0;
};

// Decodes one audio stream and converts it to mono floats at kAudioRate. Decoded frames rarely
// have the size the encoder wants, so the samples pass through buffer_, from which Pull cuts
// blocks of the requested length.
class DecodedSamples : public SampleSource {
 public:
  bool Open(InputPtr in, int streamIndex, int64_t maxSamples) {
    in_ = std::move(in);
    index_ = streamIndex;
    max_ = maxSamples;
    for (unsigned i = 0; i < in_->nb_streams; ++i)
      if (static_cast<int>(i) != index_) in_->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = in_->streams[streamIndex];
    const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!dec) {
      error = std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id);
      return false;
    }
    dec_.reset(avcodec_alloc_context3(dec));
    avcodec_parameters_to_context(dec_.get(), st->codecpar);
    if (avcodec_open2(dec_.get(), dec, nullptr) < 0) {
      error = "cannot open the audio decoder";
      return false;
    }
    frame_.reset(av_frame_alloc());
    pkt_.reset(av_packet_alloc());
    return true;
  }
  // Decodes until n samples are waiting or the file is at its end; what remains then goes out as a
  // shorter block.
  bool Pull(int n, std::vector<float>& out) override {
    while (static_cast<int>(buffer_.size()) < n && !eof_) Decode();
    if (buffer_.empty() || produced_ >= max_) return false;
    // The smallest of three bounds counts: with 1024 wanted, 1500 waiting and 600 left up to the
    // maximum, 600 are taken and the next call returns false.
    int take = static_cast<int>(std::min<int64_t>(
        {static_cast<int64_t>(n), static_cast<int64_t>(buffer_.size()), max_ - produced_}));
    out.insert(out.end(), buffer_.begin(), buffer_.begin() + take);
    buffer_.erase(buffer_.begin(), buffer_.begin() + take);
    produced_ += take;
    return true;
  }

 private:
  // Does one step: takes a decoded frame, or feeds one packet, and may add no samples at all,
  // which is why Pull calls it in a loop.
  void Decode() {
    int rc = avcodec_receive_frame(dec_.get(), frame_.get());
    if (rc == 0) {
      Convert();
      return;
    }
    if (rc == AVERROR_EOF) {
      eof_ = true;
      return;
    }
    // At the end of the file the decoder is drained completely in one go, and eof_ keeps Pull from
    // asking again.
    if (av_read_frame(in_.get(), pkt_.get()) < 0) {
      avcodec_send_packet(dec_.get(), nullptr);
      while (avcodec_receive_frame(dec_.get(), frame_.get()) == 0) Convert();
      eof_ = true;
      return;
    }
    if (pkt_->stream_index == index_) avcodec_send_packet(dec_.get(), pkt_.get());
    av_packet_unref(pkt_.get());
  }
  void Convert() {
    // The converter is built from the first decoded frame, whose layout, format and rate are the
    // ones actually delivered, and is then kept, since it carries filter state from one frame to
    // the next.
    if (!swr_) {
      AVChannelLayout mono;
      av_channel_layout_default(&mono, 1);
      SwrContext* s = nullptr;
      swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_FLT, kAudioRate, &frame_->ch_layout,
                          static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0,
                          nullptr);
      swr_.reset(s);
      if (!s || swr_init(s) < 0) {
        eof_ = true;
        return;
      }
    }
    // An upper bound that includes samples held inside the converter. The space is made for it,
    // and only the `got` samples really written are kept.
    int outCount = swr_get_out_samples(swr_.get(), frame_->nb_samples);
    std::vector<float> tmp(static_cast<size_t>(std::max(outCount, 0)));
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(tmp.data())};
    int got = swr_convert(swr_.get(), dst, outCount,
                          const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
    if (got > 0) buffer_.insert(buffer_.end(), tmp.begin(), tmp.begin() + got);
    av_frame_unref(frame_.get());
  }
  InputPtr in_;
  int index_ = -1;
  int64_t max_ = 0;
  int64_t produced_ = 0;
  CodecPtr dec_;
  FramePtr frame_;
  PacketPtr pkt_;
  std::unique_ptr<SwrContext, SwrDeleter> swr_;
  std::vector<float> buffer_;
  bool eof_ = false;
};

class EncodeAudio : public Producer {
 public:
  EncodeAudio(CodecPtr enc, std::unique_ptr<SampleSource> src, AVStream* st)
      : enc_(std::move(enc)), src_(std::move(src)), st_(st) {
    // A frame_size of zero means the encoder takes blocks of any length, as PCM does; 1024 is then
    // just a handy block.
    frameSize_ = enc_->frame_size > 0 ? enc_->frame_size : 1024;
  }
  double NextTime() const override {
    return done_ ? kNever : static_cast<double>(pts_) / kAudioRate;
  }
  bool Step(Output& out) override {
    std::vector<float> samples;
    if (!src_->Pull(frameSize_, samples) || samples.empty()) {
      if (!src_->error.empty()) {
        error = src_->error;
        return false;
      }
      done_ = true;
      // The packets still in the encoder get the same shift as those before them, otherwise the
      // last ones would step back in time.
      return Drain(enc_.get(), nullptr, st_, out, nullptr, &error, enc_->initial_padding);
    }
    FramePtr f(av_frame_alloc());
    f->format = enc_->sample_fmt;
    av_channel_layout_copy(&f->ch_layout, &enc_->ch_layout);
    f->sample_rate = kAudioRate;
    // AAC wants full frames: pad the last one with silence.
    f->nb_samples = enc_->frame_size > 0 ? frameSize_ : static_cast<int>(samples.size());
    // For AAC, 3 s are 144000 samples: 140 full frames of 1024 and one with 640, which gets 384
    // zeros. For PCM the size already matches and nothing is added.
    samples.resize(static_cast<size_t>(f->nb_samples), 0.0f);
    av_frame_get_buffer(f.get(), 0);
    if (enc_->sample_fmt == AV_SAMPLE_FMT_S16) {
      auto* d = reinterpret_cast<int16_t*>(f->data[0]);
      // Clamping comes first because a decoded or resampled signal can overshoot 1.0 and would not
      // fit in 16 bits. The tone's peak of 0.25 becomes 8192.
      for (int i = 0; i < f->nb_samples; ++i)
        d[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    } else {
      auto* d = reinterpret_cast<float*>(f->data[0]);
      std::copy(samples.begin(), samples.end(), d);
    }
    f->pts = pts_;
    pts_ += f->nb_samples;
    // The AAC encoder's priming samples would start the audio before zero, and
    // Matroska would then shift every track, telemetry included: start the
    // audio at zero instead.
    return Drain(enc_.get(), f.get(), st_, out, nullptr, &error, enc_->initial_padding);
  }

 private:
  CodecPtr enc_;
  std::unique_ptr<SampleSource> src_;
  AVStream* st_;
  int frameSize_ = 1024;
  int64_t pts_ = 0;
  bool done_ = false;
};

// --- telemetry -------------------------------------------------------------

// The 3GPP text sample entry: no display flags, centred at the bottom, one
// plain style and one font. Players need it to accept the track.
std::vector<uint8_t> Tx3gSampleEntry() {
  return {0,    0,    0,    0,                       // display flags
          0x01, 0xFF,                                // horizontal centre, vertical bottom
          0,    0,    0,    0,                       // background colour
          0,    0,    0,    0,    0,   0,   0,   0,  // text box
          0,    0,    0,    0,    0,   1,            // style: chars 0-0, font 1
          0,    0x12,                                // plain, 18 pt
          0xFF, 0xFF, 0xFF, 0xFF,                    // white
          0,    0,    0,    18,   'f', 't', 'a', 'b', 0, 1, 0, 1, 5, 'S', 'e', 'r', 'i', 'f'};
}

// The telemetry lines. With a group length, the lines of each group (a
// second, say) are written together in one run at the group's start, the
// way a camera that buffers its sensors writes them: a reader then finds a
// second's lines in one place instead of one line between every few video
// frames. Without, every line goes into the interleave at its own time.
class TextTrack : public Producer {
 public:
  TextTrack(std::vector<TelemetryLine> lines, AVStream* st, bool lengthPrefix, double endSeconds,
            int groupMs)
      : lines_(std::move(lines)),
        st_(st),
        prefix_(lengthPrefix),
        end_(endSeconds),
        group_(groupMs > 0 ? groupMs : 0) {}
  double NextTime() const override {
    // With groups this is the start of the group, not the line's own time: with 1000 ms groups, a
    // first line at 1200 ms is due at 1.0 s, before the video frames of that second.
    return next_ < lines_.size() ? GroupStart(lines_[next_].timeMs) / 1000.0 : kNever;
  }
  bool Step(Output& out) override {
    if (group_ == 0) return WriteLine(out, false);
    // The lines that follow bypass the queue, so packets handed over earlier must be in the file
    // before them. This also writes packets the muxer was still holding back for ordering.
    if (!out.Flush()) {
      error = out.error;
      return false;
    }
    const int64_t group = GroupStart(lines_[next_].timeMs);
    // Lines are expected in time order: the run stops at the first line of another group.
    // WriteLine moves next_ on, so the bound is tested again before each line.
    while (next_ < lines_.size() && GroupStart(lines_[next_].timeMs) == group)
      if (!WriteLine(out, true)) return false;
    return true;
  }
  int written = 0;

 private:
  int64_t GroupStart(int64_t ms) const {
    if (group_ == 0) return ms;
    // Integer division cuts towards zero: 1750 in groups of 1000 gives 1000, but -300 gives 0,
    // which lies after the line and is corrected to -1000. An exact -1000 stays as it is.
    int64_t g = ms / group_ * group_;
    return g > ms ? g - group_ : g;  // negative times round down too
  }
  // Builds the packet for the line at next_ and moves on to the following one. `now` chooses the
  // direct write for grouped lines; the packet keeps the line's own time either way.
  bool WriteLine(Output& out, bool now) {
    const TelemetryLine& line = lines_[next_];
    PacketPtr pkt(av_packet_alloc());
    size_t n = line.bytes.size() + (prefix_ ? 2 : 0);
    if (av_new_packet(pkt.get(), static_cast<int>(n)) < 0) {
      error = "out of memory";
      return false;
    }
    uint8_t* d = pkt->data;
    if (prefix_) {
      // The length of the text goes first, high byte first, as MP4 text samples require: 300 bytes
      // give 1 and 44. Matroska stores a packet's size itself and gets the bare text.
      d[0] = static_cast<uint8_t>(line.bytes.size() >> 8);
      d[1] = static_cast<uint8_t>(line.bytes.size() & 0xFF);
      d += 2;
    }
    std::copy(line.bytes.begin(), line.bytes.end(), d);
    pkt->pts = pkt->dts = line.timeMs;
    // Each line lasts until the next one; the last one until the end.
    int64_t until = next_ + 1 < lines_.size()
                        ? lines_[next_ + 1].timeMs
                        : std::max<int64_t>(line.timeMs + 1, std::llround(end_ * 1000));
    // Two lines with the same time would give zero, so a line lasts at least 1 ms. With an end at
    // 3.0 s, a last line at 2900 ms lasts 100 ms; one at 3500 ms lies past the end and lasts 1 ms.
    pkt->duration = std::max<int64_t>(until - line.timeMs, 1);
    pkt->flags |= AV_PKT_FLAG_KEY;
    ++next_;
    ++written;
    bool ok = now ? out.WriteNow(pkt.get(), AVRational{1, 1000}, st_)
                  : out.Write(pkt.get(), AVRational{1, 1000}, st_);
    if (!ok) error = out.error;
    return ok;
  }

  std::vector<TelemetryLine> lines_;
  AVStream* st_;
  bool prefix_;
  double end_;
  int group_;
  size_t next_ = 0;
};

std::string Extension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot in a folder's name is no extension: for \"dir.v1/clip\" the last dot stands before the
  // last slash and the answer is empty.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of UTF-8 names have where char is signed.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// What FirstStream gives for an input without a stream of the kind.
constexpr int kNoStream = -1;

// The index of the input's first stream of `type` (cover pictures left out).
int FirstStream(AVFormatContext* in, AVMediaType type) {
  for (unsigned i = 0; i < in->nb_streams; ++i)
    if (in->streams[i]->codecpar->codec_type == type &&
        !(in->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return static_cast<int>(i);
  return kNoStream;
}

struct OutputFile {
  AVFormatContext* ctx = nullptr;
  bool headerWritten = false;
  // The safe write's temporary file beside the output (removed unless put
  // in place); the muxer opens it by its path.
  platform::TemporaryFile temp;
  std::string tempPath;
  // The destructor's body runs before the members are destroyed, so the file is closed before temp
  // removes it. The I/O context is closed separately, as freeing the format context does not do
  // it. After a successful finish pb is already null.
  ~OutputFile() {
    if (ctx) {
      if (ctx->pb) avio_closep(&ctx->pb);
      avformat_free_context(ctx);
    }
  }
};

}  // namespace

// Checks the order, opens inputs and encoders, writes the header, runs the producers by time, and
// then finishes and moves the file into place. A return before the last step leaves the target
// untouched, because the cleanup lies in the destructors.
bool WriteRecording(const RecordingOrder& order, std::string* error, WriteReport* report) {
  std::string dummy;
  if (!error) error = &dummy;
  WriteReport local;
  if (!report) report = &local;
  *report = WriteReport{};
  // FFmpeg's log level belongs to the whole process and stays changed after this call.
  if (order.quiet) av_log_set_level(AV_LOG_ERROR);

  const std::string ext = Extension(order.output);
  std::string formatName;
  // An order for PCM sound in an .mp4 file uses the mov muxer while the file keeps its name. The
  // format name decides further down about the text track and the index position, so both count as
  // one family there.
  if (ext == "mp4")
    formatName = order.audio.kind != AudioSource::Kind::None && order.audio.pcm ? "mov" : "mp4";
  else if (ext == "mov")
    formatName = "mov";
  else if (ext == "mkv")
    formatName = "matroska";
  else if (ext == "avi")
    formatName = "avi";
  else {
    *error = "the output must end in .mp4, .mov, .mkv or .avi: '" + order.output + "'";
    return false;
  }
  if (order.front.kind == VideoSource::Kind::None) {
    *error = "a recording needs a front video (--front FILE or --pattern)";
    return false;
  }
  if (order.fps < 1 || order.fps > 240) {
    *error = "the frame rate must be between 1 and 240";
    return false;
  }
  // The 4:2:0 pictures store colour at half the width and height, hence the even sizes. Sizes of
  // video files are not tested here; they are rounded down to even when encoding.
  for (const VideoSource* v : {&order.front, &order.rear}) {
    if (v->kind == VideoSource::Kind::Pattern &&
        (v->width < 16 || v->height < 16 || v->width > 7680 || v->height > 4320 || v->width % 2 ||
         v->height % 2)) {
      *error = "a pattern size must be even and between 16x16 and 7680x4320";
      return false;
    }
  }

  // Declared before the producers and so destroyed after them; their stream pointers point into
  // its format context.
  OutputFile file;
  // A name of our own beside the output: a FIFO or another writer's file
  // under a fixed name would make the open wait or the two runs collide.
  // A name of our own beside the output (".NAME.part-PID-RANDOM", O_EXCL): a
  // FIFO or another writer's file there never makes the open wait or collide.
  {
    QString why;
    const QString output =
        platform::PathFromBytes(order.output.data(), qsizetype(order.output.size()));
    if (!file.temp.Create(output, platform::WriteRules{}, &why)) {
      *error = "cannot create the output beside '" + order.output + "': " + why.toStdString();
      return false;
    }
    // Creating the file has reserved the name; the muxer opens it again by path later and needs no
    // descriptor from here.
    file.temp.CloseFd();
    file.tempPath = file.temp.Path().toStdString();
  }
  // The format is named outright because the temporary name does not end in the target's
  // extension, so FFmpeg could not guess it.
  int rc =
      avformat_alloc_output_context2(&file.ctx, nullptr, formatName.c_str(), file.tempPath.c_str());
  if (rc < 0 || !file.ctx) {
    *error = "cannot create the " + formatName + " output: " + AvError(rc);
    return false;
  }
  const AVOutputFormat* ofmt = file.ctx->oformat;
  const bool globalHeader = (ofmt->flags & AVFMT_GLOBALHEADER) != 0;

  std::vector<std::unique_ptr<Producer>> producers;
  double patternSeconds = order.durationSeconds > 0 ? order.durationSeconds : 3.0;
  double endSeconds = patternSeconds;

  // Video: front, then rear.
  int64_t frames = 0;
  for (int which = 0; which < 2; ++which) {
    const VideoSource& v = which == 0 ? order.front : order.rear;
    const char* role = which == 0 ? "front" : "rear";
    if (v.kind == VideoSource::Kind::None) continue;
    AVStream* st = avformat_new_stream(file.ctx, nullptr);
    if (v.kind == VideoSource::Kind::Pattern) {
      int64_t bitrate = 0;
      if (order.bitrateKbps > 0) {
        // The ordered rate is the front's; the rear gets it in proportion to its pixels. At 8000
        // kbit/s, a 1280x720 rear beside a 1920x1080 front has 0.444 of the pixels and gets
        // 3555556 bit/s.
        double share = which == 0
                           ? 1.0
                           : static_cast<double>(v.width) * v.height /
                                 (static_cast<double>(order.front.width) * order.front.height);
        bitrate = std::llround(order.bitrateKbps * 1000.0 * share);
      }
      CodecPtr enc = OpenVideoEncoder(order.codec, v.width, v.height, order.fps,
                                      order.encoderThreads, globalHeader, error, bitrate);
      if (!enc) return false;
      avcodec_parameters_from_context(st->codecpar, enc.get());
      st->time_base = enc->time_base;
      st->avg_frame_rate = enc->framerate;
      int64_t count = std::llround(patternSeconds * order.fps);
      auto pattern = std::make_unique<PatternFrames>(v, order.fps, count);
      producers.push_back(
          std::make_unique<EncodeVideo>(std::move(enc), std::move(pattern), st, &frames));
      continue;
    }
    InputPtr in = OpenInput(v.path, error);
    if (!in) {
      *error = std::string(role) + " video: " + *error;
      return false;
    }
    int idx = FirstStream(in.get(), AVMEDIA_TYPE_VIDEO);
    if (idx == kNoStream) {
      *error = std::string(role) + " video: '" + v.path + "' has no video stream";
      return false;
    }
    AVStream* ist = in->streams[idx];
    // The container's duration is in microseconds. When unknown it is a large negative value, and
    // the pattern length is used instead.
    double fileSeconds =
        in->duration > 0 ? static_cast<double>(in->duration) / AV_TIME_BASE : patternSeconds;
    double limit = order.durationSeconds > 0 ? order.durationSeconds : fileSeconds;
    // The front video sets the length that the sound and the last telemetry line go by; a rear
    // file of another length does not change it.
    if (which == 0) endSeconds = limit;
    if (CodecFits(ofmt, ist->codecpar->codec_id)) {
      avcodec_parameters_copy(st->codecpar, ist->codecpar);
      // The tag is the input container's name for the codec and may be invalid in the output; zero
      // lets the muxer pick its own.
      st->codecpar->codec_tag = 0;
      st->time_base = ist->time_base;
      st->avg_frame_rate = ist->avg_frame_rate;
      (which == 0 ? report->frontRemuxed : report->rearRemuxed) = true;
      producers.push_back(std::make_unique<Remux>(std::move(in), idx, st, limit));
    } else {
      // The encoder takes a whole frame rate, so 30000/1001 becomes 30. A file that gives no
      // average rate falls back to the ordered one.
      AVRational r = ist->avg_frame_rate.num > 0 ? ist->avg_frame_rate : AVRational{order.fps, 1};
      int fps = std::clamp(static_cast<int>(std::lround(av_q2d(r))), 1, 240);
      // Clearing the lowest bit makes an odd size even, 1081 becoming 1080, as 4:2:0 needs.
      int w = ist->codecpar->width & ~1, h = ist->codecpar->height & ~1;
      CodecPtr enc =
          OpenVideoEncoder(order.codec, w, h, fps, order.encoderThreads, globalHeader, error);
      if (!enc) return false;
      avcodec_parameters_from_context(st->codecpar, enc.get());
      st->time_base = enc->time_base;
      st->avg_frame_rate = enc->framerate;
      auto decoded = std::make_unique<DecodedFrames>();
      if (!decoded->Open(std::move(in), idx, w, h, enc->pix_fmt, std::llround(limit * fps))) {
        *error = std::string(role) + " video: " + decoded->error;
        return false;
      }
      producers.push_back(
          std::make_unique<EncodeVideo>(std::move(enc), std::move(decoded), st, &frames));
    }
  }
  // So far the list holds just the videos, so its size is their number; this has to stay ahead of
  // the audio.
  report->videoStreams = static_cast<int>(producers.size());

  // Audio.
  if (order.audio.kind != AudioSource::Kind::None) {
    AVStream* st = avformat_new_stream(file.ctx, nullptr);
    InputPtr in;
    int idx = -1;
    if (order.audio.kind == AudioSource::Kind::File) {
      in = OpenInput(order.audio.path, error);
      if (!in) {
        *error = "audio: " + *error;
        return false;
      }
      idx = FirstStream(in.get(), AVMEDIA_TYPE_AUDIO);
      if (idx == kNoStream) {
        *error = "audio: '" + order.audio.path + "' has no audio stream";
        return false;
      }
    }
    AVCodecID inCodec = idx >= 0 ? in->streams[idx]->codecpar->codec_id : AV_CODEC_ID_NONE;
    bool inPcm = inCodec >= AV_CODEC_ID_PCM_S16LE && inCodec < AV_CODEC_ID_ADPCM_IMA_QT;
    // Copying needs the file to be PCM exactly when PCM was ordered, and a codec the container
    // takes. An MP3 file can thus be copied when no PCM is wanted, while an AAC file is converted
    // when it is.
    if (idx >= 0 && inPcm == order.audio.pcm && CodecFits(ofmt, inCodec)) {
      avcodec_parameters_copy(st->codecpar, in->streams[idx]->codecpar);
      st->codecpar->codec_tag = 0;
      st->time_base = in->streams[idx]->time_base;
      producers.push_back(std::make_unique<Remux>(std::move(in), idx, st, endSeconds));
    } else {
      CodecPtr enc = OpenAudioEncoder(order.audio.pcm, globalHeader, error);
      if (!enc) return false;
      avcodec_parameters_from_context(st->codecpar, enc.get());
      st->time_base = enc->time_base;
      int64_t total = std::llround(endSeconds * kAudioRate);
      std::unique_ptr<SampleSource> src;
      // No input stream means the tone was ordered; an audio file without sound has already been
      // refused above.
      if (idx < 0) {
        src = std::make_unique<Tone>(total);
      } else {
        auto decoded = std::make_unique<DecodedSamples>();
        if (!decoded->Open(std::move(in), idx, total)) {
          *error = "audio: " + decoded->error;
          return false;
        }
        src = std::move(decoded);
      }
      producers.push_back(std::make_unique<EncodeAudio>(std::move(enc), std::move(src), st));
    }
    report->audio = true;
  }

  // Telemetry.
  TextTrack* text = nullptr;
  // An AVI output gets no text track: its lines are left out without an error, and
  // report->textTrack stays false to tell the caller.
  if (!order.lines.empty() && formatName != "avi") {
    AVStream* st = avformat_new_stream(file.ctx, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    st->time_base = AVRational{1, 1000};
    bool mov = formatName == "mp4" || formatName == "mov";
    st->codecpar->codec_id = mov ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_SUBRIP;
    if (mov) {
      std::vector<uint8_t> entry = Tx3gSampleEntry();
      // FFmpeg requires zeroed padding behind extradata because its readers may run past the end.
      // It must come from av_mallocz, since the stream's parameters free it with FFmpeg's own
      // call.
      st->codecpar->extradata =
          static_cast<uint8_t*>(av_mallocz(entry.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      std::copy(entry.begin(), entry.end(), st->codecpar->extradata);
      st->codecpar->extradata_size = static_cast<int>(entry.size());
    }
    av_dict_set(&st->metadata, "handler_name", "Telemetry", 0);
    auto track = std::make_unique<TextTrack>(order.lines, st, mov, endSeconds, order.textGroupMs);
    // A plain pointer kept for the line count at the end; the producers list owns the track and
    // lives until then.
    text = track.get();
    producers.push_back(std::move(track));
    report->textTrack = true;
  }

  rc = avio_open(&file.ctx->pb, file.tempPath.c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) {
    *error = "cannot create '" + file.tempPath + "': " + AvError(rc);
    return false;
  }
  AVDictionary* options = nullptr;
  // Moves the index in front of the media data when the trailer is written, so a player can start
  // before it has the whole file.
  if (order.indexFirst && (formatName == "mp4" || formatName == "mov"))
    av_dict_set(&options, "movflags", "+faststart", 0);
  // From here on no stream can be added, and the streams' time bases are final. The call leaves
  // unused options in the dictionary, so it is freed whether or not the header succeeded.
  rc = avformat_write_header(file.ctx, &options);
  av_dict_free(&options);
  if (rc < 0) {
    *error = "cannot write the " + formatName + " header: " + AvError(rc);
    return false;
  }
  Output out{file.ctx, {}};
  // Taking the earliest producer keeps the streams close together in the file and the muxer's
  // queue short. On equal times the one added first wins, so at 0 the front video goes before the
  // rear, the sound and the telemetry.
  for (;;) {
    Producer* next = nullptr;
    for (auto& p : producers)
      if (p->NextTime() != kNever && (!next || p->NextTime() < next->NextTime())) next = p.get();
    if (!next) break;
    if (!next->Step(out)) {
      *error = next->error.empty() ? out.error : next->error;
      return false;
    }
  }
  // Writes the packets still queued and then the index, without which an MP4 file cannot be
  // played.
  rc = av_write_trailer(file.ctx);
  if (rc < 0) {
    *error = "cannot finish the output: " + AvError(rc);
    return false;
  }
  // The last buffered bytes reach the file only here: a full disk shows now,
  // and a short file must not be moved into place.
  rc = file.ctx->pb->error;
  // Closing frees the I/O context, so its stored error had to be read beforehand. The file must
  // also be closed before Commit puts it in place.
  const int closed = avio_closep(&file.ctx->pb);
  if (rc < 0 || closed < 0) {
    *error = "cannot finish the output: " + AvError(rc < 0 ? rc : closed);
    return false;
  }
  // Flushed, then renamed over the output (a link there is replaced, not
  // followed), the folder flushed.
  {
    QString why;
    if (!file.temp.Commit(&why)) {
      *error =
          "cannot move the recording into place as '" + order.output + "': " + why.toStdString();
      return false;
    }
  }
  // Counts encoded frames of both cameras; a recording made only of copied streams reports zero.
  report->videoFrames = frames;
  report->textSamples = text ? text->written : 0;
  return true;
}

}  // namespace recording
