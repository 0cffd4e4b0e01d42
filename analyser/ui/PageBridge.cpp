#include "analyser/ui/PageBridge.h"

#include <QMetaObject>
#include <QThread>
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
  const size_t n = argLists.size();
  if (n == 0) return {};
  ++roundTrips_;
  if (!context_ || QThread::currentThread() == context_->thread()) {
    CExplorer* explorer = hosts_[size_t(host)];
    if (!explorer) return std::vector<analysis::ScriptValue>(n);
    return explorer->InvokeBatch(function, argLists);
  }
  // From the worker: the page is called on the UI thread; the answer comes
  // back through a shared slot that outlives whichever side gives up first.
  struct Slot {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::vector<analysis::ScriptValue> values;
  };
  auto slot = std::make_shared<Slot>();
  QPointer<CExplorer> explorer = hosts_[size_t(host)];
  QMetaObject::invokeMethod(
      context_.data(),
      [slot, explorer, function, argLists, n] {
        auto finish = [slot](std::vector<analysis::ScriptValue> v) {
          std::lock_guard<std::mutex> lock(slot->m);
          slot->values = std::move(v);
          slot->done = true;
          slot->cv.notify_all();
        };
        if (!explorer)
          finish(std::vector<analysis::ScriptValue>(n));
        else
          explorer->InvokeBatchAsync(function, argLists, finish);
      },
      Qt::QueuedConnection);
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(CExplorer::kCallTimeoutMs + CExplorer::kLoadTimeoutMs);
  std::unique_lock<std::mutex> lock(slot->m);
  while (!slot->done && !cancelled_ && std::chrono::steady_clock::now() < deadline)
    slot->cv.wait_for(lock, std::chrono::milliseconds(50));
  if (!slot->done) return std::vector<analysis::ScriptValue>(n);
  slot->values.resize(n);
  return slot->values;
}

}  // namespace analysisui
