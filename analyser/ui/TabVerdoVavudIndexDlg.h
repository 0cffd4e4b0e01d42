#pragma once
// CTabVerdoVavudIndexDlg: the score sheet, the seventh tab. Shows the run's
// penalties, the score with its progress bar and grade picture, and the chart
// of average speed by date. UI thread only.

#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/AnalysisSettings.h"
#include "analyser/analysis/Report.h"

class QLabel;
class QProgressBar;

namespace analysisui {

class MLineChartCtrl;

class CTabVerdoVavudIndexDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CTabVerdoVavudIndexDlg(QWidget* parent);

  // Sets the texts, the picture, the progress bar, the score text and the
  // chart from a run (its report rows already moved by the display offset).
  void ShowScoreSheet(const analysis::AnalysisSettings& settings,
                      const analysis::AnalysisResult& shown);

  MLineChartCtrl* Chart() const { return chart_; }
  QLabel* Label(int id) const;
  QProgressBar* Progress() const { return progress_; }
  // The grade picture shown ('-' before the first run).
  char ShownGrade() const { return grade_; }

  // The resource of a grade's picture (144: no letter).
  static QString GradePicture(char grade);

  // The sheet's lines as shown, top to bottom.
  QStringList SheetTexts() const;
  // Why the score is what it is (empty before the first run).
  QStringList Explanation() const { return explanation_; }
  QLabel* ExplanationLabel() const { return explain_; }

 signals:
  // The user asked to see the criteria behind the score.
  void criteriaRequested();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QLabel* picture_;
  QProgressBar* progress_;
  QLabel* score_;
  MLineChartCtrl* chart_;
  QLabel* explain_;
  QLabel* chartLabel_;
  QStringList explanation_;
  char grade_ = '-';
};

}  // namespace analysisui
