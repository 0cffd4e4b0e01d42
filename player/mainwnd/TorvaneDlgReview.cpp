// The main window's review aids on the time slider: the export range marked
// with I and O (cleared with Esc) and shown as a band.

#include <QCoreApplication>

#include "player/controls/VxSlider.h"
#include "player/mainwnd/ReadOut.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/mainwnd/TorvaneDlgParts.h"

namespace mainwnd {

void CTorvaneDlg::MarkRange(KeyCommand command) {
  if (command == KeyCommand::kClearRange) {
    range_.Clear();
  } else {
    // Nothing open, nothing to mark.
    if (!RecordingOpen()) return;
    const int64_t at = engineAdapter_->Position().count();
    if (command == KeyCommand::kMarkIn)
      range_.MarkIn(at);
    else
      range_.MarkOut(at);
  }
  ShowRange();
}

void CTorvaneDlg::ShowRange() {
  controls::VxSlider* slider = FindSlider(key::kSliderTime);
  if (!slider) return;
  const auto clamp = [](int64_t ms) { return int(std::min<int64_t>(ms, INT32_MAX)); };
  slider->SetBand(range_.InMs() < 0 ? -1 : clamp(range_.InMs()),
                  range_.OutMs() < 0 ? -1 : clamp(range_.OutMs()));
  // A screen reader hears the range with the slider.
  QString said;
  if (range_.IsSet()) {
    const QString from = FormatDuration(milliseconds(std::max<int64_t>(0, range_.InMs())));
    const QString to = range_.OutMs() < 0 ? QCoreApplication::translate("Torvane", "最後")
                                          : FormatDuration(milliseconds(range_.OutMs()));
    said = QCoreApplication::translate("Torvane", "書き出す範囲 %1〜%2").arg(from, to);
  }
  if (slider->accessibleDescription() != said) slider->setAccessibleDescription(said);
}

}  // namespace mainwnd
