#include "player/media/ElementMakers.h"

#include "player/media/EngineDecoders.h"

namespace media {

FeatureListRef FactoriesFor(GstElementFactoryListType type, GstCaps* caps) {
  FeatureListRef all(gst_element_factory_list_get_elements(type, GST_RANK_MARGINAL));
  GList* fit = gst_element_factory_list_filter(all.get(), caps, GST_PAD_SINK, FALSE);
  return FeatureListRef(g_list_sort(fit, gst_plugin_feature_rank_compare_func));
}

GstElement* CreateFirst(const FeatureListRef& factories, const char* name) {
  GstElement* made = nullptr;
  for (GList* l = factories.get(); l && !made; l = l->next) {
    auto* factory = GST_ELEMENT_FACTORY(l->data);
    // The list may have been made before libavcodec was found missing.
    if (IsEngineDecoder(gst_plugin_feature_get_name(factory)) && !LoadEngineCodecs()) continue;
    made = gst_element_factory_create(factory, name);
  }
  return made;
}

}  // namespace media
