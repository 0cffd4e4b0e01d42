// The map's browser engine module: Qt WebEngine behind the MapEngine
// interface, loaded by the map control only when a map is wanted.
#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "player/controls/web/MapEngine.h"

namespace mapengine {
namespace {

// The software renderer for Qt Quick, which draws the browser: drawn through
// the GPU, the browser would be a texture of the window it sits in, and Qt
// would compose that whole window with OpenGL at every repaint of any of its
// parts, each video frame included. Chosen before the first view, that is
// before any Qt Quick drawing of the program (the player has none of its
// own); QT_QUICK_BACKEND, when set, decides instead.
void ChooseSoftwareDrawing() {
  static bool chosen = false;
  if (chosen) return;
  chosen = true;
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// One profile for every map view of the program, owned by the application
// object so it outlives every page. Tiles go to a disk cache in the
// program's cache folder and are reused across runs as the tile server's
// cache headers allow; no cookies are kept. Its requests name the program.
QWebEngineProfile* MapProfile(const QString& userAgent) {
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    profile = new QWebEngineProfile(QStringLiteral("map"), QCoreApplication::instance());
    const QString cache =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map");
    profile->setCachePath(cache);
    profile->setPersistentStoragePath(cache + QStringLiteral("/storage"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  }
  profile->setHttpUserAgent(userAgent);
  return profile;
}

// The map stays on its page: a link the user follows (the map's attribution,
// say) is handed to the owner instead of replacing the map, which would then
// be gone for the rest of the run.
class MapPage : public QWebEnginePage {
 public:
  MapPage(QWebEngineProfile* profile, QObject* parent,
          std::shared_ptr<std::function<void(const QUrl&)>> linkFollowed)
      : QWebEnginePage(profile, parent), linkFollowed_(std::move(linkFollowed)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (isMainFrame && type == NavigationTypeLinkClicked) {
      // After the refusal: the owner may open a window of its own.
      std::weak_ptr<std::function<void(const QUrl&)>> hook = linkFollowed_;
      QMetaObject::invokeMethod(
          this,
          [hook, url] {
            if (auto h = hook.lock(); h && *h) (*h)(url);
          },
          Qt::QueuedConnection);
      return false;
    }
    return true;
  }
  // Links that ask for a new window open nothing.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  std::shared_ptr<std::function<void(const QUrl&)>> linkFollowed_;
};

LoadStatus StatusOf(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      return LoadStatus::kStarted;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      return LoadStatus::kStopped;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      return LoadStatus::kSucceeded;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      break;
  }
  return LoadStatus::kFailed;
}

class View final : public MapView {
 public:
  View(QWidget* parent, ViewHooks hooks, const QString& userAgent)
      : linkFollowed_(
            std::make_shared<std::function<void(const QUrl&)>>(std::move(hooks.linkFollowed))),
        view_(new QWebEngineView(parent)) {
    view_->setPage(new MapPage(MapProfile(userAgent), view_, linkFollowed_));
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    // The map page is a local file whose tiles come from the tile server;
    // the engine blocks a local page's remote requests unless allowed. Only
    // the player's own pages are loaded here.
    view_->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                            true);
    QObject::connect(view_->page(), &QWebEnginePage::loadingChanged, view_,
                     [loading = std::move(hooks.loading)](const QWebEngineLoadingInfo& info) {
                       if (loading) loading(StatusOf(info));
                     });
  }
  ~View() override {
    // The hook may be queued; it finds nothing once the view is gone.
    *linkFollowed_ = nullptr;
    delete view_.data();
  }
  QWidget* Widget() override { return view_; }
  void Load(const QUrl& url) override { view_->load(url); }
  QUrl Url() const override { return view_->url(); }
  void RunScript(const QString& script, std::function<void(const QVariant&)> answer) override {
    if (!answer) {
      view_->page()->runJavaScript(script);
      return;
    }
    // The engine drops the callback with its page, so a view deleted first
    // never answers.
    view_->page()->runJavaScript(script,
                                 [answer = std::move(answer)](const QVariant& v) { answer(v); });
  }

 private:
  std::shared_ptr<std::function<void(const QUrl&)>> linkFollowed_;
  QPointer<QWebEngineView> view_;
};

class Engine final : public MapEngine {
 public:
  MapView* MakeView(QWidget* parent, ViewHooks hooks, const QString& userAgent) override {
    ChooseSoftwareDrawing();
    return new View(parent, std::move(hooks), userAgent);
  }
};

}  // namespace
}  // namespace mapengine

extern "C" Q_DECL_EXPORT mapengine::MapEngine* TorvaneMapEngine() {
  static mapengine::Engine engine;
  return &engine;
}
