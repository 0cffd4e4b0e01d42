#pragma once
// The background hand-over from a skinned dialog to its controls: after the
// dialog composes its background it gives every control the composition, and
// the control keeps a copy of exactly the part beneath it. Controls draw over
// that copy, so they can be translucent without asking the dialog to repaint.

class QImage;

namespace controls {

class IBGTransfer {
 public:
  virtual ~IBGTransfer() = default;
  // User-interface thread. `composed` is the dialog's whole client area in
  // client coordinates (1 picture pixel per logical pixel); it is only read
  // during the call.
  virtual void TransferBackground(const QImage& composed) = 0;
};

}  // namespace controls
