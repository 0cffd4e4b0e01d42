#pragma once
// Lets a test running as root meet file permissions as an ordinary user
// would: while an object lives, the calling thread runs without the
// capabilities that let root read, search and write any file regardless of
// its mode bits (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER).
// Capabilities belong to each thread, so other threads keep theirs. For a
// test that is not root the mode bits apply anyway and nothing is changed.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vxtest {

class ScopedFileAccessOverrideOff {
 public:
  ScopedFileAccessOverrideOff() {
    if (geteuid() != 0) {
      active_ = true;
      return;
    }
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    active_ = syscall(SYS_capset, &header_, lowered) == 0;
    changed_ = active_;
  }
  ~ScopedFileAccessOverrideOff() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  ScopedFileAccessOverrideOff(const ScopedFileAccessOverrideOff&) = delete;
  ScopedFileAccessOverrideOff& operator=(const ScopedFileAccessOverrideOff&) = delete;
  // False when the capabilities could not be lowered (the test should skip).
  bool active() const { return active_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
  bool changed_ = false;
};

}  // namespace vxtest
