/*
 * Carries script calls to the map page hosts, by a path that depends on the calling thread. On the
 * context's thread InvokeBatch() calls the host directly. From another thread InvokeBatchLater()
 * has a maker thread write the script, which is then queued to the context's thread and run there;
 * the answer lands in a shared slot on which the returned function waits. Invoke() is a batch of
 * one.
 */
#include "analyser/ui/PageBridge.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace analysisui {

PageBridge::PageBridge(QObject* uiContext) : context_(uiContext) {}

void PageBridge::SetHost(analysis::MapHost host, CExplorer* explorer) {
  hosts_[size_t(host)] = explorer;
}

CExplorer* PageBridge::Host(analysis::MapHost host) const { return hosts_[size_t(host)]; }

analysis::ScriptValue PageBridge::Invoke(analysis::MapHost host, const std::string& function,
                                         const std::vector<std::string>& args) {
  auto values = InvokeBatch(host, function, {args});
  return values.empty() ? analysis::ScriptValue{} : values.front();
}

std::vector<analysis::ScriptValue> PageBridge::InvokeBatch(
    analysis::MapHost host, const std::string& function,
    const std::vector<std::vector<std::string>>& argLists) {
  if (argLists.empty()) return {};
  // Waiting for a queued call on the thread that must run it would block that call, hence the
  // direct path there.
  if (!context_ || QThread::currentThread() == context_->thread()) {
    ++roundTrips_;
    CExplorer* explorer = hosts_[size_t(host)];
    // One default value per argument list, so the result still lines up with argLists.
    if (!explorer) return std::vector<analysis::ScriptValue>(argLists.size());
    return explorer->InvokeBatch(function, argLists);
  }
  return InvokeBatchLater(host, function, argLists)();
}

PageBridge::~PageBridge() {
  std::lock_guard<std::mutex> lock(makersMutex_);
  for (auto& m : makers_) m.wait();
}

analysis::MapScriptBridge::PendingValues PageBridge::InvokeBatchLater(
    analysis::MapHost host, const std::string& function,
    std::vector<std::vector<std::string>> argLists) {
  const size_t n = argLists.size();
  if (n == 0) return [] { return std::vector<analysis::ScriptValue>(); };
  if (!context_ || QThread::currentThread() == context_->thread())
    return MapScriptBridge::InvokeBatchLater(host, function, std::move(argLists));
  ++roundTrips_;
  // The answer comes back through a shared slot that outlives whichever
  // side gives up first.
  struct Slot {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::vector<analysis::ScriptValue> values;
  };
  auto slot = std::make_shared<Slot>();
  QPointer<CExplorer> explorer = hosts_[size_t(host)];
  const RunMarks* marks = marks_;
  QObject* context = context_.data();
  auto post = [context, slot, explorer, n, marks](QString script) {
    QMetaObject::invokeMethod(
        context,
        [slot, explorer, script = std::move(script), n, marks] {
          if (marks) marks->Mark("page batch sent");
          auto finish = [slot, marks](std::vector<analysis::ScriptValue> v) {
            if (marks) marks->Mark("page batch answered");
            std::lock_guard<std::mutex> lock(slot->m);
            slot->values = std::move(v);
            slot->done = true;
            slot->cv.notify_all();
          };
          // The QPointer is tested when the queued call runs: a host destroyed meanwhile gives n
          // default values at once instead of a wait until the deadline.
          if (!explorer)
            finish(std::vector<analysis::ScriptValue>(n));
          else
            explorer->RunBatchScriptAsync(script, n, finish);
        },
        Qt::QueuedConnection);
  };
  {
    // The script of a day's steps takes a while to write: not on the run's
    // thread (it reads on) nor on the UI thread. The window outlives these
    // (the destructor waits), so they may post to it.
    std::lock_guard<std::mutex> lock(makersMutex_);
    // Dropping the future of a running std::async task would block, so just those a zero wait
    // reports as ready are removed.
    makers_.erase(std::remove_if(makers_.begin(), makers_.end(),
                                 [](const std::future<void>& m) {
                                   return m.wait_for(std::chrono::seconds(0)) ==
                                          std::future_status::ready;
                                 }),
                  makers_.end());
    // With launch::async the work starts by itself; a deferred task would send nothing until
    // somebody waited on its future.
    makers_.push_back(std::async(std::launch::async, [post, function, lists = std::move(argLists)] {
      post(BatchCallScript(function, lists));
    }));
  }
  const auto started = std::chrono::steady_clock::now();
  // Uses cancelled_ through this, so it must be called while the bridge lives. The deadline counts
  // from the request, not from this call: time the caller spent on other work is already used up.
  return [this, slot, n, started] {
    const auto deadline =
        started + std::chrono::milliseconds(CExplorer::kCallTimeoutMs + CExplorer::kLoadTimeoutMs);
    std::unique_lock<std::mutex> lock(slot->m);
    // SetCancelled() sets a flag without a notify, so the wait is cut into 50 ms slices to notice
    // it; an answer wakes the wait directly.
    while (!slot->done && !cancelled_ && std::chrono::steady_clock::now() < deadline)
      slot->cv.wait_for(lock, std::chrono::milliseconds(50));
    if (!slot->done) return std::vector<analysis::ScriptValue>(n);
    // A short answer is padded: two values for n = 3 get a default third.
    slot->values.resize(n);
    return slot->values;
  };
}

}  // namespace analysisui
