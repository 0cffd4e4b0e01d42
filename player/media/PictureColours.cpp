/*
 * Translates what libavcodec reports about a decoded picture into GStreamer's video types.
 * ApplyColours adjusts a GstVideoInfo the caller has already filled, in two passes: first the
 * stream's values, then the container's on top. PictureFormat maps the pixel format alone. Neither
 * keeps any state, and a value without a counterpart here leaves the info's field as it was, or
 * gives the unknown format.
 */
#include "player/media/PictureColours.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace media {

// The colours the stream's own headers give, for what the container's caps
// (in `upstream`) leave unsaid: a colour the container names wins, as it did
// with the FFmpeg plugin's decoder, so the pictures convert to the same RGB.
void ApplyColours(const AVFrame* f, const GstVideoInfo& upstream, bool upstreamSite,
                  GstVideoInfo* info) {
  // `info` must hold usable defaults on entry, because each switch below skips unspecified or
  // unmapped codes instead of clearing the field.
  GstVideoColorimetry& c = info->colorimetry;
  const GstVideoColorimetry& u = upstream.colorimetry;
  switch (f->color_range) {
    case AVCOL_RANGE_MPEG:
      c.range = GST_VIDEO_COLOR_RANGE_16_235;
      break;
    case AVCOL_RANGE_JPEG:
      c.range = GST_VIDEO_COLOR_RANGE_0_255;
      break;
    default:
      break;
  }
  switch (f->colorspace) {
    case AVCOL_SPC_BT709:
      c.matrix = GST_VIDEO_COLOR_MATRIX_BT709;
      break;
    case AVCOL_SPC_FCC:
      c.matrix = GST_VIDEO_COLOR_MATRIX_FCC;
      break;
    // Both codes stand for the same BT.601 matrix coefficients, so they share one GStreamer value;
    // their primaries do differ and are kept apart further down.
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      c.matrix = GST_VIDEO_COLOR_MATRIX_BT601;
      break;
    case AVCOL_SPC_SMPTE240M:
      c.matrix = GST_VIDEO_COLOR_MATRIX_SMPTE240M;
      break;
    case AVCOL_SPC_BT2020_NCL:
      c.matrix = GST_VIDEO_COLOR_MATRIX_BT2020;
      break;
    case AVCOL_SPC_RGB:
      c.matrix = GST_VIDEO_COLOR_MATRIX_RGB;
      break;
    default:
      break;
  }
  switch (f->color_primaries) {
    case AVCOL_PRI_BT709:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_BT709;
      break;
    case AVCOL_PRI_BT470M:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_BT470M;
      break;
    case AVCOL_PRI_BT470BG:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_BT470BG;
      break;
    case AVCOL_PRI_SMPTE170M:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTE170M;
      break;
    case AVCOL_PRI_SMPTE240M:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTE240M;
      break;
    case AVCOL_PRI_FILM:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_FILM;
      break;
    case AVCOL_PRI_BT2020:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_BT2020;
      break;
    case AVCOL_PRI_SMPTE428:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTEST428;
      break;
    case AVCOL_PRI_SMPTE431:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTERP431;
      break;
    case AVCOL_PRI_SMPTE432:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTEEG432;
      break;
    case AVCOL_PRI_JEDEC_P22:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_EBU3213;
      break;
    default:
      break;
  }
  switch (f->color_trc) {
    case AVCOL_TRC_BT709:
      c.transfer = GST_VIDEO_TRANSFER_BT709;
      break;
    case AVCOL_TRC_GAMMA22:
      c.transfer = GST_VIDEO_TRANSFER_GAMMA22;
      break;
    case AVCOL_TRC_GAMMA28:
      c.transfer = GST_VIDEO_TRANSFER_GAMMA28;
      break;
    case AVCOL_TRC_SMPTE170M:
      c.transfer = GST_VIDEO_TRANSFER_BT601;
      break;
    case AVCOL_TRC_SMPTE240M:
      c.transfer = GST_VIDEO_TRANSFER_SMPTE240M;
      break;
    // GStreamer's name for linear light is a gamma of 1.0, hence GAMMA10.
    case AVCOL_TRC_LINEAR:
      c.transfer = GST_VIDEO_TRANSFER_GAMMA10;
      break;
    case AVCOL_TRC_LOG:
      c.transfer = GST_VIDEO_TRANSFER_LOG100;
      break;
    case AVCOL_TRC_LOG_SQRT:
      c.transfer = GST_VIDEO_TRANSFER_LOG316;
      break;
    case AVCOL_TRC_IEC61966_2_1:
      c.transfer = GST_VIDEO_TRANSFER_SRGB;
      break;
    case AVCOL_TRC_BT2020_10:
      c.transfer = GST_VIDEO_TRANSFER_BT2020_10;
      break;
    case AVCOL_TRC_BT2020_12:
      c.transfer = GST_VIDEO_TRANSFER_BT2020_12;
      break;
    case AVCOL_TRC_SMPTE2084:
      c.transfer = GST_VIDEO_TRANSFER_SMPTE2084;
      break;
    case AVCOL_TRC_ARIB_STD_B67:
      c.transfer = GST_VIDEO_TRANSFER_ARIB_STD_B67;
      break;
    default:
      break;
  }
  // This must follow the switches so that the container overrides the stream. The four parts are
  // decided one by one: with a container that names only the BT709 matrix and a stream that says
  // full range and BT601, the result is BT709 with full range.
  if (u.range != GST_VIDEO_COLOR_RANGE_UNKNOWN) c.range = u.range;
  if (u.matrix != GST_VIDEO_COLOR_MATRIX_UNKNOWN) c.matrix = u.matrix;
  if (u.transfer != GST_VIDEO_TRANSFER_UNKNOWN) c.transfer = u.transfer;
  if (u.primaries != GST_VIDEO_COLOR_PRIMARIES_UNKNOWN) c.primaries = u.primaries;
  switch (f->chroma_location) {
    case AVCHROMA_LOC_LEFT:
      info->chroma_site = GST_VIDEO_CHROMA_SITE_MPEG2;
      break;
    case AVCHROMA_LOC_CENTER:
      info->chroma_site = GST_VIDEO_CHROMA_SITE_JPEG;
      break;
    case AVCHROMA_LOC_TOPLEFT:
      info->chroma_site = GST_VIDEO_CHROMA_SITE_DV;
      break;
    case AVCHROMA_LOC_TOP:
      info->chroma_site = GST_VIDEO_CHROMA_SITE_V_COSITED;
      break;
    default:
      break;
  }
  // A GstVideoInfo can carry a default site that nobody named, so the caller's flag decides here
  // rather than a comparison with unknown.
  if (upstreamSite) info->chroma_site = upstream.chroma_site;
  // Pixel shape goes the other way from colour: a valid ratio in the stream replaces what `info`
  // held. An unset ratio, such as 0/1, fails the test and leaves the earlier one, and a zero
  // denominator cannot get through.
  if (f->sample_aspect_ratio.num > 0 && f->sample_aspect_ratio.den > 0) {
    info->par_n = f->sample_aspect_ratio.num;
    info->par_d = f->sample_aspect_ratio.den;
  }
}

// The planar pictures the H.264 decoder gives, as GStreamer names them (the
// planes in the same order, each sample in the same bytes); unknown for any
// other.
GstVideoFormat PictureFormat(int format) {
  // The YUVJ formats differ from their YUV twins only in meaning full range, which a GStreamer
  // format does not express. They therefore share a result, and the range travels separately
  // through `color_range` in ApplyColours. Callers have to handle the unknown result before
  // negotiating.
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
      return GST_VIDEO_FORMAT_I420;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
      return GST_VIDEO_FORMAT_Y42B;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
      return GST_VIDEO_FORMAT_Y444;
    case AV_PIX_FMT_GRAY8:
      return GST_VIDEO_FORMAT_GRAY8;
    case AV_PIX_FMT_YUV420P10LE:
      return GST_VIDEO_FORMAT_I420_10LE;
    case AV_PIX_FMT_YUV422P10LE:
      return GST_VIDEO_FORMAT_I422_10LE;
    case AV_PIX_FMT_YUV444P10LE:
      return GST_VIDEO_FORMAT_Y444_10LE;
    case AV_PIX_FMT_YUV420P12LE:
      return GST_VIDEO_FORMAT_I420_12LE;
    case AV_PIX_FMT_YUV422P12LE:
      return GST_VIDEO_FORMAT_I422_12LE;
    case AV_PIX_FMT_YUV444P12LE:
      return GST_VIDEO_FORMAT_Y444_12LE;
    case AV_PIX_FMT_GBRP:
      return GST_VIDEO_FORMAT_GBR;
    case AV_PIX_FMT_GBRP10LE:
      return GST_VIDEO_FORMAT_GBR_10LE;
    case AV_PIX_FMT_GBRP12LE:
      return GST_VIDEO_FORMAT_GBR_12LE;
    default:
      return GST_VIDEO_FORMAT_UNKNOWN;
  }
}

}  // namespace media
