/*
 * Drives the analyser's dialog from tests and reads back what its map pages were asked to do.
 * `Window` writes the pages into a temporary folder, builds the dialog on them and starts runs
 * through `Run`, which waits for the end. Afterwards `TakeCalls` and `PageNumber` query a page
 * through `CExplorer::Invoke`, using helper functions that the pages' own script defines. The web
 * engine settings have to be made before the Qt application object exists.
 */
#pragma once
// The analyser's window on generated logs, with map pages that record every
// call made to them (the real page script, wrapped).

#include <unistd.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <memory>

#include "analyser/ui/Explorer.h"
#include "analyser/ui/VerdoVavudDlg.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace uitest {

// QtWebEngine runs as root only without its sandbox; tests only.
struct WebEngineForTests {
  WebEngineForTests() {
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt reads this attribute when the application object is constructed, so setting it later
    // would have no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
};

// Writes GoogleMapWide.html and GoogleMap.html into folder: the program's
// mappage.js, its functions wrapped so every call is recorded. batch=false
// leaves getDistances out (the page then answers getDistance pair by pair).
inline bool WriteRecordingPages(const QString& folder, bool batch = true,
                                const QString& extraScript = QString()) {
  QDir().mkpath(folder);
  const QString script =
      QUrl::fromLocalFile(vxtest::BinDir() + QStringLiteral("/web/mappage.js")).toString();
  // The three-argument arg() fills the markers in one pass, so a percent sign inside the inserted
  // script is not replaced again. Each wrapper is made in its own function call, which gives it
  // its own `f`. getAddress is replaced outright, so its answer is predictable, for example "Addr
  // 37.5850 127.0250".
  QString html = QStringLiteral(
                     "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
                     "<div id='map' style='height:100%'></div>"
                     "<script src='%1'></script><script>\n"
                     "window.calls = []; window.batchCount = 0; window.singleCount = 0;\n"
                     "['updateMap','Polylineclear','drawPolyline','addPolyLatLng'].forEach("
                     "function(n){var f=window[n];window[n]=function(){"
                     "calls.push([n].concat(Array.prototype.slice.call(arguments)));"
                     "return f.apply(window,arguments);};});\n"
                     "window.getAddress=function(lat,lon){calls.push(['getAddress',lat,lon]);"
                     "return 'Addr '+lat+' '+lon;};\n"
                     "var gd=window.getDistance;window.getDistance=function(){singleCount++;"
                     "return gd.apply(window,arguments);};\n"
                     "var gds=window.getDistances;%2\n"
                     "window.vxCalls=function(){var c=JSON.stringify(calls);calls=[];return c;};\n"
                     "%3</script></body></html>")
                     .arg(script,
                          batch ? QStringLiteral("window.getDistances=function(l){batchCount++;"
                                                 "return gds(l);};")
                                : QStringLiteral("delete window.getDistances;"),
                          extraScript);
  for (const char* name : {"GoogleMapWide.html", "GoogleMap.html"}) {
    QFile f(folder + u'/' + QLatin1String(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(html.toUtf8()) < 0) return false;
  }
  return true;
}

// The calls a recording page saw since the last look: [[name, args...], ...].
inline std::vector<QStringList> TakeCalls(analysisui::CExplorer* e) {
  std::vector<QStringList> out;
  const analysis::ScriptValue v = e->Invoke("vxCalls", {});
  // An answer that is not a string gives an empty list, the same as a page that recorded nothing.
  const std::string* s = std::get_if<std::string>(&v);
  if (!s) return out;
  for (const QJsonValue& call : QJsonDocument::fromJson(QByteArray::fromStdString(*s)).array()) {
    QStringList l;
    // toString() gives an empty string for JSON numbers, so only arguments passed as strings can
    // be compared.
    for (const QJsonValue& a : call.toArray()) l << a.toString();
    out.push_back(l);
  }
  return out;
}

// Needs a page that defines vxNumber, as those written by `Window` do. The -1 for a missing answer
// cannot be mistaken for a counter that is still 0.
inline double PageNumber(analysisui::CExplorer* e, const char* name) {
  const analysis::ScriptValue v = e->Invoke("vxNumber", {name});
  const double* d = std::get_if<double>(&v);
  return d ? *d : -1;
}

// Members are built in this order and destroyed in reverse: the two paths need `dir`, and the
// dialog goes before the folder it works in.
struct Window {
  vxtest::TempDir dir;
  QString work = dir.file(QStringLiteral("work"));
  QString pages = dir.file(QStringLiteral("pages"));
  std::unique_ptr<analysisui::CVerdo_VavudDlg> dlg;

  explicit Window(bool recordingPages = true, bool batch = true) {
    QDir().mkpath(work);
    // The pages have to be on disk before the dialog is built with their folder.
    if (recordingPages)
      WriteRecordingPages(pages, batch,
                          QStringLiteral("window.vxNumber=function(n){return window[n];};"
                                         "window.vxText=function(n){return String(window[n]);};"));
    dlg = std::make_unique<analysisui::CVerdo_VavudDlg>(
        work, recordingPages ? pages : vxtest::BinDir() + QStringLiteral("/web"));
    dlg->SetShowMessages(false);
    dlg->show();
  }
  // Kind 0 is GPS logs and 1 is CSV. True means that the run ended in time, not that it found
  // anything; use Shown() or LastMessage() for that.
  bool Run(const QString& logs, int kind, QDate from, QDate to, int timeoutMs = 120000) {
    dlg->SetDataPath(logs);
    dlg->SetLogKind(kind);
    dlg->FromPicker()->setDate(from);
    dlg->ToPicker()->setDate(to);
    dlg->RunAnalysis();
    return vxtest::WaitFor([&] { return !dlg->IsRunning(); }, timeoutMs);
  }
};

}  // namespace uitest
