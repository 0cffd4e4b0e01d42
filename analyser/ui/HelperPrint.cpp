/*
 * Grabs a widget, children included, and converts it to an image.
 */
#include "analyser/ui/HelperPrint.h"

#include <QWidget>

namespace analysisui {

QImage CHelperPrint::Snapshot(QWidget* window) {
  return window ? window->grab().toImage() : QImage();
}

}  // namespace analysisui
