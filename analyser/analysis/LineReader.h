#pragma once
// The run's reader of one log file, a line at a time.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

// Reads a file line by line with a bounded buffer, so a month of logs never
// sits in memory. Lines end at LF with one CR before it dropped; a last line
// without a line end counts. A line longer than kMaxLine cannot be a log line
// and is passed on cut to kMaxLine (it is rejected by the parser or read by
// its first tokens, like any other line). A line that lies whole in the
// buffer is handed out where it lies; only one that straddles two reads is
// put together in a string of its own.
class LineReader {
 public:
  static constexpr size_t kMaxLine = 1 << 24;
  explicit LineReader(std::FILE* f) : f_(f), buf_(1 << 20) {}
  // The view stays valid until the next call.
  bool Next(std::string_view& line) {
    if (pos_ < len_) {
      const char* start = buf_.data() + pos_;
      if (const void* nl = std::memchr(start, '\n', len_ - pos_)) {
        const size_t take = size_t(static_cast<const char*>(nl) - start);
        pos_ += take + 1;
        line = Trimmed(std::string_view(start, take));
        return true;
      }
    }
    // The line runs past the buffer (or the buffer is used up).
    carry_.clear();
    bool any = false;
    for (;;) {
      if (pos_ == len_) {
        len_ = std::fread(buf_.data(), 1, buf_.size(), f_);
        pos_ = 0;
        if (len_ == 0) {
          if (!any) return false;
          break;
        }
      }
      any = true;
      const char* start = buf_.data() + pos_;
      const void* nl = std::memchr(start, '\n', len_ - pos_);
      const size_t take = nl ? size_t(static_cast<const char*>(nl) - start) : len_ - pos_;
      if (nl && carry_.empty()) {
        // The whole line is in the fresh buffer.
        pos_ += take + 1;
        line = Trimmed(std::string_view(start, std::min(take, kMaxLine)));
        return true;
      }
      if (carry_.size() < kMaxLine) carry_.append(start, std::min(take, kMaxLine - carry_.size()));
      pos_ += take;
      if (nl) {
        ++pos_;
        break;
      }
    }
    line = Trimmed(carry_);
    return true;
  }

 private:
  static std::string_view Trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  std::FILE* f_;
  std::vector<char> buf_;
  std::string carry_;
  size_t pos_ = 0, len_ = 0;
};

}  // namespace analysis
