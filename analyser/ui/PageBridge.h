#pragma once
// PageBridge: the analysis core's page bridge over the window's map page
// hosts. On the UI thread a call goes straight to the host (a nested,
// bounded wait); from a worker thread (the analysis run) it is queued to the
// UI thread and the worker waits for the answer, bounded and stopped early
// when the run is cancelled, so the window stays responsive while the pages
// measure distances. A batch is one round trip to the page.

#include <QObject>
#include <QPointer>
#include <array>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "analyser/analysis/MapScriptBridge.h"
#include "analyser/ui/Explorer.h"
#include "analyser/ui/RunMarks.h"

namespace analysisui {

class PageBridge : public analysis::MapScriptBridge {
 public:
  // uiContext: an object living on the UI thread (the main window).
  explicit PageBridge(QObject* uiContext);

  // UI thread only.
  void SetHost(analysis::MapHost host, CExplorer* explorer);
  CExplorer* Host(analysis::MapHost host) const;

  // Any thread.
  analysis::ScriptValue Invoke(analysis::MapHost host, const std::string& function,
                               const std::vector<std::string>& args) override;
  std::vector<analysis::ScriptValue> InvokeBatch(
      analysis::MapHost host, const std::string& function,
      const std::vector<std::vector<std::string>>& argLists) override;
  // From the worker: the call's script is made on a thread of its own and
  // run by the page on the UI thread while the caller goes on reading; the
  // returned call waits (bounded, ended early by SetCancelled).
  PendingValues InvokeBatchLater(analysis::MapHost host, const std::string& function,
                                 std::vector<std::vector<std::string>> argLists) override;
  // Waits for the scripts still being made.
  ~PageBridge() override;

  // While set, waiting workers give up at once (their calls answer nothing).
  void SetCancelled(bool on) { cancelled_ = on; }
  // Round trips to a page so far (for the benchmark and tests).
  int RoundTrips() const { return roundTrips_; }
  // Where the page's answers are marked (the window's run marks; may be null).
  void SetMarks(const RunMarks* marks) { marks_ = marks; }

 private:
  QPointer<QObject> context_;
  std::array<QPointer<CExplorer>, 6> hosts_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> roundTrips_{0};
  const RunMarks* marks_ = nullptr;
  std::mutex makersMutex_;
  std::vector<std::future<void>> makers_;  // scripts being made
};

}  // namespace analysisui
