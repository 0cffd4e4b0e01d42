#include "player/controls/web/VxWebBrowser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "platform/NetworkState.h"

#ifndef VX_VERSION
#define VX_VERSION "0"
#endif

namespace controls {

namespace {

// The map stays on its page: a link the user follows (the map's attribution,
// say) is handed to the owner instead of replacing the map, which would then
// be gone for the rest of the run.
class MapPage : public QWebEnginePage {
 public:
  MapPage(QWebEngineProfile* profile, VxWebBrowser* owner)
      : QWebEnginePage(profile, owner), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (isMainFrame && type == NavigationTypeLinkClicked) {
      QMetaObject::invokeMethod(
          owner_,
          [o = owner_, url] {
            if (o) emit o->ExternalLinkRequested(url);
          },
          Qt::QueuedConnection);
      return false;
    }
    return true;
  }
  // Links that ask for a new window open nothing.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  QPointer<VxWebBrowser> owner_;
};

}  // namespace

VxWebBrowser::VxWebBrowser(QWidget* parent) : QWidget(parent) {
  ChooseSoftwareDrawing();
  setAccessibleName(QCoreApplication::translate("Torvane", "地図"));
  // The browser engine is made when the map is first shown (EnsureView):
  // it holds more memory than both video streams' decoding, and many
  // recordings are watched without the map ever being shown.
  KeepFocusToClicks();
}

void VxWebBrowser::EnsureView() {
  if (view_) return;
  profile_ = MapProfile();
  view_ = new QWebEngineView(this);
  view_->setPage(new MapPage(profile_, this));
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  // The map page is a local file whose tiles come from the tile server; the
  // engine blocks a local page's remote requests unless allowed. Only the
  // player's own pages are loaded here.
  view_->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                          true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(view_->page(), &QWebEnginePage::loadingChanged, this, &VxWebBrowser::OnLoading);
  view_->installEventFilter(this);
  view_->show();
  if (offlineLabel_) offlineLabel_->raise();
  KeepFocusToClicks();
}

QWebEngineView* VxWebBrowser::View() {
  EnsureView();
  return view_;
}

bool VxWebBrowser::Shown() const { return isVisible() && width() > 0 && height() > 0; }

bool VxWebBrowser::Needed() const {
  // A recording without positions never puts anything on the map.
  return Shown() && (!data_ || data_->GpsCount() > 0);
}

void VxWebBrowser::LoadDeferred() {
  if (deferred_.isEmpty() || !Needed()) return;
  EnsureView();
  const QUrl url = deferred_;
  deferred_ = QUrl();
  view_->load(url);
}

void VxWebBrowser::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  LoadDeferred();
}

VxWebBrowser::~VxWebBrowser() {
  delete view_;  // null when the map was never shown
  view_ = nullptr;
}

void VxWebBrowser::ChooseSoftwareDrawing() {
  static bool chosen = false;
  if (chosen) return;
  chosen = true;
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

QWebEngineProfile* VxWebBrowser::MapProfile() {
  // One profile for every map control of the program, owned by the
  // application object so it outlives every page. Tiles go to a disk cache
  // in the program's cache folder and are reused across runs as the tile
  // server's cache headers allow; no cookies are kept. Its requests name
  // the program.
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    profile = new QWebEngineProfile(QStringLiteral("map"), QCoreApplication::instance());
    const QString cache =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map");
    profile->setCachePath(cache);
    profile->setPersistentStoragePath(cache + QStringLiteral("/storage"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setHttpUserAgent(UserAgent());
  }
  return profile;
}

QString VxWebBrowser::UserAgent() {
  QString name = QCoreApplication::applicationName();
  QString version = QCoreApplication::applicationVersion();
  if (name.isEmpty() || name.contains(u' ')) name = QStringLiteral("Torvane");
  if (version.isEmpty()) version = QStringLiteral(VX_VERSION);
  return QStringLiteral("%1/%2 (dashcam recording player; map page; QtWebEngine/%3)")
      .arg(name, version, QString::fromLatin1(qVersion()));
}

QSize VxWebBrowser::ParentClientSize() const {
  return parentWidget() ? parentWidget()->contentsRect().size() : QSize();
}

void VxWebBrowser::Move(const QRect& geometry, bool repaint) {
  setGeometry(geometry);
  if (repaint) update();
}

QUrl VxWebBrowser::PageUrl(const QString& localPath) {
  if (localPath.isEmpty()) return QUrl();
  return QUrl::fromLocalFile(QFileInfo(localPath).absoluteFilePath());
}

void VxWebBrowser::KeepFocusToClicks() {
  // The page (and the engine's widget that draws it, which the engine makes
  // and remakes itself) takes the keyboard's focus only when clicked: Tab
  // never walks into a map the window may have shrunk to nothing, nor gets
  // caught in it.
  setFocusPolicy(Qt::ClickFocus);
  if (!view_) return;  // not made yet: EnsureView comes back here
  view_->setFocusPolicy(Qt::ClickFocus);
  for (QWidget* w : view_->findChildren<QWidget*>())
    if (w->focusPolicy() & Qt::TabFocus) w->setFocusPolicy(Qt::ClickFocus);
}

bool VxWebBrowser::eventFilter(QObject* watched, QEvent* e) {
  if (watched == view_ && (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished ||
                           e->type() == QEvent::Show))
    KeepFocusToClicks();
  return QWidget::eventFilter(watched, e);
}

void VxWebBrowser::SetPageLoaded(bool loaded) {
  pageLoaded_ = loaded;
  UpdateOfflineLabel();
}

void VxWebBrowser::SetOfflineText(const QString& text) {
  offlineText_ = text;
  if (!offlineLabel_) {
    offlineLabel_ = new QLabel(this);
    offlineLabel_->setObjectName(QStringLiteral("vxMapOffline"));
    offlineLabel_->setAlignment(Qt::AlignCenter);
    offlineLabel_->setWordWrap(true);
    offlineLabel_->setTextFormat(Qt::PlainText);
    offlineLabel_->setStyleSheet(QStringLiteral(
        "QLabel#vxMapOffline { background: #0d1014; color: #d5dbe3; padding: 12px; }"));
  }
  offlineLabel_->setText(text);
  offlineLabel_->setAccessibleName(text);
  UpdateOfflineLabel();
}

bool VxWebBrowser::OfflineTextShown() const {
  return offlineLabel_ && offlineLabel_->isVisible() && !offlineText_.isEmpty();
}

void VxWebBrowser::UpdateOfflineLabel() {
  if (!offlineLabel_) return;
  offlineLabel_->setGeometry(rect());
  offlineLabel_->setVisible(!pageLoaded_ && !offlineText_.isEmpty());
  offlineLabel_->raise();
}

void VxWebBrowser::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (offlineLabel_) offlineLabel_->setGeometry(rect());
  LoadDeferred();
}

bool VxWebBrowser::Navigate(const QUrl& given) {
  if (given.isEmpty() || !given.isValid()) return false;
  QUrl url = given;
  if (!offlineText_.isEmpty() && url.isLocalFile()) {
    // The page shows the text itself when its tiles fail.
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("offline"));
    query.addQueryItem(QStringLiteral("offline"),
                       QString::fromLatin1(QUrl::toPercentEncoding(offlineText_)));
    url.setQuery(query);
  }
  // Calls queued for the previous document do not belong to the new one.
  pending_.clear();
  documentReady_ = false;
  loading_ = true;  // calls wait for the document, as while it loads
  // Not shown yet (no place on screen, or hidden): the page loads once the
  // map is shown.
  deferred_ = url;
  LoadDeferred();
  return true;
}

void VxWebBrowser::OnLoading(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      // Calls wait for the document that is coming.
      loading_ = true;
      return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      // A navigation that was stopped (a link the map keeps to itself):
      // the document that was there stays, as ready as it was.
      loading_ = false;
      break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      loading_ = false;
      documentReady_ = true;
      KeepFocusToClicks();
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      loading_ = false;
      documentReady_ = false;
      break;
  }
  std::deque<QString> calls;
  calls.swap(pending_);
  if (documentReady_) {
    // The page's answers are not needed: the calls only move the map.
    for (const QString& call : calls) view_->page()->runJavaScript(call);
  }
  if (info.status() != QWebEngineLoadingInfo::LoadStoppedStatus)
    emit DocumentLoaded(documentReady_);
}

QString VxWebBrowser::ScriptCall(const QString& function, const QVariantList& args) {
  // Anchored at both ends of the whole text ("$" alone would let a final
  // line break through).
  static const QRegularExpression kName(QRegularExpression::anchoredPattern(
      QStringLiteral("[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*")));
  if (!kName.match(function).hasMatch()) return QString();
  QString list = QString::fromUtf8(
      QJsonDocument(QJsonArray::fromVariantList(args)).toJson(QJsonDocument::Compact));
  // "</" and the two line separators can only stand inside string literals
  // here; escaping them keeps the text safe wherever a script is embedded.
  list.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
  list.replace(QChar(0x2028), QStringLiteral("\\u2028"));
  list.replace(QChar(0x2029), QStringLiteral("\\u2029"));
  const QString argText = list.mid(1, list.size() - 2);  // without the brackets
  // The wrapper tells a function that ran from one that is missing or threw.
  return QStringLiteral(
             "(function(){try{return {ok:true,value:%1(%2)};}"
             "catch(e){return {ok:false,error:String(e)};}})()")
      .arg(function, argText);
}

ScriptResult VxWebBrowser::RunScript(const QString& function, const QVariantList& args,
                                     QVariant* result, int waitMs) {
  const QString call = ScriptCall(function, args);
  if (call.isEmpty()) return ScriptResult::kFailed;
  if (loading_) {
    pending_.push_back(call);
    while (pending_.size() > size_t(kMaxPendingCalls)) pending_.pop_front();
    LoadDeferred();  // the positions may have come since the page was asked for
    return ScriptResult::kQueued;
  }
  if (!documentReady_) return ScriptResult::kFailed;
  return Run(call, result, waitMs);
}

ScriptResult VxWebBrowser::Run(const QString& call, QVariant* result, int waitMs) {
  // The answer may come after the wait ended or after this control is gone:
  // it then lands in the shared state and is dropped.
  struct Answer {
    bool done = false;
    QVariant value;
    QEventLoop loop;
  };
  auto answer = std::make_shared<Answer>();
  std::weak_ptr<Answer> weak = answer;
  view_->page()->runJavaScript(call, [weak](const QVariant& v) {
    if (auto a = weak.lock()) {
      a->done = true;
      a->value = v;
      a->loop.quit();
    }
  });
  if (!answer->done) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &answer->loop, &QEventLoop::quit);
    timer.start(std::max(0, waitMs));
    answer->loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!answer->done) return ScriptResult::kTimedOut;
  const QVariantMap m = answer->value.toMap();
  if (!m.value(QStringLiteral("ok")).toBool()) return ScriptResult::kFailed;
  if (result) *result = m.value(QStringLiteral("value"));
  return ScriptResult::kRan;
}

QVariantList VxWebBrowser::PositionArguments(const telemetry::DecimalPosition& p) {
  // Six decimals, a point as the decimal separator whatever the locale.
  return {QString::number(p.longitude, 'f', 6), QString::number(p.latitude, 'f', 6)};
}

bool VxWebBrowser::ShowPosition(uint32_t t) {
  if (!data_) return false;
  const auto p = data_->PositionAt(t);
  if (!p) return false;
  const ScriptResult r = RunScript(QStringLiteral("DrawCurrent"), PositionArguments(*p));
  return r == ScriptResult::kRan || r == ScriptResult::kQueued;
}

double VxWebBrowser::SpeedAt(uint32_t t) const { return data_ ? data_->SpeedAt(t) : -1.0; }

MapTick VxWebBrowser::UpdateMap(const platform::InternetConnection& net, bool mapVisible,
                                bool running, uint32_t t, const QUrl& page) {
  if (!net.IsOnline() || !mapVisible) return MapTick::kNothing;
  LoadDeferred();  // shown now, with the positions of a recording
  if (!pageLoaded_) {
    // The connection is asked once more right before the page is loaded.
    if (!net.IsOnline()) return MapTick::kNothing;
    Navigate(page);
    pageLoaded_ = true;
    ShowPosition(t);
    return MapTick::kLoaded;
  }
  if (!running) return MapTick::kNothing;
  ShowPosition(t);
  return MapTick::kMoved;
}

}  // namespace controls
