#pragma once
// Owning handles for the GStreamer objects the media graphs hold (the
// playback engine's, the export's), so that every reference taken is given
// back exactly once, on every path. This is the one place that gives
// references back; everything else holds them in these handles. The engine's
// public headers do not include GStreamer; this header is for the layers that
// build graphs.

#include <gst/gst.h>

#include <memory>

namespace media {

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
struct GstQueryUnref {
  void operator()(GstQuery* p) const {
    if (p) gst_query_unref(p);
  }
};
struct GstBufferUnref {
  void operator()(GstBuffer* p) const {
    if (p) gst_buffer_unref(p);
  }
};
struct GstIteratorFree {
  void operator()(GstIterator* p) const {
    if (p) gst_iterator_free(p);
  }
};
struct GstFeatureListFree {
  void operator()(GList* p) const {
    if (p) gst_plugin_feature_list_free(p);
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
struct GStrvFree {
  void operator()(gchar** p) const { g_strfreev(p); }
};

// An object reference (element, pipeline, bus, pad, factory, ...).
template <class T>
using GstRef = std::unique_ptr<T, GstObjectUnref>;
using CapsRef = std::unique_ptr<GstCaps, GstCapsUnref>;
using MessageRef = std::unique_ptr<GstMessage, GstMessageUnref>;
using QueryRef = std::unique_ptr<GstQuery, GstQueryUnref>;
using BufferRef = std::unique_ptr<GstBuffer, GstBufferUnref>;
using IteratorRef = std::unique_ptr<GstIterator, GstIteratorFree>;
// A list of plugin features (element factories), each with a reference.
using FeatureListRef = std::unique_ptr<GList, GstFeatureListFree>;
using ErrorRef = std::unique_ptr<GError, GErrorFree>;
using CharsRef = std::unique_ptr<gchar, GFreeChars>;
using StrvRef = std::unique_ptr<gchar*, GStrvFree>;

// Takes ownership of a newly made object: a floating reference (a fresh
// element) is sunk, so the handle holds a plain one either way.
template <class T>
GstRef<T> Adopt(T* made) {
  return GstRef<T>(made ? static_cast<T*>(gst_object_ref_sink(made)) : nullptr);
}
// A new reference to an object someone else holds.
template <class T>
GstRef<T> Share(T* held) {
  return GstRef<T>(held ? static_cast<T*>(gst_object_ref(held)) : nullptr);
}

// A sample shared between the frame sink that received it, the surface that
// shows it and a caller that grabs it.
using SampleRef = std::shared_ptr<GstSample>;
inline SampleRef ShareSample(GstSample* owned) { return SampleRef(owned, GstSampleUnref{}); }

// The error and debug text of an error or warning message.
struct ParsedError {
  ErrorRef error;
  CharsRef debug;
};
inline ParsedError ParseError(GstMessage* message) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
    gst_message_parse_warning(message, &error, &debug);
  else
    gst_message_parse_error(message, &error, &debug);
  return {ErrorRef(error), CharsRef(debug)};
}

}  // namespace media
