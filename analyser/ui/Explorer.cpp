/*
 * Hosts a local HTML page and turns C++ calls into one script run whose array result comes back as
 * one value per argument list. Calls made while the page loads are queued and started by the load
 * handler; after that they start at once, and on a failed page they answer empty values without
 * running script. The blocking calls are the asynchronous one plus a nested event loop with a time
 * limit, so other events are handled while they wait.
 */
#include "analyser/ui/Explorer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "analyser/analysis/AnalysisLog.h"

namespace analysisui {

namespace {

// A JSON document holds an array or object at its top, so a lone value is wrapped in an array and
// the brackets are cut off: the name getDistance becomes ["getDistance"], then "getDistance" with
// its quotes, which is a valid script literal.
QString JsonText(const QJsonValue& v) {
  QJsonArray wrap{v};
  QByteArray text = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(text.mid(1, text.size() - 2));  // drop the [ ]
}

// Bytes of the analyser's files are one character each (Latin-1).
QString ArgText(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

// The script answers null when the function does not exist, otherwise an array in the order of
// argLists. A call that throws puts null in its own slot and the rest still run. If getDistances
// throws or returns an array of another length, the script falls back to one getDistance call per
// list.
QString BatchCallScript(const std::string& function,
                        const std::vector<std::vector<std::string>>& argLists) {
  QJsonArray lists;
  for (const auto& args : argLists) {
    QJsonArray a;
    for (const auto& s : args) a.append(ArgText(s));
    lists.append(a);
  }
  const QString name = JsonText(QString::fromStdString(function));
  // Name and data are filled in by a single two-argument arg call, so a "%2" inside the name is
  // not taken for a placeholder.
  const QString data = QString::fromUtf8(QJsonDocument(lists).toJson(QJsonDocument::Compact));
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
             "return out;})(%1,%2)")
      .arg(name, data);
}

// Every number type ends up as double. Null, booleans and lists fall to the default and become the
// empty value.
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

QString CExplorer::PageFolder() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/web");
}

CExplorer::CExplorer(QWidget* parent, int controlId, const QString& pagePath) : QWidget(parent) {
  setObjectName(QString::number(controlId));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  layout->addWidget(view_);
  // Only the first finish counts; later ones find the state already settled. The state is set
  // before the queue runs, because the queued calls test it, and the queue is moved out first so
  // that a call made from inside one of them cannot disturb the loop. loadDone comes last, after
  // the queued calls have started.
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    if (state_ != LoadState::Loading) return;
    state_ = ok ? LoadState::Loaded : LoadState::Failed;
    if (!ok) qCWarning(analysis::lcAnalysis) << "map page did not load:" << view_->url();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& start : waiting) start();
    emit loadDone(ok);
  });
  if (!QFileInfo(pagePath).isFile()) {
    // No page: every call answers nothing, as with a page without script.
    state_ = LoadState::Failed;
    qCWarning(analysis::lcAnalysis) << "map page missing:" << pagePath;
  } else {
    // The load starts after the handler is connected, so its finish cannot be missed.
    view_->load(QUrl::fromLocalFile(QFileInfo(pagePath).absoluteFilePath()));
  }
}

CExplorer::~CExplorer() = default;

bool CExplorer::WaitLoaded(int timeoutMs) {
  if (state_ == LoadState::Loading) {
    // Whichever comes first, the timer or loadDone, ends the loop. After a time-out the state is
    // still Loading, so the answer is false although the page may load later.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &CExplorer::loadDone, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  return state_ == LoadState::Loaded;
}

// A failed page also runs start at once, so each start must check the state itself.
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

void CExplorer::RunBatchScriptAsync(const QString& script, size_t n, BatchDone done) {
  QPointer<CExplorer> self(this);
  StartWhenLoaded([self, script, n, done = std::move(done)]() mutable {
    // The host may be gone by the time a queued start runs; then done is not called.
    if (!self) return;
    if (self->state_ != LoadState::Loaded) {
      done(std::vector<analysis::ScriptValue>(n));
      return;
    }
    self->view_->page()->runJavaScript(script, [n, done](const QVariant& v) {
      // The output has n slots whatever the page returned. A null result reads as an empty list,
      // so three argument lists still give three empty values.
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
  // The result and flag are shared with the callback because it can arrive after a time-out has
  // ended this call. The guarded loop pointer is null by then, so a late answer touches nothing on
  // this stack.
  auto result = std::make_shared<std::vector<analysis::ScriptValue>>();
  auto finished = std::make_shared<bool>(false);
  QEventLoop loop;
  QPointer<QEventLoop> loopPtr(&loop);
  InvokeBatchAsync(function, argLists, [result, finished, loopPtr](auto values) {
    *result = std::move(values);
    *finished = true;
    if (loopPtr) loopPtr->quit();
  });
  // On a failed page the callback has already run, and its quit came before the loop started and
  // would have no effect, so the loop must be skipped.
  if (!*finished) {
    // A page still loading gets both limits, 10000 + 15000 = 25000 ms.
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
    // Dropped without notice when the page failed or the host is gone.
    if (self && self->state_ == LoadState::Loaded) self->view_->page()->runJavaScript(script);
  });
}

}  // namespace analysisui
