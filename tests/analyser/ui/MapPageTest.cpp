// The analyser's real map page in the real browser engine: an address the
// online look-up returns is shown as text, never run as markup.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <memory>
#include <string>

#include "analyser/ui/Explorer.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Text(const analysis::ScriptValue& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s ? *s : std::string("<not a string>");
}

}  // namespace

TEST(MapPage, LookedUpAddressesAreInsertedAsText) {
  for (const char* page : {"GoogleMap.html", "GoogleMapWide.html"}) {
    SCOPED_TRACE(page);
    auto host = std::make_unique<analysisui::CExplorer>(
        nullptr, 1, vxtest::BinDir() + QStringLiteral("/web/") + QLatin1String(page));
    host->resize(400, 300);
    host->show();
    ASSERT_TRUE(host->WaitLoaded());
    // The look-up service (no network here) answers with markup that would
    // run script and add an element if it were parsed as HTML. The page's
    // own look-up path (queue, fetch, cache, popup) handles the answer.
    host->RunOwnScript(QStringLiteral(
        "window.vxAnswer = '<img src=x onerror=\"window.vxRan=1\"><b id=\"vxInjected\">Seoul</b>';"
        "window.fetch = function () {"
        "  return Promise.resolve({ok: true, json: function () {"
        "    return Promise.resolve({display_name: window.vxAnswer}); }}); };"
        "window.vxGeocoding = true;"
        "window.vxProbe = function (what) {"
        "  if (what === 'open') {"
        "    var icon = document.querySelector('.leaflet-marker-icon');"
        "    if (!icon) return 'no marker';"
        "    icon.click(); return 'clicked'; }"
        "  if (what === 'popup') {"
        "    var c = document.querySelector('.leaflet-popup-content');"
        "    return c ? c.textContent : 'no popup'; }"
        "  if (what === 'injected')"
        "    return String(document.getElementById('vxInjected') !== null ||"
        "                  document.querySelector('.leaflet-popup-content img') !== null ||"
        "                  window.vxRan === 1);"
        "  return '?'; };"));
    EXPECT_EQ(Text(host->Invoke("updateMap", {"37.5850", "127.0250"})), "<not a string>");
    // The first call queues the look-up and answers empty; the answer comes later.
    EXPECT_EQ(Text(host->Invoke("getAddress", {"37.5850", "127.0250"})), "");
    const std::string markup =
        "<img src=x onerror=\"window.vxRan=1\"><b id=\"vxInjected\">Seoul</b>";
    ASSERT_TRUE(vxtest::WaitFor(
        [&] {
          return Text(host->Invoke("getAddress", {"37.5850", "127.0250"})) == markup;
        },
        10000));
    EXPECT_EQ(Text(host->Invoke("vxProbe", {"open"})), "clicked");
    ASSERT_TRUE(vxtest::WaitFor(
        [&] { return Text(host->Invoke("vxProbe", {"popup"})) != "no popup"; }, 5000));
    EXPECT_EQ(Text(host->Invoke("vxProbe", {"popup"})), markup) << "the text itself, unparsed";
    EXPECT_EQ(Text(host->Invoke("vxProbe", {"injected"})), "false");
  }
}
