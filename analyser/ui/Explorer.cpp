/*
 * Calls script functions of a local web page shown in a widget and turns their results into
 * numbers, strings or nothing. Each call becomes one script text, which StartWhenLoaded runs at
 * once or queues in waiting_ until the load ends. The value-returning calls share
 * RunBatchScriptAsync; InvokeBatch only adds a nested event loop that waits for the callback. A
 * page that failed to load still answers, with empty values.
 */
#include "analyser/ui/Explorer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "analyser/analysis/AnalysisLog.h"
#include "platform/NetworkState.h"
#include "platform/ProgramFolder.h"

namespace analysisui {

namespace {

// QJsonDocument holds an array or an object, not a bare value, so the value is written inside an
// array first: the text ["f"] is cut to "f".
QString JsonText(const QJsonValue& v) {
  QJsonArray wrap{v};
  QByteArray text = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(text.mid(1, text.size() - 2));  // drop the [ ]
}

// A JSON string of Latin-1 bytes, written as Latin-1 text: the characters
// QJsonDocument's compact form writes, a day's route at a time without a
// JSON value per step.
void AppendJsonString(std::string& out, const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so the caller must decode the finished text as Latin-1.
    if (u >= 0x20 && u != '"' && u != '\\') {
      out += c;
      continue;
    }
    out += '\\';
    switch (u) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '\b':
        out += 'b';
        break;
      case '\f':
        out += 'f';
        break;
      case '\n':
        out += 'n';
        break;
      case '\r':
        out += 'r';
        break;
      case '\t':
        out += 't';
        break;
      default:
        out += "u00";
        out += kHex[u >> 4];
        out += kHex[u & 15];
    }
  }
  out += '"';
}

}  // namespace

// Builds one self-contained expression. For getDistance, the answer of the page's getDistances is
// taken only when it is an array as long as the batch; otherwise the function is called once per
// list. An exception in one of these calls gives null for that list and the others still run.
QString BatchCallScript(const std::string& function,
                        const std::vector<std::vector<std::string>>& argLists) {
  // Counts two brackets and a comma per list, two quotes and a comma per argument: one list of a
  // and b needs 11 characters and reserves 13. Escapes may need more; the string then grows.
  size_t size = 2;
  for (const auto& args : argLists) {
    size += 3;
    for (const auto& a : args) size += a.size() + 3;
  }
  std::string data;
  data.reserve(size);
  data += '[';
  for (size_t i = 0; i < argLists.size(); ++i) {
    if (i > 0) data += ',';
    data += '[';
    for (size_t k = 0; k < argLists[i].size(); ++k) {
      if (k > 0) data += ',';
      AppendJsonString(data, argLists[i][k]);
    }
    data += ']';
  }
  data += ']';
  const QString name = JsonText(QString::fromStdString(function));
  // A result that is not a number or a string becomes null, so the host
  // never has to read objects the page happens to return.
  return QStringLiteral(
             "(function(name, lists){"
             "function plain(v){return (typeof v==='number'||typeof v==='string')?v:null;}"
             "if(name==='getDistance'&&typeof window.getDistances==='function'){"
             "try{var r=window.getDistances(lists);"
             "if(Array.isArray(r)&&r.length===lists.length)return r.map(plain);}catch(e){}}"
             "var f=window[name];if(typeof f!=='function')return null;"
             "var out=[];for(var i=0;i<lists.length;++i){"
             "try{out.push(plain(f.apply(window,lists[i])));}catch(e){out.push(null);}}"
             "return out;})(") +
         name + QLatin1Char(',') + QString::fromLatin1(data.data(), qsizetype(data.size())) +
         QLatin1Char(')');
}

analysis::ScriptValue ScriptValueOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return v.toDouble();
    case QMetaType::QString:
      return v.toString().toStdString();
    default:
      return std::monostate{};
  }
}

QString CExplorer::PageFolder() { return platform::DataFolder() + QStringLiteral("/web"); }

CExplorer::CExplorer(QWidget* parent, int controlId, const QString& pagePath) : QWidget(parent) {
  setObjectName(QString::number(controlId));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  layout->addWidget(view_);
  noTiles_ = new QLabel(QStringLiteral("Offline: no map tiles. Routes and positions are drawn on "
                                       "a blank map."),
                        this);
  noTiles_->setObjectName(QStringLiteral("noMapTiles"));
  noTiles_->setWordWrap(true);
  noTiles_->setStyleSheet(QStringLiteral(
      "QLabel { background: rgba(20,23,27,210); color: #d5dbe3; padding: 4px 6px; }"));
  noTiles_->hide();
  // Only the first end of loading counts. The state must change before the queue runs, because the
  // queued starts read it. loadDone comes last, so a WaitLoaded woken by it finds the queued calls
  // already started.
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    if (state_ != LoadState::Loading) return;
    state_ = ok ? LoadState::Loaded : LoadState::Failed;
    if (!ok) qCWarning(analysis::lcAnalysis) << "map page did not load:" << view_->url();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& start : waiting) start();
    emit loadDone(ok);
  });
  // A missing file is settled here without loadDone; WaitLoaded and StartWhenLoaded see Failed and
  // do not wait.
  if (!QFileInfo(pagePath).isFile()) {
    // No page: every call answers nothing, as with a page without script.
    state_ = LoadState::Failed;
    qCWarning(analysis::lcAnalysis) << "map page missing:" << pagePath;
  } else {
    view_->load(QUrl::fromLocalFile(QFileInfo(pagePath).absoluteFilePath()));
  }
}

CExplorer::~CExplorer() = default;

void CExplorer::UpdateNoTilesNotice() {
  const bool online = platform::SystemInternetConnection().IsOnline();
  noTiles_->setVisible(!online);
  if (!online) noTiles_->raise();
}

void CExplorer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  UpdateNoTilesNotice();
}

void CExplorer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Across the map's top, clear of the zoom buttons.
  const int left = 48;
  // A host 400 wide gives a notice 348 wide. The floor of 60 keeps the width positive in a very
  // narrow host, and the height follows from the text wrapped at that width.
  noTiles_->setGeometry(left, 4, std::max(60, width() - left - 4),
                        noTiles_->heightForWidth(std::max(60, width() - left - 4)));
}

// The loop ends on loadDone or on the timer, so the state is read again afterwards; after a
// time-out it is still Loading and the result is false. User input is held back meanwhile, but
// timers and signals still run and can re-enter the caller.
bool CExplorer::WaitLoaded(int timeoutMs) {
  if (state_ == LoadState::Loading) {
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &CExplorer::loadDone, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  return state_ == LoadState::Loaded;
}

// On a failed page start runs right away too, so it must check state_ itself.
void CExplorer::StartWhenLoaded(std::function<void()> start) {
  if (state_ == LoadState::Loading)
    waiting_.push_back(std::move(start));
  else
    start();
}

void CExplorer::InvokeBatchAsync(const std::string& function,
                                 const std::vector<std::vector<std::string>>& argLists,
                                 BatchDone done) {
  RunBatchScriptAsync(BatchCallScript(function, argLists), argLists.size(), std::move(done));
}

void CExplorer::CallLater(const std::string& function, const std::vector<std::string>& args,
                          CallDone done) {
  // The empty callback is passed on unwrapped, so that RunBatchScriptAsync sees it and does not
  // ask the page for a value.
  if (!done) {
    RunBatchScriptAsync(BatchCallScript(function, {args}), 1, {});
    return;
  }
  RunBatchScriptAsync(BatchCallScript(function, {args}), 1,
                      [done = std::move(done)](std::vector<analysis::ScriptValue> v) {
                        done(v.empty() ? analysis::ScriptValue{} : std::move(v.front()));
                      });
}

void CExplorer::RunBatchScriptAsync(const QString& script, size_t n, BatchDone done) {
  // The start can run long after this call, so it holds the host weakly.
  QPointer<CExplorer> self(this);
  StartWhenLoaded([self, script, n, done = std::move(done)]() mutable {
    if (!self) return;
    if (self->state_ != LoadState::Loaded) {
      // On a page that has already failed, this runs before RunBatchScriptAsync returns.
      if (done) done(std::vector<analysis::ScriptValue>(n));
      return;
    }
    if (!done) {  // nothing waits for the value: the page need not send it
      self->view_->page()->runJavaScript(script);
      return;
    }
    self->view_->page()->runJavaScript(script, [n, done](const QVariant& v) {
      // The caller gets n values whatever the page sent: null or a short list leaves the rest
      // empty, and surplus entries are dropped.
      std::vector<analysis::ScriptValue> out(n);
      const QVariantList list = v.toList();
      for (size_t i = 0; i < n && i < size_t(list.size()); ++i)
        out[i] = ScriptValueOf(list[qsizetype(i)]);
      done(std::move(out));
    });
  });
}

std::vector<analysis::ScriptValue> CExplorer::InvokeBatch(
    const std::string& function, const std::vector<std::vector<std::string>>& argLists) {
  // Shared, because after a time-out the answer can still arrive when this function has returned:
  // it then writes to the heap and finds loopPtr null instead of touching a dead stack frame.
  auto result = std::make_shared<std::vector<analysis::ScriptValue>>();
  auto finished = std::make_shared<bool>(false);
  QEventLoop loop;
  QPointer<QEventLoop> loopPtr(&loop);
  InvokeBatchAsync(function, argLists, [result, finished, loopPtr](auto values) {
    *result = std::move(values);
    *finished = true;
    if (loopPtr) loopPtr->quit();
  });
  // The callback may already have run, as on a failed page. A quit before exec has no effect, so
  // the loop would then sit until the timer fires.
  if (!*finished) {
    // 10 seconds for a loaded page, 25 when the load is still under way.
    QTimer::singleShot(kCallTimeoutMs + (state_ == LoadState::Loading ? kLoadTimeoutMs : 0), &loop,
                       &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!*finished) {
    qCWarning(analysis::lcAnalysis) << "map page call timed out:" << function.c_str();
    return std::vector<analysis::ScriptValue>(argLists.size());
  }
  result->resize(argLists.size());
  return *result;
}

analysis::ScriptValue CExplorer::Invoke(const std::string& function,
                                        const std::vector<std::string>& args) {
  auto values = InvokeBatch(function, {args});
  return values.empty() ? analysis::ScriptValue{} : values.front();
}

void CExplorer::RunOwnScript(const QString& script) {
  QPointer<CExplorer> self(this);
  StartWhenLoaded([self, script] {
    // On a failed page the script is dropped without a message.
    if (self && self->state_ == LoadState::Loaded) self->view_->page()->runJavaScript(script);
  });
}

}  // namespace analysisui
