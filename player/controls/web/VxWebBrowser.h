#pragma once
// The map control ("main.web.map"): an embedded browser that shows the
// player's map page and moves it to the vehicle's position at the playback
// time by calling the page's function DrawCurrent(longitude, latitude).
//
// It is a QWidget implementing skin::ISkinControl, so the skin's layout modes
// move, show and hide it like every skinned control. The page covers the
// whole control, so it keeps no background copy of the dialog.
//
// Script calls name a page function and pass its arguments as JSON literals;
// no caller's text is ever spliced into script source. A call waits for the
// page's answer for at most its wait time (default kScriptWaitMs), spinning a
// local event loop that leaves user input queued; a call made while the page
// is still loading is kept (the newest kMaxPendingCalls) and run, in order,
// once the page has loaded, so the first position of a run is not lost.
//
// The browser engine (Qt WebEngine) lives in a module of its own (MapEngine.h),
// loaded from the suite's module folder when a map is first needed, or ahead
// of that by PrepareEngine: a run that shows no map never loads it. Without
// the module the control shows its not-connected text and no map.
//
// The browser draws with Qt Quick's software renderer (chosen by the module
// before its first view, before any Qt Quick drawing; QT_QUICK_BACKEND, when
// set, decides instead). Drawn through the GPU, the browser would be a
// texture of the window it sits in, and Qt would then compose that whole
// window with OpenGL at every repaint of any of its parts, each video frame
// included: without a GPU (a virtual or remote display, software OpenGL)
// that composition costs more than decoding the video. Drawn in software, the
// browser is a plain part of the window, which Qt flushes to the screen
// region by region. The map page (Leaflet: pictures and vector paths) needs
// nothing the GPU would add.
//
// Threads: the user-interface thread only. Ownership: the telemetry given to
// SetData is the main window's and must outlive its use here; the browser
// view is a child of this widget; the profile is shared by every map control
// and belongs to the application object. Needs a QApplication.

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <deque>

#include "player/skin/SkinControl.h"
#include "player/telemetry/TextData.h"

class QLabel;

namespace mapengine {
class MapView;
enum class LoadStatus : int;
}  // namespace mapengine

namespace platform {
class InternetConnection;
}

namespace controls {

enum class ScriptResult : int {
  kRan = 0,        // the function ran without throwing
  kQueued = 1,     // the page is loading: runs once it has loaded
  kFailed = -1,    // no page, no such function, the function threw, or a bad name/argument
  kTimedOut = -2,  // no answer within the wait
};

// What one tick of the map update did.
enum class MapTick : int {
  kNothing = 0,  // offline, map hidden, or loaded and not playing
  kLoaded = 1,   // the page was navigated to (first time) and given the position
  kMoved = 2,    // the loaded page was given the position
};

class VxWebBrowser : public QWidget, public skin::ISkinControl {
  Q_OBJECT
 public:
  static constexpr int kScriptWaitMs = 2000;
  static constexpr int kMaxPendingCalls = 32;

  explicit VxWebBrowser(QWidget* parent = nullptr);
  ~VxWebBrowser() override;

  // The open recording's telemetry (not owned; null: no positions, no speed).
  void SetData(const telemetry::CTextData* data) { data_ = data; }
  const telemetry::CTextData* Data() const { return data_; }

  // Starts loading the URL; returns at once (the page loads in the
  // background). The browser engine is made, and the page loaded, only once
  // the map is needed: the control shown (not hidden, with a size) and its
  // telemetry (when SetData gave one) holding positions. Until then script
  // calls are kept as while a page loads, and the page loads as soon as the
  // map is needed: at once when called or updated, and once the events of
  // the moment are done when shown or resized (a layout passing through a
  // size on its way to none makes nothing). False for an empty or invalid
  // URL (nothing happens).
  bool Navigate(const QUrl& url);
  // A local page path (the application description's map page) as a URL.
  static QUrl PageUrl(const QString& localPath);

  // Calls the page's function `function` (a name such as "DrawCurrent" or
  // "a.b") with `args`, each encoded as a JSON literal. `result`, when given,
  // receives the function's return value on kRan.
  ScriptResult RunScript(const QString& function, const QVariantList& args = {},
                         QVariant* result = nullptr, int waitMs = kScriptWaitMs);
  // The script text RunScript sends for a call, or "" when the name is not a
  // plain (dotted) script identifier.
  static QString ScriptCall(const QString& function, const QVariantList& args);

  // Moves the page to the position at playback time t (ms): DrawCurrent with
  // the longitude and the latitude as strings of six decimals. No position
  // at t: nothing is sent and the map stays. Returns whether a call was sent
  // (ran or queued).
  bool ShowPosition(uint32_t t);
  // The two DrawCurrent arguments for a position: longitude first.
  static QVariantList PositionArguments(const telemetry::DecimalPosition& p);

  // km/h at t; 0.0 for an invalid fix; -1.0 when there is no speed or no telemetry.
  double SpeedAt(uint32_t t) const;

  // Set by the owner once it has navigated to the map page; never cleared by
  // the control itself.
  bool PageLoaded() const { return pageLoaded_; }
  void SetPageLoaded(bool loaded);

  // The text the map shows when it cannot show its tiles (the skin's
  // not-connected message): every page navigated to afterwards gets it as
  // its "offline" query value and shows it while every tile of its view
  // fails; while no page is loaded (the system reports no network) this
  // control shows it itself. Empty: nothing is shown.
  void SetOfflineText(const QString& text);
  const QString& OfflineText() const { return offlineText_; }
  // Whether the control's own copy of that text shows now (tests).
  bool OfflineTextShown() const;
  // The browser has finished loading its document, successfully.
  bool DocumentReady() const { return documentReady_; }

  // One tick of the map update: online and map visible; then, the first
  // time, navigate to `page`, set the loaded flag and show the position;
  // afterwards show the position only while the recording is `running`.
  // Map not visible, online, and the telemetry holding positions: the
  // engine is readied ahead (PrepareEngine), once per control.
  MapTick UpdateMap(const platform::InternetConnection& net, bool mapVisible, bool running,
                    uint32_t t, const QUrl& page);

  // The HTTP user agent of the map's requests: the program's name and
  // version, so a tile server can tell who is asking.
  static QString UserAgent();

  // The browser view's widget, made now if the map was never shown; null
  // when the engine's module cannot be loaded.
  QWidget* View();
  // Whether the browser engine has been made for this control (tests).
  bool HasView() const { return view_ != nullptr; }
  // The URL of the browser's document (empty before its first load or
  // without a view).
  QUrl Url() const;

  // Loads the engine's module on a thread of its own, with no view, no page
  // and no engine set-up (that would start the engine's helper processes):
  // for when a map is likely to be shown soon (a recording with positions
  // open, the machine online), so the first map comes sooner. Once per
  // process; nothing when the module is already loading or loaded. Callable
  // from the user-interface thread.
  static void PrepareEngine();
  // Whether the engine's module has been loaded in this process.
  static bool EngineLoaded();
  // The folder the module is loaded from instead of the suite's module
  // folder (tests and benchmarks run from other folders). Effective only
  // before the first load.
  static void SetEngineFolder(const QString& folder);

  // skin::ISkinControl
  QRect Geometry() const override { return geometry(); }
  QSize ParentClientSize() const override;
  void Move(const QRect& geometry, bool repaint) override;
  void Show() override { show(); }
  void Hide() override { hide(); }
  void Enable(bool enabled) override { setEnabled(enabled); }
  void Repaint() override { update(); }
  bool IsVisible() const override { return !isHidden(); }
  bool IsEnabled() const override { return isEnabled(); }

 signals:
  // The document finished loading (ok false: it failed).
  void DocumentLoaded(bool ok);
  // The user followed a link of the page; the page stays. The owner may
  // open it in the desktop's browser.
  void ExternalLinkRequested(const QUrl& url);

 private:
  void OnLoading(mapengine::LoadStatus status);
  ScriptResult Run(const QString& call, QVariant* result, int waitMs);

  void UpdateOfflineLabel();
  bool EnsureView();
  bool Shown() const;
  bool Needed() const;
  void LoadDeferred();
  void LoadDeferredLater();
  void KeepFocusToClicks();
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

  const telemetry::CTextData* data_ = nullptr;
  QString offlineText_;
  QLabel* offlineLabel_ = nullptr;
  bool pageLoaded_ = false;
  bool loading_ = false;
  bool documentReady_ = false;
  std::deque<QString> pending_;
  QUrl deferred_;               // the page to load once the control is shown
  bool engineMissing_ = false;  // the module could not be loaded
  bool prepareAsked_ = false;   // UpdateMap has readied the engine once
  bool loadAsked_ = false;      // LoadDeferredLater's call is queued
  mapengine::MapView* view_ = nullptr;
};

}  // namespace controls
