#pragma once
// How the H.264 decoder's pictures are described to GStreamer: their planar
// format, their colours (range, matrix, primaries, transfer, chroma site) and
// what an output was negotiated from. Private to the media layer's decoders;
// pure functions of their arguments, callable from any thread.

#include <gst/video/video.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace media {

// The colours the stream's own headers give, for what the container's caps
// (in `upstream`) leave unsaid: a colour the container names wins, as it did
// with the FFmpeg plugin's decoder, so the pictures convert to the same RGB.
// `upstreamSite`: the container's caps name the chroma site.
void ApplyColours(const AVFrame* f, const GstVideoInfo& upstream, bool upstreamSite,
                  GstVideoInfo* info);

// The planar pictures the H.264 decoder gives, as GStreamer names them (the
// planes in the same order, each sample in the same bytes); unknown for any
// other.
GstVideoFormat PictureFormat(int format);

// What a negotiated output was made from, to know when to negotiate again.
struct PictureKind {
  int format = -1, width = 0, height = 0;
  int range = 0, space = 0, primaries = 0, transfer = 0, site = 0, sarN = 0, sarD = 0;
  // Both fields woven into one picture (MBAFF, or the two fields of a PAFF
  // frame), and which of them comes first in time.
  bool interlaced = false, topFirst = false;

  static PictureKind Of(const AVFrame* f) {
    return {f->format,
            f->width,
            f->height,
            f->color_range,
            f->colorspace,
            f->color_primaries,
            f->color_trc,
            f->chroma_location,
            f->sample_aspect_ratio.num,
            f->sample_aspect_ratio.den,
            f->interlaced_frame != 0,
            f->interlaced_frame != 0 && f->top_field_first != 0};
  }
  bool operator==(const PictureKind&) const = default;
};

}  // namespace media
