#pragma once
// The container type of a recording, which decides its demuxer: found from
// the file's first bytes, so no streaming thread ever changes a graph.
//
// GStreamer must be started (GStreamerStart.h) for FindContainerType and
// MakeDemuxer; SniffContainer needs only the type system. Callable from any
// thread; the caller owns what is returned.

#include <gst/gst.h>

#include <QString>
#include <cstddef>
#include <cstdint>

namespace media {

// The container type of a file from its first bytes, for the two the camera
// writes (MP4/MOV: "video/quicktime"; Matroska and WebM: "video/x-matroska" /
// "video/webm"); null for anything else, which the full type finder decides.
GstCaps* SniffContainer(const uint8_t* head, size_t size);

// The type of the file at `path` from its first 64 KiB: the camera's own
// containers by SniffContainer, anything else by GStreamer's type finder
// (with the file's extension as a hint); null when the file cannot be read
// or is nothing the type finder is at least fairly sure of. The file is
// opened by its name's bytes (platform/PathBytes.h). *readError (when given)
// is the errno of a failed open or read (EACCES: no permission), else 0, so
// a file that cannot be read is not mistaken for one of an unknown type.
GstCaps* FindContainerType(const QString& path, int* readError = nullptr);

// A new demuxer (floating reference) for the file at `path`, named `name`:
// the best-ranked one that takes its type; null when the type is unknown or
// no demuxer takes it.
GstElement* MakeDemuxer(const QString& path, const char* name);

}  // namespace media
