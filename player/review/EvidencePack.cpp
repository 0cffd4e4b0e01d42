/*
 * Builds an evidence pack in a hidden folder beside its destination and renames it into place as
 * the last step that can fail the call. The input is checked and every recording loaded before
 * anything is created on disk, and each recording is cut to the stretch that lies in the range.
 * From there the order matters: stills are grabbed from the finished clips, the summary needs the
 * checksums of the files already there, and the checksum list needs the summary. Two clocks run
 * through the code, the trip's and each recording's own, and Part carries the values that convert
 * between them.
 */
#include "player/review/EvidencePack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "player/capture/ClipCopy.h"
#include "player/capture/OverlayExport.h"
#include "player/capture/TelemetryOverlay.h"
#include "player/recordings/Trips.h"
#include "player/review/EventMarkers.h"
#include "player/review/FrameGrab.h"
#include "player/review/PackSummary.h"
#include "player/review/TrackFiles.h"
#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"

namespace review {

namespace {

// The error number is a parameter, so a caller can save errno before a close() that might change
// it.
QString SystemError(const QString& what, int err) {
  return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

// A new file in the pack, written whole and flushed; it must not exist.
bool WriteNewFile(const QString& path, const QByteArray& bytes, QString* error) {
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL makes an existing name an error instead of truncating it, and a symbolic link at that
  // name is refused too. On a later failure the partial file stays behind; the caller's folder
  // guard removes it.
  const int fd =
      ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    *error = SystemError(QStringLiteral("cannot create ") + QFileInfo(path).fileName(), errno);
    return false;
  }
  qsizetype done = 0;
  while (done < bytes.size()) {
    // write() may take only part of the data, so the loop goes on from the count done so far.
    // Empty input skips the loop and leaves an empty file.
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk; otherwise the loop
      // could spin for ever.
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      *error = SystemError(QStringLiteral("cannot write ") + QFileInfo(path).fileName(), err);
      return false;
    }
    done += n;
  }
  if (::fdatasync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    *error = SystemError(QStringLiteral("cannot write ") + QFileInfo(path).fileName(), err);
    return false;
  }
  // Some file systems report a failed write only at close, so this result counts as well.
  if (::close(fd) != 0) {
    *error = SystemError(QStringLiteral("cannot write ") + QFileInfo(path).fileName(), errno);
    return false;
  }
  return true;
}

// Flushes a file or folder someone else wrote to the device.
bool Sync(const QString& path, bool folder, QString* error) {
  const int fd = ::open(QFile::encodeName(path).constData(),
                        (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  // When open fails, fsync is not reached and errno still belongs to the open; the descriptor is
  // then negative and must not be closed.
  if (fd < 0 || ::fsync(fd) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    *error = SystemError(QStringLiteral("cannot flush ") + QFileInfo(path).fileName(), err);
    return false;
  }
  ::close(fd);
  return true;
}

// The SHA-256 of a file as it lies on the device, read back, lower-case hex.
bool Sha256(const QString& path, QString* hex, qint64* bytes, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read back ") + QFileInfo(path).fileName();
    return false;
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Reads from the open file to its end; a read error makes it return false, so a partial sum is
  // never handed out.
  if (!hash.addData(&file)) {
    *error = QStringLiteral("cannot read back ") + QFileInfo(path).fileName();
    return false;
  }
  *hex = QString::fromLatin1(hash.result().toHex());
  *bytes = file.size();
  return true;
}

// The hidden folder the pack is built in, beside its final place.
bool MakeBuildFolder(const QString& folder, QString* temp, QString* error) {
  const QFileInfo info(folder);
  // The build folder shares the parent of the final folder because a rename cannot cross file
  // systems.
  const QString parent = info.absolutePath();
  // Shared by all calls in the process, so two builds never draw the same number; the process id
  // in the name separates processes.
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = parent + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".part-%1-%2").arg(::getpid()).arg(serial.fetch_add(1));
    if (::mkdir(QFile::encodeName(*temp).constData(), 0755) == 0) return true;
    // Only a name already taken is worth another try with the next number. Any other error, such
    // as a read-only parent, would come back each time.
    if (errno != EEXIST) break;
  }
  *error = SystemError(QStringLiteral("cannot create the pack folder"), errno);
  return false;
}

// A file name part that is safe in any file system: letters, digits, "-",
// "_" and "."; anything else becomes "_".
QString SafeName(const QString& name) {
  QString out;
  // Works per UTF-16 unit: "Tür 1.mp4" becomes "T_r_1.mp4", and a character outside the basic
  // plane becomes two underscores.
  for (const QChar c : name)
    out += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_' || c == u'.'
               ? c
               : QChar(u'_');
  return out.isEmpty() ? QStringLiteral("recording") : out;
}

// The word ends up in the still's file name, so it must stay free of characters such as a slash.
QString KindWord(MarkerKind kind) {
  switch (kind) {
    case MarkerKind::kShock:
      return QStringLiteral("shock");
    case MarkerKind::kEventStart:
      return QStringLiteral("event");
    case MarkerKind::kHardBraking:
      return QStringLiteral("braking");
    case MarkerKind::kHardAcceleration:
      return QStringLiteral("acceleration");
  }
  // Reached only by a value outside the listed kinds; the switch has no default, so compilers can
  // warn when a new kind is not handled.
  return QStringLiteral("event");
}

// One recording and the stretch of it that the pack covers. It can only be moved, since it owns
// its telemetry.
struct Part {
  QString path;
  QString name;  // file name
  // Held by pointer, so the telemetry keeps its address when the Part moves from one vector to
  // another.
  std::unique_ptr<telemetry::CTextData> data;
  // Counted from the trip's zero; a time within the range is this plus the recording's own time,
  // minus the start of the range.
  double startSeconds = 0.0;  // where the recording starts on the range's clock
  double durationSeconds = 0.0;
  // This and toSeconds count from the recording's own start, not from the trip's.
  double fromSeconds = 0.0;  // the part of the recording in the range
  double toSeconds = 0.0;
  int videoStreams = 0;
  // Empty until the clip step sets it; the stills step uses it to find the clip again.
  QString clip;  // the clip's name in the pack
};

// The moment of the range's start from the first dated fix in it.
QDateTime StartMoment(const std::vector<Part>& parts, double rangeFrom) {
  for (const Part& p : parts) {
    for (const telemetry::CGPSData& f : p.data->GpsFixes()) {
      const double t = f.time / 1000.0;
      if (t < p.fromSeconds || t > p.toSeconds) continue;
      const QDateTime m = capture::FixUtc(f);
      if (!m.isValid()) continue;
      // Steps back from the fix to the range's start. With a part starting at 60 s, a fix 12 s
      // into it and a range from 65 s, the fix lies 7 s into the range, so 7000 ms are taken off
      // its time.
      const double onRange = p.startSeconds + t - rangeFrom;
      return m.addMSecs(-qint64(std::llround(onRange * 1000)));
    }
  }
  // An invalid QDateTime tells the caller that no fix in the range carries a date.
  return {};
}

}  // namespace

PackResult MakeEvidencePack(const PackRequest& request, const std::function<bool(double)>& progress,
                            QString* errorText) {
  // The helpers write through their error pointer unchecked, so they get this local; fail() passes
  // the text on only if the caller gave a place for it.
  QString error;
  const auto fail = [&](const QString& why) {
    if (errorText) *errorText = why;
    return PackResult::kFailed;
  };
  if (request.recordings.empty()) return fail(QStringLiteral("no recording was given"));
  if (request.folder.isEmpty()) return fail(QStringLiteral("no pack folder was given"));
  // Written as a negation so that NaN is refused too.
  if (!(request.fromSeconds >= 0))
    return fail(QStringLiteral("the range must start at 0 s or later"));
  if (request.toSeconds >= 0 && request.toSeconds <= request.fromSeconds)
    return fail(QStringLiteral("the range ends before it starts"));
  {
    struct stat st {};
    // lstat does not follow links, so even a dangling link counts as taken. Any error but "no such
    // entry" also stops here, because the name cannot then be known to be free.
    if (::lstat(QFile::encodeName(request.folder).constData(), &st) == 0 || errno != ENOENT)
      return fail(QStringLiteral("the pack folder already exists: ") + request.folder);
    const QFileInfo parent(QFileInfo(request.folder).absolutePath());
    if (!parent.isDir())
      return fail(QStringLiteral("the folder to put the pack in does not exist"));
  }

  // The recordings, end to end, and the part of each in the range.
  if (!request.offsets.empty() && request.offsets.size() != request.recordings.size())
    return fail(QStringLiteral("the trip's offsets do not match its recordings"));
  std::vector<Part> all;
  double clock = 0.0;
  for (size_t i = 0; i < request.recordings.size(); ++i) {
    const QString& path = request.recordings[i];
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
      return fail(SystemError(QStringLiteral("cannot open ") + path, errno));
    // Folders, pipes and devices are turned away before the loader opens them.
    if (!S_ISREG(st.st_mode)) return fail(path + QStringLiteral(": not a regular file"));
    telemetry::StreamSource source;
    if (!source.Load(path.toStdString()))
      return fail(path + QStringLiteral(": not a recording (") +
                  QString::fromLatin1(telemetry::LoadResultName(source.LastLoadResult())) +
                  QStringLiteral(")"));
    Part p;
    p.path = path;
    p.name = QFileInfo(path).fileName();
    p.data = std::make_unique<telemetry::CTextData>();
    p.data->Load(source);
    p.videoStreams = source.VideoPinCount();
    p.durationSeconds = double(source.DurationMs()) / 1000.0;
    // Without offsets the recordings are laid end to end: three of 60 s start at 0, 60 and 120.
    p.startSeconds = request.offsets.empty() ? clock : request.offsets[i];
    // Equal starts pass and gaps are allowed; only a step back in time is refused.
    if (!all.empty() && p.startSeconds < all.back().startSeconds)
      return fail(QStringLiteral("the trip's recordings are not in time order"));
    // After the loop this holds the end of the last recording, which bounds the range below.
    clock = p.startSeconds + p.durationSeconds;
    if (p.videoStreams < 1) return fail(path + QStringLiteral(": the recording has no video"));
    all.push_back(std::move(p));
  }
  const double rangeFrom = request.fromSeconds;
  const double rangeTo = request.toSeconds < 0 ? clock : std::min(request.toSeconds, clock);
  if (rangeFrom >= clock)
    return fail(QStringLiteral("the range starts at or after the end of the recordings"));
  std::vector<Part> parts;
  for (Part& p : all) {
    // Cuts the range to this recording and moves it to the recording's own clock. For a range of
    // 50 to 130 s over three 60 s recordings, the stretches are 50 to 60, 0 to 60 and 0 to 10.
    const double from = std::max(rangeFrom, p.startSeconds) - p.startSeconds;
    const double to = std::min(rangeTo, p.startSeconds + p.durationSeconds) - p.startSeconds;
    // A sliver of less than a frame is no part of the range.
    if (to - from < 0.05) continue;
    p.fromSeconds = from;
    p.toSeconds = to;
    parts.push_back(std::move(p));
  }
  if (parts.empty()) return fail(QStringLiteral("the range holds no recording"));

  QString temp;
  if (!MakeBuildFolder(request.folder, &temp, &error)) return fail(error);
  // Removes the build folder on every return from here on, unless keep was set.
  struct RemoveTemp {
    QString path;
    bool keep = false;
    ~RemoveTemp() {
      if (!keep) QDir(path).removeRecursively();
    }
  } removeTemp{temp};

  // Steps: a clip and a copy per part, then the rest.
  const double steps = double(parts.size()) * 2 + 2;
  double stepsDone = 0;
  bool cancelled = false;
  const auto report = [&](double within) {
    if (!progress) return true;
    // The flag stays set once the callback has declined, so a cancel is still seen when the called
    // step reports some other result.
    if (!progress(std::clamp((stepsDone + within) / steps, 0.0, 1.0))) cancelled = true;
    return !cancelled;
  };
  const auto cancelledResult = [&] {
    if (errorText) errorText->clear();
    return PackResult::kCancelled;
  };

  // The clips: both cameras when the recording has them.
  for (Part& p : parts) {
    if (!report(0)) return cancelledResult();
    p.clip = QStringLiteral("clip-") + SafeName(QFileInfo(p.name).completeBaseName()) +
             QStringLiteral(".mp4");
    capture::ExportRequest clip;
    clip.source = p.path;
    clip.target = temp + u'/' + p.clip;
    clip.channel =
        p.videoStreams >= 2 ? capture::ExportChannel::kBoth : capture::ExportChannel::kFront;
    clip.overlay = true;
    clip.fromSeconds = p.fromSeconds;
    clip.toSeconds = p.toSeconds;
    QString why;
    const capture::ExportResult r = capture::ExportRecording(
        clip, [&](double f) { return report(f); }, &why);
    if (r == capture::ExportResult::kCancelled || cancelled) return cancelledResult();
    if (r != capture::ExportResult::kDone)
      return fail(p.name + QStringLiteral(": the clip: ") + why);
    ++stepsDone;
  }

  // The untouched originals.
  const QString originals = temp + QStringLiteral("/original");
  if (::mkdir(QFile::encodeName(originals).constData(), 0755) != 0)
    return fail(SystemError(QStringLiteral("cannot create the originals' folder"), errno));
  for (const Part& p : parts) {
    if (!report(0)) return cancelledResult();
    QString why;
    const capture::CopyResult r = capture::CopyFileWhole(
        p.path, originals + u'/' + SafeName(p.name),
        [&](int64_t done, int64_t total) { return report(total > 0 ? double(done) / total : 0); },
        &why);
    if (r == capture::CopyResult::kCancelled || cancelled) return cancelledResult();
    if (r != capture::CopyResult::kDone)
      return fail(p.name + QStringLiteral(": the original: ") + why);
    ++stepsDone;
  }
  if (!report(0)) return cancelledResult();

  // The telemetry of the range.
  std::vector<TrackPart> track;
  for (const Part& p : parts) {
    TrackPart t;
    t.recordingName = p.name;
    // Borrowed pointer: parts must outlive track and keep its telemetry.
    t.data = p.data.get();
    t.fromMs = uint32_t(std::lround(p.fromSeconds * 1000));
    t.toMs = uint32_t(std::lround(p.toSeconds * 1000));
    // Where the stretch begins within the range: for a range from 50 s, a second recording
    // starting at 60 s gets 10.
    t.offsetSeconds = p.startSeconds + p.fromSeconds - rangeFrom;
    track.push_back(t);
  }
  const QString trackName = parts.size() == 1 ? QFileInfo(parts.front().name).completeBaseName()
                                              : QFileInfo(parts.front().name).completeBaseName() +
                                                    QStringLiteral(" to ") +
                                                    QFileInfo(parts.back().name).completeBaseName();
  if (!WriteNewFile(temp + QStringLiteral("/track.gpx"), WriteGpx(trackName, track), &error) ||
      !WriteNewFile(temp + QStringLiteral("/telemetry.csv"), WriteTelemetryCsv(track), &error))
    return fail(error);

  // The events and a still of each from its clip.
  PackSummaryInput summary;
  // The first recording's rule is applied to all parts, so one threshold holds for the whole pack
  // and matches the sentence in the summary.
  const ShockRule rule = ShockRuleForRecording(parts.front().path);
  summary.shockRule =
      rule.enabled ? QStringLiteral("Shocks: G-sensor strength above %1 g (%2).")
                         .arg(rule.thresholdG, 0, 'f', 2)
                         .arg(rule.source.isEmpty() ? QStringLiteral("the camera's factory level")
                                                    : QStringLiteral("the card's G-sensor level"))
                   : QStringLiteral("Shocks: the card's G-sensor is off; none are marked.");
  int still = 0;
  for (const Part& p : parts) {
    for (const Marker& m : FindMarkers(p.path, *p.data, rule)) {
      // Markers are found over the whole recording, on its own clock; those outside the stretch
      // have no picture in the clip.
      if (m.seconds < p.fromSeconds || m.seconds > p.toSeconds) continue;
      SummaryEvent e;
      e.marker = m;
      // Moved to the range's clock for the summary, while m keeps the recording's time for finding
      // the picture.
      e.marker.seconds = p.startSeconds + m.seconds - rangeFrom;
      e.recordingName = p.name;
      QImage picture;
      QString why;
      // The clip starts at the part's start; its last frame is a little
      // before its end.
      const double inClip =
          std::min(m.seconds - p.fromSeconds, std::max(0.0, p.toSeconds - p.fromSeconds - 0.05));
      // The time is capped 0.05 s before the clip's end: in a stretch from 50 to 60 s, a marker at
      // 60 is taken at 9.95. A still that cannot be made fails the whole pack.
      if (GrabPicture(temp + u'/' + p.clip, inClip, &picture, &why)) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(92);
        if (!writer.write(picture))
          return fail(QStringLiteral("cannot make a still: ") + writer.errorString());
        e.still = QStringLiteral("still-%1-%2.jpg")
                      .arg(++still, 2, 10, QChar(u'0'))
                      .arg(KindWord(m.kind));
        if (!WriteNewFile(temp + u'/' + e.still, jpeg, &error)) return fail(error);
      } else {
        return fail(QStringLiteral("cannot make the still of an event: ") + why);
      }
      summary.events.push_back(e);
    }
  }

  // The summary lists every file before it and its sum; SHA256SUMS lists
  // them and the summary.
  QStringList names;
  {
    // Neither summary.pdf nor SHA256SUMS exists yet, so the listing cannot include them.
    QDir dir(temp);
    for (const QString& n : dir.entryList(QDir::Files, QDir::Name)) names << n;
    for (const QString& n : QDir(originals).entryList(QDir::Files, QDir::Name))
      names << QStringLiteral("original/") + n;
  }
  for (const QString& n : names) {
    SummaryFile f;
    f.name = n;
    if (!Sha256(temp + u'/' + n, &f.sha256, &f.bytes, &error)) return fail(error);
    summary.files.push_back(f);
  }
  summary.title = trackName;
  // Goes by the recordings given, not by the parts in the range, so a short range within one
  // recording of a trip still counts as a trip.
  summary.trip = request.recordings.size() > 1;
  summary.startUtc = StartMoment(parts, rangeFrom);
  if (!summary.startUtc.isValid()) {
    // No fix dates the range: the camera's clock in the first file's name.
    if (const auto named = recordings::NameTime(parts.front().name)) {
      const QDateTime wall = *named;  // the camera's wall time, held as UTC
      // Nine hours come off the wall time to give UTC, then the distance into the first part is
      // added: a name time of 09:30:00 with the range starting 50 s in gives 00:30:50.
      summary.startUtc = wall.addSecs(-9 * 3600).addMSecs(
          qint64(std::llround((rangeFrom - parts.front().startSeconds) * 1000)));
      summary.startFromName = true;
    }
  }
  // Includes gaps between recordings, so it can exceed the summed length of the clips.
  summary.durationSeconds = rangeTo - rangeFrom;
  summary.fromSeconds = rangeFrom;
  summary.toSeconds = rangeTo;
  for (const Part& p : parts) {
    for (const telemetry::CGPSData& f : p.data->GpsFixes()) {
      const double t = f.time / 1000.0;
      if (t < p.fromSeconds || t > p.toSeconds) continue;
      // A fix without a position still gives a point at speed 0, while the route takes valid fixes
      // only.
      summary.speed.emplace_back(p.startSeconds + t - rangeFrom, f.valid ? f.GetSpeed() : 0.0);
      if (f.valid) summary.route.emplace_back(f.GetLongitude(), f.GetLatitude());
    }
  }
  const QString pdf = temp + QStringLiteral("/summary.pdf");
  {
    // QPdfWriter makes its file through QFile; the name must be new.
    struct stat st {};
    if (::lstat(QFile::encodeName(pdf).constData(), &st) == 0)
      return fail(QStringLiteral("summary.pdf appeared in the pack folder"));
  }
  // The PDF does not go through WriteNewFile, so it needs its own flush.
  if (!WritePackSummaryPdf(summary, pdf, &error) || !Sync(pdf, false, &error)) return fail(error);
  SummaryFile pdfSum;
  pdfSum.name = QStringLiteral("summary.pdf");
  if (!Sha256(pdf, &pdfSum.sha256, &pdfSum.bytes, &error)) return fail(error);
  if (pdfSum.bytes == 0) return fail(QStringLiteral("the summary came out empty"));
  // The PDF is already drawn, so this entry reaches only the checksum list; a file cannot hold its
  // own sum.
  summary.files.push_back(pdfSum);
  std::sort(summary.files.begin(), summary.files.end(),
            [](const SummaryFile& a, const SummaryFile& b) { return a.name < b.name; });
  QByteArray sums;
  for (const SummaryFile& f : summary.files)
    sums += f.sha256.toLatin1() + "  " + QFile::encodeName(f.name) + '\n';
  if (!WriteNewFile(temp + QStringLiteral("/SHA256SUMS"), sums, &error)) return fail(error);
  if (!report(1.0)) return cancelledResult();

  // Complete: the folders flushed, then the pack under its name, never over
  // anything that took that name meanwhile.
  if (!Sync(originals, true, &error) || !Sync(temp, true, &error)) return fail(error);
  // The check for an existing name and the rename are one atomic step, which the lstat at the
  // start cannot offer. A file system that does not support the flag makes the call fail.
  if (::renameat2(AT_FDCWD, QFile::encodeName(temp).constData(), AT_FDCWD,
                  QFile::encodeName(request.folder).constData(), RENAME_NOREPLACE) != 0)
    return fail(SystemError(QStringLiteral("cannot put the pack in place"), errno));
  removeTemp.keep = true;
  QString ignored;
  // Makes the new name itself durable. The pack is already in place, so a failure here does not
  // change the result.
  Sync(QFileInfo(request.folder).absolutePath(), true, &ignored);
  // The answer is ignored, as it is too late to cancel.
  if (progress) progress(1.0);
  return PackResult::kDone;
}

}  // namespace review
