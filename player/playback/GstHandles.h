#pragma once
// Owning handles for the GStreamer objects the playback engine holds, so that
// every reference taken is given back exactly once, on every path.

#include <gst/gst.h>

#include <memory>

namespace playback {

struct GstObjectUnref {
  void operator()(gpointer p) const {
    if (p) gst_object_unref(p);
  }
};
struct GstCapsUnref {
  void operator()(GstCaps* p) const {
    if (p) gst_caps_unref(p);
  }
};
struct GstSampleUnref {
  void operator()(GstSample* p) const {
    if (p) gst_sample_unref(p);
  }
};
struct GstMessageUnref {
  void operator()(GstMessage* p) const {
    if (p) gst_message_unref(p);
  }
};
struct GErrorFree {
  void operator()(GError* p) const {
    if (p) g_error_free(p);
  }
};
struct GFreeChars {
  void operator()(gchar* p) const { g_free(p); }
};

template <class T>
using GstRef = std::unique_ptr<T, GstObjectUnref>;
using CapsRef = std::unique_ptr<GstCaps, GstCapsUnref>;
using MessageRef = std::unique_ptr<GstMessage, GstMessageUnref>;
using ErrorRef = std::unique_ptr<GError, GErrorFree>;
using CharsRef = std::unique_ptr<gchar, GFreeChars>;

// A sample shared between the frame sink that received it, the surface that
// shows it and a caller that grabs it.
using SampleRef = std::shared_ptr<GstSample>;
inline SampleRef ShareSample(GstSample* owned) { return SampleRef(owned, GstSampleUnref{}); }

}  // namespace playback
