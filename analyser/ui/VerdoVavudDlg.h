#pragma once
// CVerdo_VavudDlg: the analyser's main window. It owns the settings record,
// the seven result tabs and their map page hosts, and runs the analysis.
//
// The run's parsing and detection go to a worker thread while the window
// shows which file is being read and stays responsive; button 1007 stays
// disabled until the run ends and the tabs are filled (the tabs' page calls
// do not wait: a tab counts as filled when the page has answered the address
// it shows). The pages are called on the UI thread only
// (the worker's distance batches are queued here by PageBridge). Closing the
// window during a run cancels the run and closes once it has stopped; a
// cancelled run leaves no files. The shown result (with its own folder of
// event files) stays until a later run with data replaces it.
// UI thread only.

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/AnalysisSettings.h"
#include "analyser/ui/PageBridge.h"
#include "analyser/ui/RunMarks.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QThread;

namespace analysisui {

struct ReportContent;
class EventRowMaker;
class CTabListPage;
class CTabTourDiaryDlg;
class CTabParkDlg;
class CTabOverSpeedDlg;
class CTabAccelDlg;
class CTabDecelDlg;
class CTabTourReportDlg;
class CTabVerdoVavudIndexDlg;

class CVerdo_VavudDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Verdo Driving Analysis";
  static constexpr int kWidth = 992, kHeight = 802;  // 567 × 428 dialog units

  // workdir: the per-user folder of the settings files (criteria and
  // options); pageFolder: where the map pages are (the program's folder);
  // tempRoot: where the run's "Temp" goes (empty: workdir).
  CVerdo_VavudDlg(QString workdir, QString pageFolder, QWidget* parent = nullptr,
                  QString tempRoot = QString());
  ~CVerdo_VavudDlg() override;

  // The commands, callable without their dialogs.
  void RunAnalysis();         // 1007
  void SetLogKind(int kind);  // 1021 / 1022
  // The kind for this session only (not saved).
  void SetLogKindForRun(int kind);
  // Started with no folder (or one without logs of the kind): a mounted card
  // with logs is used for this session.
  void LookForCardWhenEmpty();
  bool SetDataPath(const QString& folder);  // 1005 after the folder dialog
  // The log folder for this session only: the saved settings keep theirs
  // (a folder handed over on the command line). False when the name cannot
  // be used.
  bool UseDataPathForRun(const QString& folder);
  void ExportCurrentTab(const QString& folder);  // 1001 after the folder dialog
  void Browse();                                 // 1005 with its dialog
  void ConvertToExcel();                         // 1001 with its dialog
  void OpenSettings();                           // 1003
  void OpenProgramInfo();                        // 1002
  void Print();                                  // 1000
  // Draws the report on a printer the print dialog set up (a PDF file when
  // the user chose "Print to file"). False, with a message, when it fails.
  bool PrintReport(const ReportContent& content, QPrinter& printer);

  // A double-clicked event row: the recording on the card (the folder above
  // the log folder) that covers the moment is shown in the player, started
  // or asked through its single-instance channel; the status line says which
  // file and time, or that none covers it.
  void ShowFootage(const QDateTime& moment);
  // The player program ShowFootage starts (tests point it elsewhere).
  void SetPlayerProgram(const QString& program) { playerProgram_ = program; }
  // The status line's text (the label beside the progress bar).
  QString StatusText() const;

  // From the press of Verdo until runFinished.
  bool IsRunning() const { return worker_ != nullptr || tabsFilling_ > 0; }
  const analysis::AnalysisSettings& Settings() const { return settings_; }
  analysis::AnalysisSettings& Settings() { return settings_; }
  // The result the tabs show (null before the first run with data).
  const analysis::AnalysisResult* Shown() const { return shown_.get(); }
  PageBridge& Bridge() { return bridge_; }
  QTabWidget* Tabs() const { return tabs_; }
  CTabListPage* ListPage(int index) const;
  CTabVerdoVavudIndexDlg* ScoreSheet() const { return scoreSheet_; }
  QDateEdit* FromPicker() const { return from_; }
  QDateEdit* ToPicker() const { return to_; }
  // The message of the last run that showed one (tests read it; the user
  // saw it in a message box).
  const QString& LastMessage() const { return lastMessage_; }
  // Message boxes can be switched off for tests; the message is kept.
  void SetShowMessages(bool on) { showMessages_ = on; }

 signals:
  // The worker has ended; the tabs fill next (on this thread).
  void runEnded();
  // The tabs are filled (or the run's message shown).
  void runFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  // The designed size, or less when the screen is smaller.
  QSize FittingSize() const;
  void OnRunFinished(std::shared_ptr<analysis::AnalysisResult> result,
                     std::future<QString> tripsScript, std::shared_ptr<EventRowMaker> rows);
  // Runs step on a later turn of the event loop, after the input waiting.
  void OnLaterTurn(std::function<void()> step);
  // A list tab has its page's answers; the last one ends the run.
  void OnTabFilled();
  void EndRun();
  void OnFileStarted(int index, int count, const QString& fileName);
  void ShowMessage(const QString& text);
  // Tells the pages whether they may look addresses up online.
  void ApplyOnlineAddresses();

  QString workdir_, tempRoot_, pageFolder_;
  QString savedDataPath_;       // the folder the settings file keeps
  QWidget* content_ = nullptr;  // the page the controls sit on
  analysis::AnalysisSettings settings_;
  PageBridge bridge_;
  QRadioButton *gps_, *csv_;
  QLineEdit* path_;
  QDateEdit *from_, *to_;
  QPushButton* verdo_;
  QPushButton* excel_ = nullptr;
  QProgressBar* progress_;
  QLabel* reading_;
  QTabWidget* tabs_;
  CTabTourDiaryDlg* travel_;
  CTabParkDlg* park_;
  CTabOverSpeedDlg* over_;
  CTabAccelDlg* accel_;
  CTabDecelDlg* decel_;
  CTabTourReportDlg* report_;
  CTabVerdoVavudIndexDlg* scoreSheet_;

  QThread* worker_ = nullptr;
  int tabsFilling_ = 0;  // list tabs still waiting for their page's answer
  std::shared_ptr<std::atomic<bool>> cancel_;
  bool closeAfterRun_ = false;
  std::shared_ptr<analysis::AnalysisResult> shown_;
  bool lastRunHadData_ = false;
  QString lastMessage_;
  // What the running analysis looks at, for its "Cannot find" detail.
  QString runFolder_;
  int runKind_ = 0;
  QDate runFrom_, runTo_;
  bool showMessages_ = true;
  RunMarks marks_;
  QString playerProgram_;
};

}  // namespace analysisui
