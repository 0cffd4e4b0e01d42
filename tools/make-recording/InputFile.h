#pragma once
// The checks an input file passes before the tools open it. Opening a FIFO
// waits for a writer and a device may never end, so anything but a regular
// file is refused with a reason before it is opened.

#include <string>

namespace recording {

// Empty when `path` is a regular file the tool may open; otherwise why not,
// in words, the path first ("'x': not a regular file", "'x': Permission denied").
std::string InputFileProblem(const std::string& path);

}  // namespace recording
