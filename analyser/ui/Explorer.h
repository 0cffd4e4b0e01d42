#pragma once
// CExplorer: the map page host of a result tab. It shows one HTML page in an
// embedded browser (QWebEngineView) and calls the page's script functions by
// name.
//
// Threads: every member is for the UI thread. Calls from a worker thread go
// through PageBridge (PageBridge.h), which marshals them here.
//
// Arguments reach the page as JSON string literals inside a fixed call
// wrapper, never pasted into script text, so no log content can run as
// script. A call waits for its result in a nested event loop bounded by
// kCallTimeoutMs; a page still loading is waited for up to kLoadTimeoutMs.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "analyser/analysis/MapScriptBridge.h"

class QLabel;
class QWebEngineView;

namespace analysisui {

class CExplorer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCallTimeoutMs = 10000;
  static constexpr int kLoadTimeoutMs = 15000;

  // Creates the host and starts loading pagePath (a local file). controlId
  // becomes the object name, as the window's other controls carry theirs.
  CExplorer(QWidget* parent, int controlId, const QString& pagePath);
  ~CExplorer() override;

  // The folder of the map pages: "web" beside the program, shared with the
  // player's page and the one copy of Leaflet.
  static QString PageFolder();

  enum class LoadState { Loading, Loaded, Failed };
  LoadState State() const { return state_; }
  // Waits (nested, bounded) until the page has loaded or failed.
  bool WaitLoaded(int timeoutMs = kLoadTimeoutMs);

  // Calls the function with string arguments and waits for the result: a
  // number, a string, or nothing (missing page or function, failure, other
  // types, time-out).
  analysis::ScriptValue Invoke(const std::string& function, const std::vector<std::string>& args);
  // The same function once per argument list in one round trip; for
  // "getDistance" on a page that defines getDistances, that one function
  // takes all lists. done gets one value per list (nothing on failure); it is
  // called later on the UI thread, or never when the host goes first.
  using BatchDone = std::function<void(std::vector<analysis::ScriptValue>)>;
  void InvokeBatchAsync(const std::string& function,
                        const std::vector<std::vector<std::string>>& argLists, BatchDone done);
  // The same with the call's script already made by BatchCallScript (any
  // thread may make it; it is run here).
  void RunBatchScriptAsync(const QString& script, size_t count, BatchDone done);
  // One call without waiting; done (may be empty) gets its value later, as
  // with InvokeBatchAsync. Calls to one page run in the order they are made.
  using CallDone = std::function<void(analysis::ScriptValue)>;
  void CallLater(const std::string& function, const std::vector<std::string>& args,
                 CallDone done = {});
  // As InvokeBatchAsync, waiting nested for the result (bounded).
  std::vector<analysis::ScriptValue> InvokeBatch(
      const std::string& function, const std::vector<std::vector<std::string>>& argLists);

  // Runs a script that the program itself wrote (no outside text in it).
  void RunOwnScript(const QString& script);

  QWebEngineView* View() const { return view_; }
  // The line over the map that says it has no tiles (shown while the
  // computer is offline: the page then draws its routes and marks on grey).
  QLabel* NoTilesNotice() const { return noTiles_; }
  // Asks the machine again whether it is online and shows or hides the line.
  void UpdateNoTilesNotice();

 signals:
  void loadDone(bool ok);

 private:
  void StartWhenLoaded(std::function<void()> start);
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  QWebEngineView* view_ = nullptr;
  QLabel* noTiles_ = nullptr;
  LoadState state_ = LoadState::Loading;
  std::vector<std::function<void()>> waiting_;
};

// The script a call runs: the function looked up by name on the page's
// window and applied to the JSON argument lists (exposed for tests).
QString BatchCallScript(const std::string& function,
                        const std::vector<std::vector<std::string>>& argLists);
// A script result as the analyser reads it.
analysis::ScriptValue ScriptValueOf(const QVariant& v);

}  // namespace analysisui
