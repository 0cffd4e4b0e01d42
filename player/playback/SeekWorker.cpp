#include "player/playback/SeekWorker.h"

#include "player/playback/PlaybackLog.h"

namespace playback {

void MediaGraph::SeekWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || request_; });
    if (stop_) return;
    const Request r = *request_;
    request_.reset();
    lock.unlock();
    const bool sent = Send(r);
    lock.lock();
    // Whatever the streams post from now on follows the newest seek,
    // unless a newer one is already waiting.
    if (!request_) unflushed_->store(false);
    if (sent) {
      lock.unlock();
      WaitLanded();
      lock.lock();
    }
    // A state asked for while seeking is set once the seeks are done.
    while (!request_ && state_) {
      const GstState s = *state_;
      state_.reset();
      lock.unlock();
      gst_element_set_state(pipeline_, s);
      lock.lock();
    }
    if (!request_) {
      busy_ = false;
      idle_.notify_all();
    }
  }
}

// Issues the seek; it returns once the pipeline is flushed.
bool MediaGraph::SeekWorker::Send(const Request& r) {
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  issued_.fetch_add(1);
  if (gst_element_send_event(
          to_, gst_event_new_seek(r.rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, r.ns,
                                  GST_SEEK_TYPE_NONE, static_cast<gint64>(GST_CLOCK_TIME_NONE))))
    return true;
  qCWarning(lcPlayback) << "the pipeline refuses a seek to" << r.ns / 100 << "at rate" << r.rate;
  return false;
}

void MediaGraph::SeekWorker::WaitLanded() {
  // Landed when the pipeline's state change (lost by the flush) is
  // complete; waited for in slices so a teardown is not held up.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateTimeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    GstState state, pending;
    if (gst_element_get_state(pipeline_, &state, &pending, 50 * GST_MSECOND) !=
        GST_STATE_CHANGE_ASYNC)
      return;
  }
  qCWarning(lcPlayback) << "a seek did not land within" << kStateTimeoutMs << "ms";
}

}  // namespace playback
