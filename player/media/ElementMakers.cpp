#include "player/media/ElementMakers.h"

#include "player/media/EngineDecoders.h"

namespace media {

namespace {

// The alpha decode bins take only VP8/VP9 streams that say they carry an
// alpha channel; a demuxer's caps say nothing of it (the parser adds
// "codec-alpha=false" later), so by rank alone such a bin would be chosen for
// every VP8/VP9 stream and then refuse it, leaving a dark picture.
bool TakesOnlyAlpha(GstElementFactory* factory, GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) == 0) return false;
  gboolean alpha = FALSE;
  if (gst_structure_get_boolean(gst_caps_get_structure(caps, 0), "codec-alpha", &alpha) && alpha)
    return false;
  bool onlyAlpha = false;
  for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next) {
    auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
    if (tmpl->direction != GST_PAD_SINK) continue;
    CapsRef sink(gst_static_pad_template_get_caps(tmpl));
    for (guint i = 0; sink && i < gst_caps_get_size(sink.get()); ++i) {
      gboolean needs = FALSE;
      if (!gst_structure_get_boolean(gst_caps_get_structure(sink.get(), i), "codec-alpha",
                                     &needs) ||
          !needs)
        return false;
      onlyAlpha = true;
    }
  }
  return onlyAlpha;
}

}  // namespace

FeatureListRef FactoriesFor(GstElementFactoryListType type, GstCaps* caps) {
  FeatureListRef all(gst_element_factory_list_get_elements(type, GST_RANK_MARGINAL));
  GList* fit = gst_element_factory_list_filter(all.get(), caps, GST_PAD_SINK, FALSE);
  fit = g_list_sort(fit, gst_plugin_feature_rank_compare_func);
  if (!(type & GST_ELEMENT_FACTORY_TYPE_DECODER)) return FeatureListRef(fit);
  // Alpha-only bins go after every other decoder (kept, in case nothing else
  // takes the stream); the order is otherwise the ranks'.
  GList* usual = nullptr;
  GList* alphaOnly = nullptr;
  for (GList* l = fit; l; l = l->next) {
    auto* f = GST_ELEMENT_FACTORY(l->data);
    if (TakesOnlyAlpha(f, caps))
      alphaOnly = g_list_prepend(alphaOnly, f);
    else
      usual = g_list_prepend(usual, f);
  }
  g_list_free(fit);  // the references move to the two lists
  return FeatureListRef(g_list_concat(g_list_reverse(usual), g_list_reverse(alphaOnly)));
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
