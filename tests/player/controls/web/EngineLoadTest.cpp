// When the map's browser engine comes into the process (a program of its own,
// so nothing before it has loaded the engine): never for a map that is not
// needed (hidden, offline, or a recording without positions), readied ahead
// once a recording with positions plays online, and made for a map shown.
// What is loaded is read from the process's own memory map, as the system
// sees it, besides the control's own account.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <cstring>

#include "platform/NetworkState.h"
#include "player/controls/web/VxWebBrowser.h"
#include "tests/player/controls/web/WebTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace controls {
namespace {

const bool kEngineAllowed = (webtest::AllowEngineAsRoot(), webtest::CacheInBuildTree(), true);

// Whether a library whose file name holds `name` is mapped into this process.
bool Mapped(const char* name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains(name);
}

void AddLine(telemetry::CTextData& data, const std::string& line, uint32_t time) {
  char buffer[telemetry::kTextLineBufferSize] = {};
  std::memcpy(buffer, line.data(), std::min(line.size(), sizeof buffer - 1));
  data.AddLine(buffer, time, false);
}

TEST(MapEngineLoad, LoadedOnlyOnceAMapIsLikelyOrShown) {
  ASSERT_TRUE(QFile::exists(vxtest::BinDir() + QStringLiteral("/Torvane_map.so")));
  // The program itself links none of it.
  ASSERT_FALSE(Mapped("libQt6WebEngineCore")) << "the engine is linked into the program";
  ASSERT_FALSE(Mapped("libQt6Quick"));

  vxtest::TempDir tmp;
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("page.html"), "<!DOCTYPE html><body>map</body>"));
  const QUrl page = VxWebBrowser::PageUrl(tmp.file("page.html"));
  QWidget window;
  window.resize(800, 600);
  window.show();
  telemetry::CTextData data;  // a recording without positions (a speed line only)
  AddLine(data, "V,42", 1000);
  VxWebBrowser map(&window);
  map.SetData(&data);
  map.setGeometry(0, 0, 400, 300);
  map.show();
  platform::FixedInternetConnection net(true);

  // Ticks while the recording plays: map hidden, then shown offline, then
  // shown online with nothing to put on it.
  struct Tick {
    bool online, visible;
  };
  for (const Tick& t : {Tick{true, false}, Tick{false, true}, Tick{true, true}}) {
    net.Set(t.online);
    map.UpdateMap(net, t.visible, true, 1000, page);
    vxtest::WaitFor([] { return false; }, 100);
  }
  EXPECT_FALSE(map.HasView());
  EXPECT_FALSE(VxWebBrowser::EngineLoaded());
  EXPECT_FALSE(Mapped("libQt6WebEngineCore"));
  EXPECT_FALSE(Mapped("Torvane_map.so"));

  // A recording with positions plays online, its map not shown: the engine
  // is readied in the background, with no view and no page.
  telemetry::CTextData drive;
  AddLine(drive, "GPRMC,083000,A,3730.5000,N,12701.5000,E,42.0,90.0,010114", 1000);
  VxWebBrowser other(&window);
  other.SetData(&drive);
  other.setGeometry(0, 0, 0, 0);
  other.show();
  EXPECT_EQ(other.UpdateMap(net, false, true, 1000, page), MapTick::kNothing);
  EXPECT_TRUE(vxtest::WaitFor([] { return VxWebBrowser::EngineLoaded(); }, 20000));
  EXPECT_TRUE(Mapped("libQt6WebEngineCore"));
  EXPECT_FALSE(other.HasView());

  // Shown: the map is made on the readied engine and its page loads.
  QSignalSpy loaded(&other, &VxWebBrowser::DocumentLoaded);
  other.setGeometry(0, 0, 400, 300);
  EXPECT_EQ(other.UpdateMap(net, true, true, 1000, page), MapTick::kLoaded);
  EXPECT_TRUE(other.HasView());
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(20000));
  EXPECT_TRUE(loaded.at(0).at(0).toBool());
  EXPECT_EQ(other.Url().fileName(), QStringLiteral("page.html"));
}

}  // namespace
}  // namespace controls
