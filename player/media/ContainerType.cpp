#include "player/media/ContainerType.h"

#include <fcntl.h>
#include <gst/base/gsttypefindhelper.h>
#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/PathBytes.h"
#include "player/media/ElementMakers.h"
#include "player/media/GstHandles.h"

namespace media {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

GstCaps* SniffContainer(const uint8_t* head, size_t size) {
  // ISO base media / QuickTime: the first box is "ftyp" of a sane size.
  if (size >= 16 && std::memcmp(head + 4, "ftyp", 4) == 0) {
    const uint32_t box = BigEndian32(head);
    if (box >= 16 && box <= 4096) return gst_caps_new_empty_simple("video/quicktime");
  }
  // EBML: the header element, then its DocType ("matroska" or "webm") within
  // the header's first bytes.
  if (size >= 8 && BigEndian32(head) == 0x1A45DFA3u) {
    const size_t span = std::min<size_t>(size, 64);
    const auto has = [&](const char* word) {
      const size_t n = std::strlen(word);
      for (size_t i = 4; i + n <= span; ++i)
        if (std::memcmp(head + i, word, n) == 0) return true;
      return false;
    };
    if (has("matroska")) return gst_caps_new_empty_simple("video/x-matroska");
    if (has("webm")) return gst_caps_new_empty_simple("video/webm");
  }
  return nullptr;
}

GstCaps* FindContainerType(const QString& path, int* readError) {
  if (readError) *readError = 0;
  // Opened by the name's bytes, whatever they are (platform/PathBytes.h).
  const int fd = ::open(platform::PathBytes(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (readError) *readError = errno;
    return nullptr;
  }
  QByteArray head(64 * 1024, Qt::Uninitialized);
  qsizetype got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && readError) *readError = errno;
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  head.truncate(got);
  if (head.isEmpty()) return nullptr;
  GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
  // The camera's own containers are known from a few bytes; the full type
  // finder would first load every plugin that can recognise a type.
  if (GstCaps* known = SniffContainer(reinterpret_cast<const uint8_t*>(head.constData()),
                                      static_cast<size_t>(head.size())))
    return known;
  QByteArray ext = QFileInfo(path).suffix().toLower().toLatin1();
  CapsRef caps(gst_type_find_helper_for_data_with_extension(
      nullptr, reinterpret_cast<const guint8*>(head.constData()), static_cast<gsize>(head.size()),
      ext.isEmpty() ? nullptr : ext.constData(), &probability));
  if (caps && probability < GST_TYPE_FIND_POSSIBLE) return nullptr;
  return caps.release();
}

GstElement* MakeDemuxer(const QString& path, const char* name) {
  CapsRef type(FindContainerType(path));
  if (!type) return nullptr;
  return CreateFirst(FactoriesFor(GST_ELEMENT_FACTORY_TYPE_DEMUXER, type.get()), name);
}

}  // namespace media
