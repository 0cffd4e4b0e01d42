#include "player/controls/web/VxWebBrowser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <future>
#include <memory>
#include <mutex>

#include "platform/NetworkState.h"
#include "platform/ProgramFolder.h"
#include "player/controls/web/MapEngine.h"

#ifndef VX_VERSION
#define VX_VERSION "0"
#endif

// Qt's own setter of the graphics context every context of the program
// shares (exported by Qt GUI for the browser engine, which sets it itself
// when linked into the program from its start).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace controls {

namespace {

// The browser engine expects a graphics context shared with the program's
// before its library is loaded (a program made with Qt::AA_ShareOpenGLContexts
// has one from its start). It is made here, only for a map. While the map
// draws with Qt Quick's software renderer the engine draws without the GPU
// and only reads the context's format, so the context is left unmade then
// and the OpenGL stack (with a software rasteriser some 70 MB) is never
// loaded; with a GPU renderer (QT_QUICK_BACKEND) it is made, which may fail
// (no OpenGL at all: the engine then draws without it). It belongs to the
// user-interface thread and lasts to the end of the run, as Qt's own would.
void MakeShareContext() {
  if (QOpenGLContext::globalShareContext()) return;
  auto* context = new QOpenGLContext;
  const QByteArray backend = qgetenv("QT_QUICK_BACKEND").trimmed().toLower();
  if (!backend.isEmpty() && backend != "software" && backend != "softwarecontext")
    context->create();
  if (QThread::currentThread() != QCoreApplication::instance()->thread())
    context->moveToThread(QCoreApplication::instance()->thread());
  qt_gl_set_global_share_context(context);
}

// The browser engine module, loaded once per process and kept to the end
// (the engine cannot be unloaded): loaded on the user-interface thread when
// a map is first needed, or ahead of that on a thread of its own
// (PrepareEngine), which the first need then waits for.
struct EngineModule {
  std::mutex mutex;
  QString folder;  // empty: the suite's module folder
  bool started = false;
  std::shared_future<mapengine::MapEngine*> loaded;
};

EngineModule& Module() {
  static EngineModule m;
  return m;
}

mapengine::MapEngine* LoadModule(const QString& path) {
  MakeShareContext();
  // Bound at once, so a module that does not match its Qt fails here and
  // not in the middle of the first map.
  QLibrary library(path);
  library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  auto entry = reinterpret_cast<mapengine::MapEngine* (*)()>(library.resolve(mapengine::kEntry));
  if (!entry) {
    qWarning("Torvane: the map cannot be shown: %s", qPrintable(library.errorString()));
    return nullptr;
  }
  return entry();  // the library stays loaded: QLibrary unloads only when asked
}

// Starts loading the module (once); `background`: on a thread of its own.
std::shared_future<mapengine::MapEngine*> StartLoading(bool background) {
  EngineModule& m = Module();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!m.started) {
    m.started = true;
    const QString path = (m.folder.isEmpty() ? platform::ModuleFolder() : m.folder) + u'/' +
                         QLatin1String(mapengine::kModuleFile);
    m.loaded = std::async(background ? std::launch::async : std::launch::deferred, [path] {
                 return LoadModule(path);
               }).share();
  }
  return m.loaded;
}

}  // namespace

VxWebBrowser::VxWebBrowser(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QCoreApplication::translate("Torvane", "地図"));
  // The browser engine is made when the map is first shown (EnsureView):
  // it holds more memory than both video streams' decoding, and many
  // recordings are watched without the map ever being shown.
  KeepFocusToClicks();
}

void VxWebBrowser::SetEngineFolder(const QString& folder) {
  EngineModule& m = Module();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!m.started) m.folder = folder;
}

void VxWebBrowser::PrepareEngine() {
  // The library alone: the engine's own set-up (its browser context) starts
  // its helper processes and holds well over 100 MB, too much to spend on a
  // map that may never be shown; the library's loading is most of what a
  // first map waits for beyond that set-up.
  StartLoading(true);
}

bool VxWebBrowser::EngineLoaded() {
  EngineModule& m = Module();
  std::shared_future<mapengine::MapEngine*> loading;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!m.started) return false;
    loading = m.loaded;
  }
  return loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
         loading.get() != nullptr;
}

bool VxWebBrowser::EnsureView() {
  if (view_) return true;
  if (engineMissing_) return false;
  mapengine::MapEngine* engine = StartLoading(false).get();
  if (!engine) {
    // Said once in the log (LoadModule); the control shows the skin's
    // not-connected text in the map's place.
    engineMissing_ = true;
    UpdateOfflineLabel();
    return false;
  }
  QPointer<VxWebBrowser> self(this);
  mapengine::ViewHooks hooks;
  hooks.loading = [self](mapengine::LoadStatus status) {
    if (self) self->OnLoading(status);
  };
  hooks.linkFollowed = [self](const QUrl& url) {
    if (self) emit self->ExternalLinkRequested(url);
  };
  view_ = engine->MakeView(this, std::move(hooks), UserAgent());
  QWidget* w = view_->Widget();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(w);
  w->installEventFilter(this);
  w->show();
  if (offlineLabel_) offlineLabel_->raise();
  KeepFocusToClicks();
  return true;
}

QWidget* VxWebBrowser::View() { return EnsureView() ? view_->Widget() : nullptr; }

QUrl VxWebBrowser::Url() const { return view_ ? view_->Url() : QUrl(); }

bool VxWebBrowser::Shown() const { return isVisible() && width() > 0 && height() > 0; }

bool VxWebBrowser::Needed() const {
  // A recording without positions never puts anything on the map.
  return Shown() && (!data_ || data_->GpsCount() > 0);
}

void VxWebBrowser::LoadDeferred() {
  if (deferred_.isEmpty() || !Needed() || !EnsureView()) return;
  const QUrl url = deferred_;
  deferred_ = QUrl();
  view_->Load(url);
}

void VxWebBrowser::LoadDeferredLater() {
  // Once the events of this moment are done: a layout that places every
  // control at its skin's place and then shrinks the map to nothing (the
  // window's, on opening a recording) does not make the map on the way.
  if (deferred_.isEmpty() || loadAsked_) return;
  loadAsked_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        loadAsked_ = false;
        LoadDeferred();
      },
      Qt::QueuedConnection);
}

void VxWebBrowser::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  LoadDeferredLater();
}

VxWebBrowser::~VxWebBrowser() {
  delete view_;  // null when the map was never shown
  view_ = nullptr;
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
  QWidget* view = view_->Widget();
  view->setFocusPolicy(Qt::ClickFocus);
  for (QWidget* w : view->findChildren<QWidget*>())
    if (w->focusPolicy() & Qt::TabFocus) w->setFocusPolicy(Qt::ClickFocus);
}

bool VxWebBrowser::eventFilter(QObject* watched, QEvent* e) {
  if (view_ && watched == view_->Widget() &&
      (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished ||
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
  offlineLabel_->setVisible((!pageLoaded_ || engineMissing_) && !offlineText_.isEmpty());
  offlineLabel_->raise();
}

void VxWebBrowser::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (offlineLabel_) offlineLabel_->setGeometry(rect());
  LoadDeferredLater();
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

void VxWebBrowser::OnLoading(mapengine::LoadStatus status) {
  switch (status) {
    case mapengine::LoadStatus::kStarted:
      // Calls wait for the document that is coming.
      loading_ = true;
      return;
    case mapengine::LoadStatus::kStopped:
      // A navigation that was stopped (a link the map keeps to itself):
      // the document that was there stays, as ready as it was.
      loading_ = false;
      break;
    case mapengine::LoadStatus::kSucceeded:
      loading_ = false;
      documentReady_ = true;
      KeepFocusToClicks();
      break;
    case mapengine::LoadStatus::kFailed:
      loading_ = false;
      documentReady_ = false;
      break;
  }
  std::deque<QString> calls;
  calls.swap(pending_);
  if (documentReady_) {
    // The page's answers are not needed: the calls only move the map.
    for (const QString& call : calls) view_->RunScript(call, nullptr);
  }
  if (status != mapengine::LoadStatus::kStopped) emit DocumentLoaded(documentReady_);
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
  view_->RunScript(call, [weak](const QVariant& v) {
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
  if (!mapVisible) {
    // A recording with positions, online: the map may be asked for any
    // moment, so its engine is readied (once) while nobody waits for it.
    if (!prepareAsked_ && !view_ && data_ && data_->GpsCount() > 0 && net.IsOnline()) {
      prepareAsked_ = true;
      PrepareEngine();
    }
    return MapTick::kNothing;
  }
  if (!net.IsOnline()) return MapTick::kNothing;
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
