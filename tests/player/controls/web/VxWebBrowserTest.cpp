// The map control on a real browser engine (offscreen): the DrawCurrent call
// a position makes and the page receiving it, script arguments arriving as
// sent whatever they hold, failures reported, the map update conditions, and
// the player's map page moving its mark with no network.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <cstring>
#include <set>
#include <tuple>

#include "platform/NetworkState.h"
#include "player/controls/web/VxWebBrowser.h"
#include "tests/player/controls/web/WebTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace controls {
namespace {

// The comma expression runs both calls while statics are initialised, ahead of main. Both only set
// environment variables, which must be in place before the application object and the engine read
// them.
const bool kEngineAllowed = (webtest::AllowEngineAsRoot(), webtest::CacheInBuildTree(), true);

// A page that keeps what its functions were given.
const char* const kProbePage = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<script>
window.received = [];
function DrawCurrent(lon, lat) { received.push([typeof lon, lon, typeof lat, lat]); }
function Echo(v) { return v; }
function EchoAll() { return Array.prototype.slice.call(arguments); }
function Throws() { throw new Error('no'); }
function Received() { return received; }
function Busy(ms) { var end = Date.now() + ms; while (Date.now() < end) {} return 1; }
var ns = { inner: { Twice: function (v) { return v * 2; } } };
</script></head><body>probe</body></html>)";

// The buffer starts zero-filled and the copy stops one byte short of its size, so the text stays
// terminated. A longer line is cut, not refused.
void AddLine(telemetry::CTextData& data, const std::string& line, uint32_t time) {
  char buffer[telemetry::kTextLineBufferSize] = {};
  std::memcpy(buffer, line.data(), std::min(line.size(), sizeof buffer - 1));
  data.AddLine(buffer, time, false);
}

// 37° 30.5' N, 127° 1.5' E at 1000 ms; a second fix at 2000 ms.
telemetry::CTextData SeoulDrive() {
  // The second fix gives 127 + 1.6 / 60 = 127.026667 degrees, far enough from the first (127.025)
  // that six decimals tell which of the two was sent.
  telemetry::CTextData d;
  AddLine(d, "GPRMC,083000,A,3730.5000,N,12701.5000,E,42.0,90.0,010114", 1000);
  AddLine(d, "GPRMC,083001,A,3730.6000,N,12701.6000,E,43.0,90.0,010114", 2000);
  return d;
}

// Each test gets its own folder and control. SetUp writes the probe page but does not load it, so
// that a test can also check the control before it has a document.
class WebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vxtest::WriteFileBytes(tmp_.file("probe.html"), kProbePage));
    web_.resize(400, 300);
    web_.show();
  }
  bool LoadProbe() {
    return webtest::LoadAndWait(web_, VxWebBrowser::PageUrl(tmp_.file("probe.html")));
  }
  // Reads the page's log back through RunScript. Each entry is [type, longitude, type, latitude],
  // so value(1) of an entry is the longitude. A failed call is reported here and gives an empty
  // list.
  QVariantList Received() {
    QVariant v;
    EXPECT_EQ(web_.RunScript("Received", {}, &v), ScriptResult::kRan);
    return v.toList();
  }
  // Declared before the control, so it is destroyed after it: the page's folder outlives the view
  // showing it.
  vxtest::TempDir tmp_;
  VxWebBrowser web_;
};

TEST(WebBrowserScript, PositionBecomesDrawCurrentWithTwoSixDecimalStringsLongitudeFirst) {
  telemetry::DecimalPosition p;
  // The input is degrees times 100 plus minutes: 12701.5 is 127 + 1.5 / 60 = 127.025, and 3730.5
  // is 37 + 30.5 / 60 = 37.508333.
  p.longitude = telemetry::ToDecimalDegrees(12701.5);
  p.latitude = telemetry::ToDecimalDegrees(3730.5);
  const QVariantList args = VxWebBrowser::PositionArguments(p);
  EXPECT_EQ(args, (QVariantList{QStringLiteral("127.025000"), QStringLiteral("37.508333")}));
  const QString call = VxWebBrowser::ScriptCall("DrawCurrent", args);
  // Looks for the call inside the text, not for equality, so ScriptCall is free to put other
  // script around it.
  EXPECT_TRUE(call.contains(QStringLiteral(R"(DrawCurrent("127.025000","37.508333"))")))
      << call.toStdString();
  // West and south stay negative, small values keep their zeros.
  p.longitude = -0.5;
  p.latitude = -33.858333333;
  EXPECT_EQ(VxWebBrowser::PositionArguments(p),
            (QVariantList{QStringLiteral("-0.500000"), QStringLiteral("-33.858333")}));
}

// The function name goes into the script as code, not as a quoted argument, so it has to be
// checked. An empty result means refused. Accepted are identifiers of letters, digits, _ and $,
// joined by single dots and not starting with a digit. The name "f\n" is there because a pattern
// ending in $ can match just before a final newline.
TEST(WebBrowserScript, OnlyPlainScriptNamesAreCalled) {
  for (const char* bad :
       {"", "alert(1);DrawCurrent", "a b", "1abc", "a..b", "a.", "x[0]", "DrawCurrent//", "f\n"})
    EXPECT_TRUE(VxWebBrowser::ScriptCall(QString::fromUtf8(bad), {}).isEmpty()) << bad;
  for (const char* good : {"DrawCurrent", "_f", "$", "ns.inner.Twice", "a1.b2"})
    EXPECT_FALSE(VxWebBrowser::ScriptCall(QString::fromUtf8(good), {}).isEmpty()) << good;
}

TEST_F(WebBrowserTest, APageReceivesDrawCurrentForThePositionAtTheTime) {
  ASSERT_TRUE(LoadProbe());
  const telemetry::CTextData data = SeoulDrive();
  web_.SetData(&data);
  // The first fix later than 0 ms is the 1000 ms one.
  EXPECT_TRUE(web_.ShowPosition(0));
  // The page notes typeof for both values: they have to arrive as strings, since a number would
  // lose the trailing zeros of "127.025000".
  const QVariantList got = Received();
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].toList(), (QVariantList{"string", "127.025000", "string", "37.508333"}));
  // No fix later than 2000 ms: nothing is sent, the map keeps its position.
  EXPECT_FALSE(web_.ShowPosition(2000));
  // The log is cumulative, so an unchanged size proves that the refused call sent nothing.
  EXPECT_EQ(Received().size(), 1);
  web_.SetData(nullptr);
  EXPECT_FALSE(web_.ShowPosition(0));
  EXPECT_EQ(Received().size(), 1);
}

TEST_F(WebBrowserTest, SpeedComesFromTheTelemetry) {
  EXPECT_EQ(web_.SpeedAt(0), -1.0);
  const telemetry::CTextData data = SeoulDrive();
  web_.SetData(&data);
  EXPECT_DOUBLE_EQ(web_.SpeedAt(500), data.SpeedAt(500));
  // Keeps the comparison above from passing on two "unknown" answers of -1.
  EXPECT_GT(web_.SpeedAt(500), 40.0);
  // Past the last fix the answer is the same -1 as with no data at all.
  EXPECT_EQ(web_.SpeedAt(60000), -1.0);
}

TEST_F(WebBrowserTest, HostileArgumentsArriveIntactAndRunNothing) {
  ASSERT_TRUE(LoadProbe());
  // Each string would end or change a literal under some way of quoting: single or double quotes,
  // a lone backslash, a closing script tag, raw line breaks, or template text with ${}. U+2028 and
  // U+2029 count as line ends in older JavaScript strings. The nul comes first, so that any step
  // through a C string would return nothing at all.
  const QString cases[] = {
      QStringLiteral("'"),
      QStringLiteral("\""),
      QStringLiteral("\\"),
      QStringLiteral("\\'); window.pwned = 1; ('"),
      QStringLiteral("\"); window.pwned = 1; (\""),
      QStringLiteral("</script><script>window.pwned = 1</script>"),
      QStringLiteral("line\nbreak\r\ttab"),
      QString::fromUtf8("sep\u2028and\u2029para"),
      QString::fromUtf8("日本語 🚗 ${window.pwned = 1}"),
      QStringLiteral("`backtick` ${1+1}"),
      QString(QChar(0)) + QStringLiteral("nul"),
  };
  for (const QString& s : cases) {
    QVariant v;
    ASSERT_EQ(web_.RunScript("Echo", {s}, &v), ScriptResult::kRan) << s.toStdString();
    EXPECT_EQ(v.toString(), s) << s.toStdString();
  }
  // Several arguments of mixed kinds keep their order and types.
  QVariant all;
  ASSERT_EQ(web_.RunScript("EchoAll", {QStringLiteral("a'b"), 42, true, 1.5}, &all),
            ScriptResult::kRan);
  EXPECT_EQ(all.toList(), (QVariantList{"a'b", 42, true, 1.5}));
  QVariant pwned;
  // An invalid QVariant must also make a callable argument. Its result is not looked at, and the
  // next call overwrites it.
  ASSERT_EQ(web_.RunScript("Echo", {QVariant()}, &pwned), ScriptResult::kRan);
  // All the strings above went to this same page, so one look at the end covers them all. The name
  // eval passes the name check, and typeof gives "undefined" for a variable that was never set,
  // without throwing.
  ASSERT_EQ(web_.RunScript("eval", {QStringLiteral("typeof window.pwned")}, &pwned),
            ScriptResult::kRan);
  EXPECT_EQ(pwned.toString(), QStringLiteral("undefined"));
}

TEST_F(WebBrowserTest, FailuresAreReportedAndLeaveThePageWorking) {
  // With no navigation under way the call fails at once. It is queued only while a page is
  // loading.
  EXPECT_EQ(web_.RunScript("Echo", {1}), ScriptResult::kFailed);  // no document yet
  ASSERT_TRUE(LoadProbe());
  EXPECT_EQ(web_.RunScript("NoSuchFunction", {1}), ScriptResult::kFailed);
  EXPECT_EQ(web_.RunScript("Throws"), ScriptResult::kFailed);
  EXPECT_EQ(web_.RunScript("Echo); window.x=(1"), ScriptResult::kFailed);
  // A page that does not answer in time.
  EXPECT_EQ(web_.RunScript("Busy", {1500}, nullptr, 100), ScriptResult::kTimedOut);
  QVariant v;
  EXPECT_EQ(web_.RunScript("ns.inner.Twice", {21}, &v), ScriptResult::kRan);
  EXPECT_EQ(v.toInt(), 42);
  // A missing page: the load fails, calls fail quietly.
  EXPECT_FALSE(webtest::LoadAndWait(web_, VxWebBrowser::PageUrl(tmp_.file("missing.html"))));
  // After a failed load the call is neither queued nor answered by the earlier probe page.
  EXPECT_EQ(web_.RunScript("Echo", {1}), ScriptResult::kFailed);
}

TEST_F(WebBrowserTest, CallsMadeWhileLoadingRunOnceThePageHasLoaded) {
  const telemetry::CTextData data = SeoulDrive();
  web_.SetData(&data);
  // Made before Navigate, so that the signal cannot be missed.
  QSignalSpy loaded(&web_, &VxWebBrowser::DocumentLoaded);
  ASSERT_TRUE(web_.Navigate(VxWebBrowser::PageUrl(tmp_.file("probe.html"))));
  EXPECT_EQ(web_.RunScript("DrawCurrent", {"1", "2"}), ScriptResult::kQueued);
  // A queued position counts as shown: the result is true although the page has not received it
  // yet.
  EXPECT_TRUE(web_.ShowPosition(0));
  ASSERT_TRUE(loaded.wait(20000));
  const QVariantList got = Received();
  // The queue keeps its order and runs ahead of the Received call made after the signal: "1" comes
  // first, then the position.
  ASSERT_EQ(got.size(), 2);
  EXPECT_EQ(got[0].toList().value(1), "1");
  EXPECT_EQ(got[1].toList().value(1), "127.025000");
}

TEST_F(WebBrowserTest, MapUpdateFollowsTheConditionsOfEachTick) {
  const telemetry::CTextData data = SeoulDrive();
  web_.SetData(&data);
  const QUrl page = VxWebBrowser::PageUrl(tmp_.file("probe.html"));
  platform::FixedInternetConnection net(false);

  // Offline, or the map not shown: nothing is loaded.
  EXPECT_EQ(web_.UpdateMap(net, true, /*running=*/true, 0, page), MapTick::kNothing);
  net.Set(true);
  EXPECT_EQ(web_.UpdateMap(net, false, /*running=*/true, 0, page), MapTick::kNothing);
  EXPECT_FALSE(web_.PageLoaded());
  ASSERT_NE(web_.View(), nullptr);
  EXPECT_TRUE(web_.Url().isEmpty());

  // The first tick that finds both loads the page (asking the connection
  // twice) and sends the position, even while paused.
  const int before = net.Queries();
  QSignalSpy loaded(&web_, &VxWebBrowser::DocumentLoaded);
  EXPECT_EQ(web_.UpdateMap(net, true, /*running=*/false, 0, page), MapTick::kLoaded);
  EXPECT_EQ(net.Queries() - before, 2);
  EXPECT_TRUE(web_.PageLoaded());
  ASSERT_TRUE(loaded.wait(20000));
  EXPECT_EQ(Received().size(), 1);

  // Loaded: moved only while playing, never navigated again.
  EXPECT_EQ(web_.UpdateMap(net, true, /*running=*/false, 1500, page), MapTick::kNothing);
  EXPECT_EQ(Received().size(), 1);
  EXPECT_EQ(web_.UpdateMap(net, true, /*running=*/true, 1500, page), MapTick::kMoved);
  QVariantList got = Received();
  ASSERT_EQ(got.size(), 2);
  EXPECT_EQ(got[1].toList().value(1), "127.026667");
  EXPECT_EQ(loaded.count(), 1);
  // Going offline stops the moves; the page stays loaded.
  net.Set(false);
  EXPECT_EQ(web_.UpdateMap(net, true, /*running=*/true, 0, page), MapTick::kNothing);
  EXPECT_EQ(Received().size(), 2);
  EXPECT_TRUE(web_.PageLoaded());
}

// The browser engine is made only once the map is needed: a page asked for
// while the control is hidden or has no size, or while its recording has no
// positions, waits with the calls made meanwhile, and loads when the
// control is shown with positions to show.
TEST_F(WebBrowserTest, TheBrowserEngineIsMadeWhenTheMapIsFirstNeeded) {
  QWidget parent;
  parent.resize(800, 600);
  parent.show();
  // Shown, but the recording has no positions (or none is open yet).
  telemetry::CTextData data;
  VxWebBrowser idle(&parent);
  idle.SetData(&data);
  idle.setGeometry(0, 0, 320, 240);
  idle.show();
  ASSERT_TRUE(idle.Navigate(VxWebBrowser::PageUrl(tmp_.file("probe.html"))));
  QCoreApplication::processEvents();
  EXPECT_FALSE(idle.HasView());
  // A recording with positions: its first call makes the engine.
  data = SeoulDrive();
  EXPECT_EQ(idle.RunScript("DrawCurrent", {"1", "2"}), ScriptResult::kQueued);
  EXPECT_TRUE(idle.HasView());

  VxWebBrowser map(&parent);
  map.setGeometry(0, 0, 0, 0);  // the layout's place for a map nobody sees
  map.show();
  EXPECT_FALSE(map.HasView());
  map.SetData(&data);
  QSignalSpy loaded(&map, &VxWebBrowser::DocumentLoaded);
  ASSERT_TRUE(map.Navigate(VxWebBrowser::PageUrl(tmp_.file("probe.html"))));
  EXPECT_EQ(map.RunScript("DrawCurrent", {"1", "2"}), ScriptResult::kQueued);
  QCoreApplication::processEvents();
  EXPECT_FALSE(map.HasView());
  EXPECT_FALSE(loaded.wait(300));

  // A layout passing through a size on its way back to none (as the window
  // places every control at its skin's place on opening a recording, then
  // shrinks the map nobody sees).
  map.setGeometry(10, 10, 300, 200);
  map.setGeometry(0, 0, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(map.HasView());

  map.hide();
  map.setGeometry(10, 10, 300, 200);
  QCoreApplication::processEvents();
  EXPECT_FALSE(map.HasView());  // a size, but hidden
  map.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(map.HasView());
  ASSERT_TRUE(loaded.wait(20000));
  EXPECT_TRUE(loaded.at(0).at(0).toBool());
  QVariant got;
  ASSERT_EQ(map.RunScript("Received", {}, &got), ScriptResult::kRan);
  EXPECT_EQ(got.toList().size(), 1);  // the call made while it waited
}

TEST_F(WebBrowserTest, FollowsTheSkinLikeEveryControl) {
  // Must be declared before the control. A parent widget deletes its children, so the control on
  // the stack has to be destroyed first.
  QWidget parent;
  parent.resize(800, 600);
  VxWebBrowser web(&parent);
  skin::ISkinControl& c = web;
  c.Move(QRect(10, 20, 300, 200), false);
  EXPECT_EQ(c.Geometry(), QRect(10, 20, 300, 200));
  EXPECT_EQ(c.ParentClientSize(), QSize(800, 600));
  c.Hide();
  EXPECT_FALSE(c.IsVisible());
  // The parent is never shown, so QWidget's own isVisible would stay false here. IsVisible has to
  // answer for the control's own show or hide state.
  c.Show();
  EXPECT_TRUE(c.IsVisible());
  c.Enable(false);
  EXPECT_FALSE(c.IsEnabled());
  EXPECT_EQ(web.accessibleName(), QString::fromUtf8("地図"));
}

// The player's own map page, with no network: tiles fail, the mark moves.
class MapPageTest : public WebBrowserTest {
 protected:
  // Asks the page for its own account of the map, read by key in the tests: mark as longitude and
  // latitude, markPixel, size and trail. If the call fails the map is empty.
  QVariantMap State() {
    QVariant v;
    EXPECT_EQ(web_.RunScript("MapState", {}, &v), ScriptResult::kRan);
    return v.toMap();
  }
};

TEST_F(MapPageTest, LoadsAndMovesItsMarkWithNoNetwork) {
  ASSERT_TRUE(webtest::LoadAndWait(web_, webtest::MapPage(webtest::UnreachableTemplate())));
  EXPECT_TRUE(State().value("mark").isNull());
  const QStringList lons = {"127.025000", "127.026000", "127.027500"};
  const QStringList lats = {"37.508333", "37.509000", "37.508000"};
  for (int i = 0; i < lons.size(); ++i) {
    QVariant ok;
    ASSERT_EQ(web_.RunScript("DrawCurrent", {lons[i], lats[i]}, &ok), ScriptResult::kRan);
    // The page's DrawCurrent returns whether it took the position, unlike the probe page's, which
    // returns nothing.
    EXPECT_TRUE(ok.toBool());
    const QVariantMap s = State();
    const QVariantList mark = s.value("mark").toList();
    ASSERT_EQ(mark.size(), 2);
    EXPECT_NEAR(mark[0].toDouble(), lons[i].toDouble(), 1e-9);
    EXPECT_NEAR(mark[1].toDouble(), lats[i].toDouble(), 1e-9);
    // Centred: the mark sits in the middle of the view.
    const QVariantList px = s.value("markPixel").toList();
    const QVariantList size = s.value("size").toList();
    // If the page fills the 400 x 300 control, this is within a pixel of (200, 150).
    EXPECT_NEAR(px.value(0).toDouble(), size.value(0).toDouble() / 2, 1.0);
    EXPECT_NEAR(px.value(1).toDouble(), size.value(1).toDouble() / 2, 1.0);
    EXPECT_EQ(s.value("trail").toList().size(), i + 1);
  }
  // The same position again adds nothing to the trail; nonsense is refused.
  QVariant ok;
  ASSERT_EQ(web_.RunScript("DrawCurrent", {lons[2], lats[2]}, &ok), ScriptResult::kRan);
  EXPECT_EQ(State().value("trail").toList().size(), 3);
  // Each pair is wrong in one value: no number, an empty string, a longitude above 180, a latitude
  // below -90. The empty one matters because JavaScript's Number("") is 0, which would pass as a
  // latitude on the equator.
  for (const QVariantList& bad : {QVariantList{"abc", "37.5"}, QVariantList{"127.0", ""},
                                  QVariantList{"181", "37.5"}, QVariantList{"127", "-91"}}) {
    // A refusal is an ordinary return value, so the script still counts as run.
    ASSERT_EQ(web_.RunScript("DrawCurrent", bad, &ok), ScriptResult::kRan);
    EXPECT_FALSE(ok.toBool());
  }
  const QVariantMap s = State();
  // The mark stays at the last position accepted, not at 0 or at a half-applied pair.
  EXPECT_NEAR(s.value("mark").toList().value(0).toDouble(), 127.0275, 1e-9);
  EXPECT_EQ(s.value("trail").toList().size(), 3);
}

TEST_F(MapPageTest, FollowingALinkKeepsTheMapAndTellsTheOwner) {
  const QUrl page = webtest::MapPage(webtest::UnreachableTemplate());
  ASSERT_TRUE(webtest::LoadAndWait(web_, page));
  ASSERT_EQ(web_.RunScript("DrawCurrent", {"127.025000", "37.508333"}), ScriptResult::kRan);
  QSignalSpy links(&web_, &VxWebBrowser::ExternalLinkRequested);
  ASSERT_EQ(
      web_.RunScript("eval", {QStringLiteral("document.querySelector('.leaflet-control-attribution "
                                             "a[href*=\"openstreetmap\"]').click(); true")}),
      ScriptResult::kRan);
  // The request may have come while the call was waiting for its answer.
  ASSERT_TRUE(links.count() > 0 || links.wait(5000));
  EXPECT_EQ(links.takeFirst().value(0).toUrl(),
            QUrl(QStringLiteral("https://www.openstreetmap.org/copyright")));
  vxtest::WaitFor([] { return false; }, 300);
  EXPECT_EQ(web_.Url().path(), page.path());
  EXPECT_TRUE(web_.DocumentReady());
  EXPECT_EQ(State().value("trail").toList().size(), 1);
}

TEST_F(MapPageTest, ShowPositionMovesThePlayersMapPage) {
  ASSERT_TRUE(webtest::LoadAndWait(web_, webtest::MapPage(webtest::UnreachableTemplate())));
  const telemetry::CTextData data = SeoulDrive();
  web_.SetData(&data);
  ASSERT_TRUE(web_.ShowPosition(0));
  const QVariantList mark = State().value("mark").toList();
  EXPECT_NEAR(mark.value(0).toDouble(), 127.025, 1e-9);
  // The expected value is the six-decimal text the page was sent, not the exact 37.5083333...,
  // which differs by more than the tolerance.
  EXPECT_NEAR(mark.value(1).toDouble(), 37.508333, 1e-9);
}

TEST_F(MapPageTest, TileRequestsNameTheProgramAndStayWithTheView) {
  webtest::TileServer tiles;
  ASSERT_TRUE(tiles.Listening());
  ASSERT_TRUE(webtest::LoadAndWait(web_, webtest::MapPage(tiles.Template())));
  // Nothing is fetched before there is a position to show.
  vxtest::WaitFor([] { return false; }, 500);
  // No mark means no centre, so a request here would be for a place nobody asked to see.
  EXPECT_TRUE(tiles.Requests().empty());

  ASSERT_EQ(web_.RunScript("DrawCurrent", {"127.025000", "37.508333"}), ScriptResult::kRan);
  ASSERT_TRUE(webtest::WaitForTilesSettled(web_, &tiles));
  // Kept as the reference: the short move below must leave the total at this number.
  const size_t first = tiles.Requests().size();
  // A 400 x 300 view over 256-pixel tiles covers 2 x 2 to 3 x 3 of them.
  EXPECT_GE(first, 4u);
  EXPECT_LE(first, 9u);
  for (const webtest::TileRequest& r : tiles.Requests()) {
    EXPECT_EQ(r.userAgent, VxWebBrowser::UserAgent().toUtf8());
    EXPECT_EQ(r.z, 16) << r.path.toStdString();
  }
  EXPECT_TRUE(VxWebBrowser::UserAgent().startsWith(QStringLiteral("Torvane/")) ||
              VxWebBrowser::UserAgent().startsWith(QCoreApplication::applicationName() + "/"));

  // A few metres on: the tiles in view are already there, none is asked again.
  ASSERT_EQ(web_.RunScript("DrawCurrent", {"127.025050", "37.508350"}), ScriptResult::kRan);
  ASSERT_TRUE(webtest::WaitForTilesSettled(web_, &tiles));
  EXPECT_EQ(tiles.Requests().size(), first);
  // The total alone would miss a tile fetched twice in the first round. The server answers
  // "no-store", so the HTTP cache does not hide a repeat.
  std::set<std::tuple<int, int, int>> seen;
  for (const webtest::TileRequest& r : tiles.Requests())
    EXPECT_TRUE(seen.insert({r.z, r.x, r.y}).second) << "asked twice: " << r.path.toStdString();
}

// The not-connected text: shown over the map when every tile of the view
// failed, whatever the system said about the network; not shown when tiles
// come; shown by the control itself while no page is loaded.
TEST_F(MapPageTest, TheNotConnectedTextShowsWhenTheTilesFail) {
  const QString text =
      QStringLiteral("インターネットに接続されていません\n地図を表示するには & <b>接続</b>");
  web_.SetOfflineText(text);
  EXPECT_TRUE(web_.OfflineTextShown());  // no page yet
  ASSERT_TRUE(webtest::LoadAndWait(web_, webtest::MapPage(webtest::UnreachableTemplate())));
  web_.SetPageLoaded(true);
  EXPECT_FALSE(web_.OfflineTextShown());
  // Before a position there are no tiles and nothing to say.
  EXPECT_FALSE(State().value("offlineShown").toBool());
  ASSERT_EQ(web_.RunScript("DrawCurrent", {"127.025000", "37.508333"}), ScriptResult::kRan);
  ASSERT_TRUE(vxtest::WaitFor([&] { return State().value("offlineShown").toBool(); }, 10000))
      << QJsonDocument::fromVariant(State()).toJson().toStdString();
  // The text arrives as text: the markup is not markup.
  EXPECT_EQ(State().value("offlineText").toString(), text);
  EXPECT_EQ(State().value("tilesCame").toInt(), 0);

  webtest::TileServer tiles;
  ASSERT_TRUE(tiles.Listening());
  ASSERT_TRUE(webtest::LoadAndWait(web_, webtest::MapPage(tiles.Template())));
  ASSERT_EQ(web_.RunScript("DrawCurrent", {"127.025000", "37.508333"}), ScriptResult::kRan);
  ASSERT_TRUE(webtest::WaitForTilesSettled(web_, &tiles));
  EXPECT_GT(State().value("tilesCame").toInt(), 0);
  EXPECT_FALSE(State().value("offlineShown").toBool());
}

TEST(MapPageCache, TilesAreKeptAsLongAsTheServerAllows) {
  for (const bool cacheable : {true, false}) {
    SCOPED_TRACE(cacheable ? "cacheable" : "no-store");
    // One server lives through both visits, so its requests add up. The system picks its port,
    // which is part of each tile's address, so what the other case left in the cache does not
    // normally match.
    webtest::TileServer tiles(cacheable);
    size_t firstVisit = 0;
    for (int visit = 0; visit < 2; ++visit) {
      // A fresh control each time, as after a restart of the map.
      VxWebBrowser web;
      web.resize(400, 300);
      web.show();
      ASSERT_TRUE(webtest::LoadAndWait(web, webtest::MapPage(tiles.Template())));
      ASSERT_EQ(web.RunScript("DrawCurrent", {"139.767000", "35.681000"}), ScriptResult::kRan);
      ASSERT_TRUE(webtest::WaitForTilesSettled(web, &tiles));
      if (visit == 0) firstVisit = tiles.Requests().size();
    }
    // Without this, a map that fetched nothing would pass both comparisons below as 0 = 0. With 6
    // tiles on the first visit, the total must be 6 when cacheable and 12 when not.
    ASSERT_GE(firstVisit, 4u);
    if (cacheable)
      EXPECT_EQ(tiles.Requests().size(), firstVisit) << "cached tiles were asked again";
    else
      EXPECT_EQ(tiles.Requests().size(), 2 * firstVisit) << "tiles the server forbade were kept";
  }
}

}  // namespace
}  // namespace controls
