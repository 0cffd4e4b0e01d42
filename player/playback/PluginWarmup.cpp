#include "player/playback/PluginWarmup.h"

#include <dlfcn.h>
#include <gst/gst.h>

#include <mutex>
#include <string>
#include <thread>

#include "player/media/ElementMakers.h"
#include "player/media/EngineDecoders.h"
#include "player/media/GStreamerStart.h"
#include "player/media/GstHandles.h"
#include "player/media/RuntimeLink.h"
#include "player/playback/MediaGraph.h"
#include "player/playback/PlaybackLog.h"

namespace playback {

using media::FactoriesFor;
using media::IsEngineDecoder;
using media::LibraryLinkFlags;
using media::LoadEngineCodecs;

namespace {

// Links the plugin that holds `feature` before GStreamer loads it. A decoder's
// plugin may bring a hundred and more libraries (the FFmpeg plugin, when the
// engine's own decoders do not take a stream): GStreamer links them
// all at once and looks each of their symbols up through every library the
// player already holds (Qt's among them) before their own. Linked here, each
// function is bound at its first call and a library's symbols are looked up
// among its own dependencies first, which halves the time. GStreamer's own
// load then finds the plugin in place and only registers it.
void LinkPluginOf(GstPluginFeature* feature) {
  const gchar* pluginName = gst_plugin_feature_get_plugin_name(feature);
  if (!pluginName) return;
  GstRef<GstPlugin> plugin(gst_registry_find_plugin(gst_registry_get(), pluginName));
  if (!plugin || gst_plugin_is_loaded(plugin.get())) return;
  const gchar* file = gst_plugin_get_filename(plugin.get());
  if (!file) return;
  // Never closed: GStreamer keeps a loaded plugin for the life of the process.
  // A plugin that does not link here is left to GStreamer, which reports why.
  if (!dlopen(file, LibraryLinkFlags()))
    qCDebug(lcPlayback) << "plugin" << file << "is left to GStreamer to link:" << dlerror();
}

}  // namespace

void WarmDecoders() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Joined at exit, so the process never ends in the middle of a load.
    static struct Loader {
      std::thread thread{[] {
        // GStreamer starts here too, so the caller goes on meanwhile; an open
        // that comes first waits for the start in its own call.
        if (!media::EnsureGStreamer()) return;
        const auto load = [](GstPluginFeature* feature) {
          LinkPluginOf(feature);
          GstRef<GstPluginFeature> loaded(gst_plugin_feature_load(feature));
        };
        const auto loadElement = [&](const char* name) {
          GstRef<GstElementFactory> factory(gst_element_factory_find(name));
          if (factory) load(GST_PLUGIN_FEATURE(factory.get()));
        };
        // Plugins load one after another (the loader admits one at a time),
        // so the order is the order an open needs them in: the demuxers, then
        // everything the graph has after its decoders, which the open makes
        // while the decoders' library (libavcodec, by far the largest) loads
        // last.
        loadElement("qtdemux");
        loadElement("matroskademux");
        for (const char* name : {"queue", "videobalance", "videoconvert", "appsink", "audioconvert",
                                 "audioresample", "volume"})
          loadElement(name);
        for (const std::string& output : DefaultAudioOutputs()) loadElement(output.c_str());
        loadElement("fakeaudiosink");
        for (const char* caps : {"video/x-h264,stream-format=avc,alignment=au",
                                 "audio/mpeg,mpegversion=4,stream-format=raw"}) {
          CapsRef c(gst_caps_from_string(caps));
          FeatureListRef decoders = FactoriesFor(GST_ELEMENT_FACTORY_TYPE_DECODER, c.get());
          if (!decoders) continue;
          auto* best = GST_PLUGIN_FEATURE(decoders.get()->data);
          // The engine's own decoders need only libavcodec; when it does not
          // load they lose their rank and the next best is loaded instead.
          if (IsEngineDecoder(gst_plugin_feature_get_name(best))) {
            if (LoadEngineCodecs()) continue;
            decoders = FactoriesFor(GST_ELEMENT_FACTORY_TYPE_DECODER, c.get());
            if (!decoders) continue;
            best = GST_PLUGIN_FEATURE(decoders.get()->data);
          }
          load(best);
        }
      }};
      ~Loader() {
        if (thread.joinable()) thread.join();
      }
    } loader;
  });
}

}  // namespace playback
