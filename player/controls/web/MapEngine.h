#pragma once
// The map's browser engine, in a module of its own (Torvane_map.so, in the
// suite's module folder): the player links none of Qt WebEngine and Qt Quick,
// so a run that never shows a map never loads them (their relocated pages,
// the graphics stack the engine starts with, its heaps). The map control
// (VxWebBrowser) loads the module when the map is first needed, or ahead of
// that, on a thread of its own, when a map is likely (loading the module does
// nothing but load and relocate the libraries).
//
// The entry returns the module's engine, one per process, which makes browser
// views. Every call but the entry's, and every hook a view calls, runs on the
// user-interface thread; the module needs a QApplication. Both sides are built together
// from this tree with the same compiler and Qt, so the interface is plain C++.
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

namespace mapengine {

// The module's file name in the module folder, and its entry's name.
inline constexpr const char* kModuleFile = "Torvane_map.so";
inline constexpr const char* kEntry = "TorvaneMapEngine";

// What a view's document is doing.
enum class LoadStatus : int {
  kStarted = 0,    // a document is coming
  kStopped = 1,    // a navigation was stopped; the document there stays
  kSucceeded = 2,  // the document loaded
  kFailed = 3,     // it failed to load
};

struct ViewHooks {
  // Every change of the view's loading status.
  std::function<void(LoadStatus)> loading;
  // The user followed a link of the page's main frame: the page stays where
  // it is (the navigation is refused) and the hook gets the link, after the
  // refusal has returned.
  std::function<void(const QUrl&)> linkFollowed;
};

// One browser view showing one page. Owned by whoever made it; deleting it
// deletes its widget (a child of the parent it was made with).
class MapView {
 public:
  virtual ~MapView() = default;
  // The widget that draws the page: its focus policy and geometry are the
  // owner's to set; the engine may add and remake children inside it.
  virtual QWidget* Widget() = 0;
  virtual void Load(const QUrl& url) = 0;
  // The document's URL (empty before the first load).
  virtual QUrl Url() const = 0;
  // Runs `script` in the page. `answer`, when given, receives the script's
  // value later on this thread (never when the view is gone first).
  virtual void RunScript(const QString& script, std::function<void(const QVariant&)> answer) = 0;
};

class MapEngine {
 public:
  // Makes a view child of `parent` on the map profile every view shares:
  // tiles cached on disk under <XDG cache>/<program>/map, no cookies kept,
  // `userAgent` on every request. Remote requests are allowed to the local
  // map page (its tiles come from the tile server); a link asking for a new
  // window opens nothing; the page draws with Qt Quick's software renderer
  // unless QT_QUICK_BACKEND names one (see VxWebBrowser).
  virtual MapView* MakeView(QWidget* parent, ViewHooks hooks, const QString& userAgent) = 0;

 protected:
  ~MapEngine() = default;  // the module's, for the whole run
};

}  // namespace mapengine

// The module's entry: its engine (made on the first call).
extern "C" mapengine::MapEngine* TorvaneMapEngine();
