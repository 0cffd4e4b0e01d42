#pragma once
// The media graph's seek thread (MediaGraph::SeekWorker). Private to the
// engine: only MediaGraph.cpp (and SeekWorker.cpp) include it.
//
// Threads: Post, Busy, DeferState, WaitIdle and Issued are called on the
// user-interface thread; the worker's own thread issues the seeks and sets
// deferred states. Bounded waits: each seek is waited for up to
// MediaGraph::kStateTimeoutMs to land, in 50 ms slices so a teardown is not
// held up; WaitIdle waits at most the time it is given. Ownership: the two
// elements are borrowed and outlive the worker; the destructor joins the
// thread.

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "player/playback/MediaGraph.h"

namespace playback {

// Issues the graph's seeks on a thread of its own. A flushing seek returns
// only once every chain has stopped what it was doing, which is as long as a
// decoder takes for its current picture (tens of milliseconds at 1080p); on
// this thread that never holds up the user-interface thread. One seek at a
// time: the worker waits (bounded) until the sinks hold the new position's
// pictures before it takes the next request, and a request posted meanwhile
// replaces any older one still waiting. It only calls GStreamer.
class MediaGraph::SeekWorker {
 public:
  // `to`: the element the seek is sent to; `pipeline`: whose state says when
  // it has landed (both borrowed, they outlive the worker); `unflushed`: set
  // while a seek has been asked for and the newest has not flushed yet.
  SeekWorker(GstElement* to, GstElement* pipeline, std::atomic<bool>* unflushed)
      : to_(to), pipeline_(pipeline), unflushed_(unflushed), thread_([this] { Run(); }) {}
  ~SeekWorker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void Post(double rate, gint64 ns) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      request_ = Request{rate, ns};
      unflushed_->store(true);
      busy_ = true;
    }
    wake_.notify_all();
  }
  bool Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
  }
  // A state change must not cross a flush on another thread: while seeking,
  // it is kept for the worker to set once its seeks are done (true); when
  // idle, the caller sets it itself (false).
  bool DeferState(GstState state) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!busy_) return false;
    state_ = state;
    return true;
  }
  // Waits (bounded) until no seek or deferred state change is left.
  bool WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !busy_; });
  }
  int Issued() const { return issued_.load(); }

 private:
  struct Request {
    double rate;
    gint64 ns;
  };

  // The thread's loop: the newest request, its seek, the wait for it to
  // land, then a state asked for meanwhile.
  void Run();

  // Issues the seek; it returns once the pipeline is flushed.
  bool Send(const Request& r);

  // Waits (bounded) until the pipeline's state change lost by the flush is
  // complete, or the worker is stopped.
  void WaitLanded();

  GstElement* to_;
  GstElement* pipeline_;
  std::atomic<bool>* unflushed_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<Request> request_;
  std::optional<GstState> state_;
  bool busy_ = false;
  bool stop_ = false;
  std::atomic<int> issued_{0};
  std::thread thread_;
};

}  // namespace playback
