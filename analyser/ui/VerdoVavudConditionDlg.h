#pragma once
// CVerdoVavudConditionDlg: the "Analysis setting" dialog. It edits the main
// window's AnalysisSettings record; "Save" copies the controls into it and
// writes the settings file, "Cancel" (or closing) changes nothing.
// Controls carry their numbers as object names. UI thread only.

#include <QDialog>
#include <QString>

#include "analyser/analysis/AnalysisSettings.h"

class QLineEdit;
class QCheckBox;
class QComboBox;

namespace analysisui {

class CVerdoVavudConditionDlg : public QDialog {
  Q_OBJECT
 public:
  // settings: the record edited (owned by the caller, outlives the dialog);
  // workdir: where "Save" writes VerdoVavud.ini.
  CVerdoVavudConditionDlg(QWidget* parent, analysis::AnalysisSettings& settings, QString workdir);

  // The "Save" command: controls → record → file, then close.
  void Save();

  // Street addresses looked up online (OpenStreetMap's Nominatim) when the
  // map page has none: off unless switched on here. Kept apart from
  // VerdoVavud.ini, whose ten lines other copies of the program read.
  static bool OnlineAddresses(const QString& workdir);
  static bool SetOnlineAddresses(const QString& workdir, bool on);

 private:
  QLineEdit* Edit(int id, int x, int y, int value);
  analysis::AnalysisSettings& settings_;
  QString workdir_;
  QLineEdit *speed_, *minute_, *second_, *up_, *down_, *unit_;
  QCheckBox *idle_, *online_;
  QComboBox* unitOfSpeed_;
};

// The decimal rule of the settings: optional sign, leading digits; anything
// else ends the number, no digits give 0.
int DecimalValue(const QString& text);

}  // namespace analysisui
