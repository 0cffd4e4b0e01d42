// The engine's AAC decoder element (vxavdec_aac): raw AAC with its
// configuration in, interleaved samples out, mono or stereo.
#include <gst/audio/audio.h>
#include <gst/audio/gstaudiodecoder.h>

#include <cstring>
#include <vector>

#include "player/media/EngineCodecs.h"
#include "player/media/EngineElements.h"

namespace media {

struct VxAacDec {
  GstAudioDecoder parent;
  CodecState* codec;
  GstAudioInfo* info;  // the negotiated output; rate 0 before the first
};

struct VxAacDecClass {
  GstAudioDecoderClass parent_class;
};

G_DEFINE_TYPE(VxAacDec, vx_aac_dec, GST_TYPE_AUDIO_DECODER)

namespace {

GstStaticPadTemplate gAacSink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/mpeg, mpegversion = (int) 4, stream-format = (string) raw, "
                    "channels = (int) [ 1, 2 ], rate = (int) [ 1, MAX ]"));

GstStaticPadTemplate gAacSrc =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(
                                F32) ", "
                                     "layout = (string) non-interleaved, rate = (int) [ 1, MAX ], "
                                     "channels = (int) [ 1, 2 ]"));

VxAacDec* Aac(GstAudioDecoder* d) { return reinterpret_cast<VxAacDec*>(d); }

// The samples of every frame the decoder has ready, planes one after the
// other (the output is not interleaved), or null when there are none.
GstFlowReturn AacReceive(GstAudioDecoder* decoder, GstBuffer** out) {
  VxAacDec* self = Aac(decoder);
  CodecState* codec = self->codec;
  std::vector<AVFrame*> ready;
  GstFlowReturn ret = GST_FLOW_OK;
  for (;;) {
    const int r = gCodecs.receive_frame(codec->context, codec->frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("sound cannot be decoded"),
                              ("libavcodec error %d", r), ret);
      break;
    }
    AVFrame* f = codec->frame;
    const int channels = f->ch_layout.nb_channels;
    if (f->format != AV_SAMPLE_FMT_FLTP || channels < 1 || channels > 2 || f->sample_rate <= 0) {
      gCodecs.frame_unref(f);
      GST_ELEMENT_ERROR(decoder, STREAM, DECODE, ("unsupported sound format"),
                        ("libavcodec sample format %d, %d channels", f->format, channels));
      ret = GST_FLOW_NOT_NEGOTIATED;
      break;
    }
    if (static_cast<int>(GST_AUDIO_INFO_RATE(self->info)) != f->sample_rate ||
        GST_AUDIO_INFO_CHANNELS(self->info) != channels) {
      gst_audio_info_set_format(self->info, GST_AUDIO_FORMAT_F32, f->sample_rate, channels,
                                nullptr);
      self->info->layout = GST_AUDIO_LAYOUT_NON_INTERLEAVED;
      if (!gst_audio_decoder_set_output_format(decoder, self->info)) {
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
    gCodecs.frame_move_ref(kept, f);
    ready.push_back(kept);
  }
  size_t samples = 0;
  for (AVFrame* f : ready) samples += static_cast<size_t>(f->nb_samples);
  *out = nullptr;
  if (ret == GST_FLOW_OK && samples > 0) {
    const int channels = GST_AUDIO_INFO_CHANNELS(self->info);
    GstBuffer* buffer = gst_buffer_new_allocate(
        nullptr, samples * sizeof(float) * static_cast<size_t>(channels), nullptr);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
      auto* dst = reinterpret_cast<float*>(map.data);
      size_t at = 0;
      for (AVFrame* f : ready) {
        for (int ch = 0; ch < channels; ++ch)
          std::memcpy(dst + static_cast<size_t>(ch) * samples + at, f->extended_data[ch],
                      static_cast<size_t>(f->nb_samples) * sizeof(float));
        at += static_cast<size_t>(f->nb_samples);
      }
      gst_buffer_unmap(buffer, &map);
      gst_buffer_add_audio_meta(buffer, self->info, samples, nullptr);
      *out = buffer;
    } else {
      if (buffer) gst_buffer_unref(buffer);
      ret = GST_FLOW_ERROR;
    }
  }
  for (AVFrame* f : ready) gCodecs.frame_free(&f);
  return ret;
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
  gst_audio_info_init(self->info);
  if (!self->codec->Open(AV_CODEC_ID_AAC, setup, 1, rate, channels)) {
    GST_ELEMENT_ERROR(decoder, LIBRARY, INIT, ("the AAC decoder cannot be opened"), (nullptr));
    self->codec->Close();
    return FALSE;
  }
  return TRUE;
}

GstFlowReturn AacHandleFrame(GstAudioDecoder* decoder, GstBuffer* buffer) {
  CodecState* codec = Aac(decoder)->codec;
  if (!codec->context) return GST_FLOW_NOT_NEGOTIATED;
  GstFlowReturn ret = GST_FLOW_OK;
  GstBuffer* out = nullptr;
  if (!buffer) {
    // Drain. The AAC decoder holds no frames back (each packet gives its
    // samples at once), so there is nothing to take out.
    gCodecs.flush_buffers(codec->context);
    return GST_FLOW_OK;
  }
  AVPacket* packet = codec->Packet(buffer, AV_NOPTS_VALUE);
  const int r = packet ? gCodecs.send_packet(codec->context, packet) : AVERROR_INVALIDDATA;
  if (r < 0 && r != AVERROR(EAGAIN)) {
    GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("sound cannot be decoded"),
                            ("libavcodec error %d", r), ret);
    if (ret == GST_FLOW_OK) ret = gst_audio_decoder_finish_frame(decoder, nullptr, 1);
    return ret;
  }
  ret = AacReceive(decoder, &out);
  if (ret != GST_FLOW_OK) {
    if (out) gst_buffer_unref(out);
    return ret;
  }
  return gst_audio_decoder_finish_frame(decoder, out, 1);
}

void AacFlush(GstAudioDecoder* decoder, gboolean) {
  CodecState* codec = Aac(decoder)->codec;
  if (codec->context) gCodecs.flush_buffers(codec->context);
}

gboolean AacStart(GstAudioDecoder* decoder) { return TheCodecs() != nullptr; }

gboolean AacStop(GstAudioDecoder* decoder) {
  VxAacDec* self = Aac(decoder);
  self->codec->Close();
  gst_audio_info_init(self->info);
  return TRUE;
}

void AacFinalize(GObject* object) {
  VxAacDec* self = reinterpret_cast<VxAacDec*>(object);
  self->codec->Close();
  delete self->codec;
  gst_audio_info_free(self->info);
  G_OBJECT_CLASS(vx_aac_dec_parent_class)->finalize(object);
}

}  // namespace

static void vx_aac_dec_class_init(VxAacDecClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = AacFinalize;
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
  self->codec = new CodecState;
  self->info = gst_audio_info_new();
  gst_audio_decoder_set_drainable(GST_AUDIO_DECODER(self), TRUE);
  gst_audio_decoder_set_needs_format(GST_AUDIO_DECODER(self), TRUE);
}

}  // namespace media
