// The engine's AAC decoder element (vxavdec_aac): raw AAC with its
// configuration in, interleaved samples out, mono or stereo.
#include <gst/audio/audio.h>
#include <gst/audio/gstaudiodecoder.h>

#include <cstring>
#include <vector>

#include "player/media/EngineCodecs.h"
#include "player/media/EngineElements.h"

namespace media {

// Decodes raw AAC, mono or stereo, into planar 32-bit float sound as a GStreamer audio decoder.
// The base class gives each coded frame to AacHandleFrame, which sends it to libavcodec;
// AacReceive collects the decoded frames in pending, and HandOn joins them into one buffer once
// BlockFull says enough sound is held. pendingInputs runs beside pending, because the base class
// must be told how many coded frames each output finishes. AacSetFormat must have opened the codec
// first; the output format is taken from the decoded frames, not from the caps.
struct VxAacDec {
  // Must stay the first member: the casts between GstAudioDecoder, GObject and this struct rely on
  // a shared address.
  GstAudioDecoder parent;
  CodecState* codec;
  GstAudioInfo* info;  // the negotiated output; rate 0 before the first
  // Sound handed on in blocks (the "block" property; 0: each coded frame's
  // samples as they come): the decoded frames not yet handed on, and the
  // coded frames they came from.
  GstClockTime block;
  // Owns its frames through raw pointers, so they must be freed with frame_free before the vector
  // is cleared or deleted.
  std::vector<AVFrame*>* pending;
  gint pendingInputs;
};

struct VxAacDecClass {
  GstAudioDecoderClass parent_class;
};

G_DEFINE_TYPE(VxAacDec, vx_aac_dec, GST_TYPE_AUDIO_DECODER)

namespace {

// Only raw AAC is accepted, so the stream carries no headers of its own and the decoder's setup
// has to come from the caps' codec_data.
GstStaticPadTemplate gAacSink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/mpeg, mpegversion = (int) 4, stream-format = (string) raw, "
                    "channels = (int) [ 1, 2 ], rate = (int) [ 1, MAX ]"));

// Planar native-endian floats are what libavcodec's FLTP frames hold, so HandOn can copy whole
// planes without converting samples.
GstStaticPadTemplate gAacSrc =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(
                                F32) ", "
                                     "layout = (string) non-interleaved, rate = (int) [ 1, MAX ], "
                                     "channels = (int) [ 1, 2 ]"));

VxAacDec* Aac(GstAudioDecoder* d) { return reinterpret_cast<VxAacDec*>(d); }

enum { kPropBlock = 1 };

// Hands on the samples of the pending frames as one buffer (planes one after
// the other: the output is not interleaved), for the coded frames they came
// from.
GstFlowReturn HandOn(GstAudioDecoder* decoder) {
  VxAacDec* self = Aac(decoder);
  std::vector<AVFrame*>& pending = *self->pending;
  // Two stereo frames of 1024 samples give 2048 samples and a buffer of 2048 * 4 * 2 = 16384
  // bytes. The first channel fills floats 0 to 2047 and the second 2048 to 4095; the second frame,
  // with at = 1024, lands at 1024 and 3072.
  size_t samples = 0;
  for (AVFrame* f : pending) samples += static_cast<size_t>(f->nb_samples);
  const gint inputs = self->pendingInputs;
  self->pendingInputs = 0;
  GstFlowReturn ret = GST_FLOW_OK;
  GstBuffer* out = nullptr;
  if (samples > 0) {
    const int channels = GST_AUDIO_INFO_CHANNELS(self->info);
    GstBuffer* buffer = gst_buffer_new_allocate(
        nullptr, samples * sizeof(float) * static_cast<size_t>(channels), nullptr);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
      auto* dst = reinterpret_cast<float*>(map.data);
      size_t at = 0;
      for (AVFrame* f : pending) {
        for (int ch = 0; ch < channels; ++ch)
          std::memcpy(dst + static_cast<size_t>(ch) * samples + at, f->extended_data[ch],
                      static_cast<size_t>(f->nb_samples) * sizeof(float));
        at += static_cast<size_t>(f->nb_samples);
      }
      gst_buffer_unmap(buffer, &map);
      // Planar buffers need this meta for elements downstream to find each channel; the null
      // offsets mean the planes are packed one after the other, as copied above.
      gst_buffer_add_audio_meta(buffer, self->info, samples, nullptr);
      out = buffer;
    } else {
      if (buffer) gst_buffer_unref(buffer);
      ret = GST_FLOW_ERROR;
    }
  }
  // The frames are freed on failure too, so pending is empty and pendingInputs no longer counts
  // them whatever is returned.
  for (AVFrame* f : pending) gCodecs.frame_free(&f);
  pending.clear();
  if (ret != GST_FLOW_OK || inputs == 0) {
    if (out) gst_buffer_unref(out);
    return ret;
  }
  // out is null when the coded frames gave no samples; the base class still has to be told that
  // they are done.
  return gst_audio_decoder_finish_frame(decoder, out, inputs);
}

void DropPending(VxAacDec* self) {
  for (AVFrame* f : *self->pending) gCodecs.frame_free(&f);
  self->pending->clear();
  self->pendingInputs = 0;
}

// Takes every frame the decoder has ready into the pending ones; what was
// pending in another format is handed on first.
GstFlowReturn AacReceive(GstAudioDecoder* decoder) {
  VxAacDec* self = Aac(decoder);
  CodecState* codec = self->codec;
  GstFlowReturn ret = GST_FLOW_OK;
  for (;;) {
    const int r = gCodecs.receive_frame(codec->context, codec->frame);
    // EAGAIN means the codec wants another packet before it gives more, so it ends the loop
    // normally and is no error.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      // The macro sets ret: it stays GST_FLOW_OK while the base class still tolerates errors and
      // becomes GST_FLOW_ERROR after too many.
      GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("sound cannot be decoded"),
                              ("libavcodec error %d", r), ret);
      break;
    }
    AVFrame* f = codec->frame;
    const int channels = f->ch_layout.nb_channels;
    // HandOn copies plane by plane as floats, so any other sample format would be misread.
    if (f->format != AV_SAMPLE_FMT_FLTP || channels < 1 || channels > 2 || f->sample_rate <= 0) {
      gCodecs.frame_unref(f);
      GST_ELEMENT_ERROR(decoder, STREAM, DECODE, ("unsupported sound format"),
                        ("libavcodec sample format %d, %d channels", f->format, channels));
      ret = GST_FLOW_NOT_NEGOTIATED;
      break;
    }
    // The rate in info is 0 until a format is negotiated, so the first decoded frame always takes
    // this branch.
    if (static_cast<int>(GST_AUDIO_INFO_RATE(self->info)) != f->sample_rate ||
        GST_AUDIO_INFO_CHANNELS(self->info) != channels) {
      if (!self->pending->empty()) {
        // The samples before the change go out in the format they have;
        // the coded frame in hand counts with the new ones.
        const gint current = self->pendingInputs > 0 ? 1 : 0;
        // With three earlier coded frames and the one in hand, pendingInputs is 4: HandOn finishes
        // 3, then the count returns to 1 for the new format.
        self->pendingInputs -= current;
        ret = HandOn(decoder);
        self->pendingInputs = current;
        if (ret != GST_FLOW_OK) {
          gCodecs.frame_unref(f);
          break;
        }
      }
      gst_audio_info_set_format(self->info, GST_AUDIO_FORMAT_F32, f->sample_rate, channels,
                                nullptr);
      // gst_audio_info_set_format sets the interleaved layout, so this must come after it and
      // before the format is negotiated.
      self->info->layout = GST_AUDIO_LAYOUT_NON_INTERLEAVED;
      if (!gst_audio_decoder_set_output_format(decoder, self->info)) {
        // Back to rate 0, so that a later frame negotiates again instead of passing as already
        // agreed.
        gst_audio_info_init(self->info);
        gCodecs.frame_unref(f);
        ret = GST_FLOW_NOT_NEGOTIATED;
        break;
      }
    }
    AVFrame* kept = gCodecs.frame_alloc();
    if (!kept) {
      gCodecs.frame_unref(f);
      ret = GST_FLOW_ERROR;
      break;
    }
    // Moves the sample references without copying and leaves codec->frame blank for the next
    // receive_frame.
    gCodecs.frame_move_ref(kept, f);
    self->pending->push_back(kept);
  }
  return ret;
}

// Whether the pending samples fill a block.
bool BlockFull(const VxAacDec* self) {
  if (self->block == 0) return true;
  const gint rate = GST_AUDIO_INFO_RATE(self->info);
  if (rate <= 0) return true;
  guint64 samples = 0;
  for (const AVFrame* f : *self->pending) samples += static_cast<guint64>(f->nb_samples);
  // For a block of 100 ms at 48000 Hz, four frames of 1024 samples last 85333333 ns and wait; the
  // fifth makes 106666666 ns and the block goes out. The scaling helper keeps samples * GST_SECOND
  // from overflowing.
  return gst_util_uint64_scale(samples, GST_SECOND, static_cast<guint64>(rate)) >= self->block;
}

gboolean AacSetFormat(GstAudioDecoder* decoder, GstCaps* caps) {
  VxAacDec* self = Aac(decoder);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  gint rate = 0, channels = 0;
  gst_structure_get_int(s, "rate", &rate);
  gst_structure_get_int(s, "channels", &channels);
  GstBuffer* setup = nullptr;
  if (const GValue* v = gst_structure_get_value(s, "codec_data"); v && GST_VALUE_HOLDS_BUFFER(v))
    setup = gst_value_get_buffer(v);
  // Forgets the old output format, so the first frame decoded under the new caps negotiates
  // afresh.
  gst_audio_info_init(self->info);
  if (!self->codec->Open(AV_CODEC_ID_AAC, setup, 1, rate, channels)) {
    GST_ELEMENT_ERROR(decoder, LIBRARY, INIT, ("the AAC decoder cannot be opened"), (nullptr));
    self->codec->Close();
    return FALSE;
  }
  return TRUE;
}

GstFlowReturn AacHandleFrame(GstAudioDecoder* decoder, GstBuffer* buffer) {
  VxAacDec* self = Aac(decoder);
  CodecState* codec = self->codec;
  if (!codec->context) return GST_FLOW_NOT_NEGOTIATED;
  GstFlowReturn ret = GST_FLOW_OK;
  if (!buffer) {
    // Drain: the AAC decoder holds no frames back (each packet gives its
    // samples at once); what is pending goes out.
    gCodecs.flush_buffers(codec->context);
    // Coded frames that gave no samples still count here, since they too must be finished.
    return self->pending->empty() && self->pendingInputs == 0 ? GST_FLOW_OK : HandOn(decoder);
  }
  // The packet carries no timestamp; the base class times the output from the coded frames that
  // HandOn reports finished.
  AVPacket* packet = codec->Packet(buffer, AV_NOPTS_VALUE);
  const int r = packet ? gCodecs.send_packet(codec->context, packet) : AVERROR_INVALIDDATA;
  if (r < 0 && r != AVERROR(EAGAIN)) {
    GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("sound cannot be decoded"),
                            ("libavcodec error %d", r), ret);
    // The frames before it go out first: the base class finishes frames in
    // the order they came.
    if (ret == GST_FLOW_OK && self->pendingInputs > 0) ret = HandOn(decoder);
    // The bad packet was never added to pendingInputs, so it is finished by itself, without sound.
    if (ret == GST_FLOW_OK) ret = gst_audio_decoder_finish_frame(decoder, nullptr, 1);
    return ret;
  }
  // Counted before AacReceive, which sets this frame apart from the earlier ones when the format
  // changes.
  ++self->pendingInputs;
  ret = AacReceive(decoder);
  if (ret != GST_FLOW_OK) {
    DropPending(self);
    return ret;
  }
  return BlockFull(self) ? HandOn(decoder) : GST_FLOW_OK;
}

void AacFlush(GstAudioDecoder* decoder, gboolean) {
  CodecState* codec = Aac(decoder)->codec;
  if (codec->context) gCodecs.flush_buffers(codec->context);
  // The coded frames before a flush are no longer awaited, so their samples and count must not
  // reach the next output.
  DropPending(Aac(decoder));
}

// Start fails without the codec table, as the decoding here calls libavcodec through gCodecs.
gboolean AacStart(GstAudioDecoder* decoder) { return TheCodecs() != nullptr; }

gboolean AacStop(GstAudioDecoder* decoder) {
  VxAacDec* self = Aac(decoder);
  self->codec->Close();
  DropPending(self);
  gst_audio_info_init(self->info);
  return TRUE;
}

void AacFinalize(GObject* object) {
  VxAacDec* self = reinterpret_cast<VxAacDec*>(object);
  // Has to precede the delete, which would free only the pointers and not the frames.
  DropPending(self);
  delete self->pending;
  self->codec->Close();
  delete self->codec;
  gst_audio_info_free(self->info);
  // Chained last, because the parent's finalize ends the life of the object used above.
  G_OBJECT_CLASS(vx_aac_dec_parent_class)->finalize(object);
}

}  // namespace

namespace {

void AacSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  if (id == kPropBlock)
    reinterpret_cast<VxAacDec*>(object)->block = g_value_get_uint64(value);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void AacGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  if (id == kPropBlock)
    g_value_set_uint64(value, reinterpret_cast<VxAacDec*>(object)->block);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

}  // namespace

static void vx_aac_dec_class_init(VxAacDecClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = AacFinalize;
  object->set_property = AacSetProperty;
  object->get_property = AacGetProperty;
  g_object_class_install_property(
      object, kPropBlock,
      g_param_spec_uint64("block", "Sound block",
                          "The least sound handed on at a time (ns; 0: each coded frame's as it "
                          "comes): fewer, longer buffers cost the elements after it less",
                          0, G_MAXUINT64, 0,
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &gAacSink);
  gst_element_class_add_static_pad_template(element, &gAacSrc);
  gst_element_class_set_static_metadata(element, "AAC decoder (libavcodec)", "Codec/Decoder/Audio",
                                        "Decodes the camera's AAC sound", "Torvane");
  GstAudioDecoderClass* audio = GST_AUDIO_DECODER_CLASS(klass);
  audio->start = AacStart;
  audio->stop = AacStop;
  audio->set_format = AacSetFormat;
  audio->handle_frame = AacHandleFrame;
  audio->flush = AacFlush;
}

static void vx_aac_dec_init(VxAacDec* self) {
  // GObject hands over zeroed memory and runs no C++ constructors, so the C++ members are held by
  // pointer, made here and deleted in AacFinalize.
  self->codec = new CodecState;
  self->info = gst_audio_info_new();
  self->block = 0;
  self->pending = new std::vector<AVFrame*>;
  self->pendingInputs = 0;
  // Lets the base class call AacHandleFrame with a null buffer, which sends out a block that is
  // only partly filled, as at the end of the stream.
  gst_audio_decoder_set_drainable(GST_AUDIO_DECODER(self), TRUE);
  // Data that arrives before any caps is refused by the base class, as nothing could be decoded
  // before AacSetFormat.
  gst_audio_decoder_set_needs_format(GST_AUDIO_DECODER(self), TRUE);
}

}  // namespace media
