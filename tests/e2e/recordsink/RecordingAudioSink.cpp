// A GStreamer audio sink for end-to-end tests: it plays nothing and appends
// one line per buffer it is handed ("<wall-clock ms> <buffer time ns>") to
// the file named by VX_RECORD_SINK_FILE, so a test can tell whether, and
// when, any sound reached the output. It syncs on the clock like a real
// device. Loaded through GST_PLUGIN_PATH under the element name
// "vxrecordsink" (VX_AUDIO_OUTPUT=vxrecordsink).
#include <gst/audio/audio.h>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct RecordSink {
  GstBaseSink parent;
};
struct RecordSinkClass {
  GstBaseSinkClass parent_class;
};

GType record_sink_get_type();
G_DEFINE_TYPE(RecordSink, record_sink, GST_TYPE_BASE_SINK)

GstFlowReturn Render(GstBaseSink*, GstBuffer* buffer) {
  const char* path = std::getenv("VX_RECORD_SINK_FILE");
  if (!path || !*path) return GST_FLOW_OK;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%lld %lld\n", static_cast<long long>(g_get_real_time() / 1000),
                 static_cast<long long>(GST_BUFFER_PTS(buffer)));
    std::fclose(f);
  }
  return GST_FLOW_OK;
}

void record_sink_class_init(RecordSinkClass* klass) {
  auto* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "Recording audio sink", "Sink/Audio",
                                        "Writes a line per audio buffer (tests)", "Torvane tests");
  static GstStaticPadTemplate sink =
      GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
                              GST_STATIC_CAPS("audio/x-raw, format=(string)" GST_AUDIO_NE(S16)));
  gst_element_class_add_static_pad_template(element, &sink);
  GST_BASE_SINK_CLASS(klass)->render = Render;
}

void record_sink_init(RecordSink* self) { gst_base_sink_set_sync(GST_BASE_SINK(self), TRUE); }

gboolean PluginInit(GstPlugin* plugin) {
  return gst_element_register(plugin, "vxrecordsink", GST_RANK_NONE, record_sink_get_type());
}

}  // namespace

#define PACKAGE "vxrecordsink"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, vxrecordsink,
                  "Recording audio sink for tests", PluginInit, "1.0", "LGPL", "Torvane tests",
                  "https://example.invalid/torvane")
