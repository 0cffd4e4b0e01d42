/*
 * Loads the read-out pictures from the program's resources and hands them out by picture number.
 * Load takes the file name from ResourceName and the required size from ReadOutPictureSize for
 * each number in turn, and a single mismatch empties the whole set. At can therefore return a null
 * image, both for a number out of range and after a failed load.
 */
#include "player/mainwnd/ReadOutPictures.h"

#include <QString>

// The resources live in this static library; without an explicit reference
// the linker would leave their registration out of the program.
static void InitReadOutResources() { Q_INIT_RESOURCE(readouts); }

namespace mainwnd {

namespace {

QString ResourceName(int32_t picture) {
  if (picture >= kBigDigit0 && picture <= kBigDigit0 + 9)
    return QStringLiteral("speed_%1").arg(picture - kBigDigit0);
  // Picture 15 is small digit 15 − 13 = 2, hence "time_2".
  if (picture >= kSmallDigit0 && picture <= kSmallDigit0 + 9)
    return QStringLiteral("time_%1").arg(picture - kSmallDigit0);
  switch (picture) {
    case kBigDash:
      return QStringLiteral("speed_dash");
    case kUnitKmh:
      return QStringLiteral("unit_kmh");
    case kUnitMph:
      return QStringLiteral("unit_mph");
    case kSmallColon:
      return QStringLiteral("time_colon");
    case kSmallSlash:
      return QStringLiteral("time_slash");
    default:
      return QString();
  }
}

}  // namespace

QSize ReadOutPictureSize(int32_t picture) {
  if ((picture >= kBigDigit0 && picture <= kBigDigit0 + 9) || picture == kBigDash) return {20, 26};
  if (picture == kUnitKmh || picture == kUnitMph) return {52, 15};
  if (picture >= kSmallDigit0 && picture <= kSmallDigit0 + 9) return {7, 9};
  if (picture == kSmallColon) return {4, 9};
  if (picture == kSmallSlash) return {5, 11};
  return {};
}

bool ReadOutPictures::Load() {
  // Has to precede the first ":/readouts/" lookup, which finds only registered resources.
  InitReadOutResources();
  loaded_ = false;
  for (int32_t i = 0; i < kReadOutPictureCount; ++i) {
    QImage image(QStringLiteral(":/readouts/%1.png").arg(ResourceName(i)));
    if (image.isNull() || image.size() != ReadOutPictureSize(i)) {
      // Drops the pictures stored so far, so a failed load leaves no partial set.
      images_ = {};
      return false;
    }
    images_[size_t(i)] = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  loaded_ = true;
  return true;
}

const QImage& ReadOutPictures::At(int32_t picture) const {
  // Static because the caller receives a reference that must outlive this call.
  static const QImage kNone;
  if (picture < 0 || picture >= kReadOutPictureCount) return kNone;
  return images_[size_t(picture)];
}

}  // namespace mainwnd
