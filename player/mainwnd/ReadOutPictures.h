#pragma once
// The read-out pictures the player carries (drawn from SVG at build time):
// large seven-segment digits and dash (20 × 26), the two unit pictures
// (52 × 15), small digits (7 × 9), colon (4 × 9) and slash (5 × 11). Loaded
// once by the main window's initialisation; copied, never scaled.

#include <QImage>
#include <array>

#include "player/mainwnd/ReadOut.h"

namespace mainwnd {

class ReadOutPictures {
 public:
  // Loads every picture from the program's resources. False (and every
  // picture null) when one is missing, which only a broken build can cause.
  bool Load();
  const QImage& At(int32_t picture) const;
  bool IsLoaded() const { return loaded_; }

 private:
  std::array<QImage, kReadOutPictureCount> images_;
  bool loaded_ = false;
};

// The picture's size as the read-out layout places it.
QSize ReadOutPictureSize(int32_t picture);

}  // namespace mainwnd
