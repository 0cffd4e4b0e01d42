#include "analyser/ui/VerdoVavudDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <future>

#include "analyser/analysis/ExportTab.h"
#include "analyser/analysis/Report.h"
#include "analyser/ui/EventRows.h"
#include "analyser/ui/FootageLink.h"
#include "analyser/ui/HelperPrint.h"
#include "analyser/ui/LogDays.h"
#include "analyser/ui/ProgramInfoDlg.h"
#include "analyser/ui/ReportPdf.h"
#include "analyser/ui/TabPages.h"
#include "analyser/ui/TabVerdoVavudIndexDlg.h"
#include "analyser/ui/VerdoVavudConditionDlg.h"
#include "platform/Volumes.h"

namespace analysisui {

namespace {

// Hands back the same pointer with its own type, so a widget can be created, numbered and assigned
// in one expression.
template <class W>
W* Numbered(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

// Tells the window which file is read (queued to the UI thread) and passes
// the window's cancel request to the run.
class WindowObserver : public analysis::RunObserver {
 public:
  WindowObserver(QPointer<CVerdo_VavudDlg> dlg, std::shared_ptr<std::atomic<bool>> cancel,
                 std::function<void(int, int, QString)> report, const RunMarks* marks,
                 std::shared_ptr<EventRowMaker> rows)
      : dlg_(std::move(dlg)),
        cancel_(std::move(cancel)),
        report_(std::move(report)),
        marks_(marks),
        rows_(std::move(rows)) {}
  void FileStarted(int index, int count, const QString& fileName) override {
    if (marks_ && marks_->On())
      marks_->Mark(qPrintable(QStringLiteral("file %1 started").arg(index)));
    report_(index, count, fileName);
  }
  bool Cancelled() override { return cancel_->load(); }
  void EventsWritten(analysis::EventText text) override { rows_->Add(std::move(text)); }

 private:
  QPointer<CVerdo_VavudDlg> dlg_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::function<void(int, int, QString)> report_;
  const RunMarks* marks_;
  std::shared_ptr<EventRowMaker> rows_;
};

}  // namespace

CVerdo_VavudDlg::CVerdo_VavudDlg(QString workdir, QString pageFolder, QWidget* parent,
                                 QString tempRoot)
    : QDialog(parent),
      workdir_(std::move(workdir)),
      tempRoot_(tempRoot.isEmpty() ? workdir_ : std::move(tempRoot)),
      pageFolder_(std::move(pageFolder)),
      bridge_(this) {
  setObjectName(QStringLiteral("102"));
  bridge_.SetMarks(&marks_);
  settings_.Load(workdir_);
  savedDataPath_ = settings_.DataPath;
  // The grade pictures and the icon, a fresh "Temp" for this session's runs,
  // then the caption and the controls with their texts.
  CTabVerdoVavudIndexDlg::GradePicture('-');  // registers the pictures
  setWindowIcon(QIcon(QStringLiteral(":/verdo/icon_128.png")));
  analysis::TempFiles::Clear(tempRoot_);
  setWindowTitle(QString::fromLatin1(kCaption));
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  // The controls sit at their designed places on a page that fills the
  // window: larger, the lists take the extra room; smaller than designed (a
  // laptop screen), the page scrolls instead of being cut.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("windowScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("windowPage"));
  content_->setMinimumSize(kWidth, kHeight);
  scroll->setWidget(content_);
  content_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  resize(FittingSize());

  Numbered(new QLabel(QStringLiteral("Select driving record :"), content_), 1052)
      ->setGeometry(15, 15, 170, 25);
  gps_ = Numbered(new QRadioButton(QStringLiteral("  GPS"), content_), 1021);
  gps_->setGeometry(190, 15, 70, 25);
  csv_ = Numbered(new QRadioButton(QStringLiteral("CSV"), content_), 1022);
  csv_->setGeometry(265, 15, 60, 25);
  auto* kinds = new QButtonGroup(this);
  kinds->addButton(gps_, 0);
  kinds->addButton(csv_, 1);
  connect(gps_, &QRadioButton::clicked, this, [this] { SetLogKind(0); });
  connect(csv_, &QRadioButton::clicked, this, [this] { SetLogKind(1); });
  path_ = Numbered(new QLineEdit(content_), 1004);
  path_->setGeometry(15, 45, 360, 25);
  path_->setReadOnly(true);  // typing has no effect; Browse sets it
  path_->setAccessibleName(QStringLiteral("Log folder"));
  auto* browse = Numbered(new QPushButton(QStringLiteral("Browse"), content_), 1005);
  browse->setGeometry(380, 45, 80, 25);
  connect(browse, &QPushButton::clicked, this, &CVerdo_VavudDlg::Browse);

  Numbered(new QLabel(QStringLiteral("Select driving period :"), content_), 1053)
      ->setGeometry(481, 73, 300, 25);
  from_ = Numbered(new QDateEdit(QDate::currentDate(), content_), 1008);
  to_ = Numbered(new QDateEdit(QDate::currentDate(), content_), 1009);
  for (QDateEdit* d : {from_, to_}) {
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
  }
  from_->setAccessibleName(QStringLiteral("From"));
  to_->setAccessibleName(QStringLiteral("To"));
  from_->setGeometry(619, 69, 120, 25);
  Numbered(new QLabel(QStringLiteral("~"), content_), 1087)->setGeometry(744, 74, 8, 10);
  to_->setGeometry(759, 69, 120, 25);
  verdo_ = Numbered(new QPushButton(QStringLiteral("Verdo"), content_), 1007);
  verdo_->setGeometry(889, 69, 90, 25);
  connect(verdo_, &QPushButton::clicked, this, &CVerdo_VavudDlg::RunAnalysis);

  auto button = [this](int id, const char* text, int x, int w, void (CVerdo_VavudDlg::*slot)()) {
    auto* b = Numbered(new QPushButton(QString::fromLatin1(text), content_), id);
    b->setGeometry(x, 15, w, 28);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
  };
  button(1003, "Analysis setting", 481, 125, &CVerdo_VavudDlg::OpenSettings);
  button(1001, "Convert to Excel", 611, 125, &CVerdo_VavudDlg::ConvertToExcel);
  excel_ = findChild<QPushButton*>(QStringLiteral("1001"));
  button(1000, "Print", 741, 80, &CVerdo_VavudDlg::Print);
  button(1002, "Software Version", 826, 153, &CVerdo_VavudDlg::OpenProgramInfo);
  verdo_->setAutoDefault(false);
  browse->setAutoDefault(false);

  progress_ = new QProgressBar(content_);
  progress_->setObjectName(QStringLiteral("runProgress"));
  progress_->setGeometry(15, 78, 200, 18);
  progress_->hide();
  reading_ = new QLabel(content_);
  reading_->setObjectName(QStringLiteral("runFile"));
  reading_->setGeometry(222, 76, 250, 22);

  // The tab control and its seven pages, each list page with its map host.
  tabs_ = Numbered(new QTabWidget(content_), 1006);
  tabs_->setGeometry(10, 108, kWidth - 20, kHeight - 118);
  travel_ = new CTabTourDiaryDlg(tabs_, pageFolder_);
  travel_->SetFillDrawsTrips(false);  // sent after the fill, made off the UI thread
  park_ = new CTabParkDlg(tabs_, pageFolder_);
  over_ = new CTabOverSpeedDlg(tabs_, pageFolder_);
  accel_ = new CTabAccelDlg(tabs_, pageFolder_);
  decel_ = new CTabDecelDlg(tabs_, pageFolder_);
  report_ = new CTabTourReportDlg(tabs_, pageFolder_);
  scoreSheet_ = new CTabVerdoVavudIndexDlg(tabs_);
  tabs_->addTab(travel_, QStringLiteral("Travel Log"));
  tabs_->addTab(park_, QStringLiteral("Parking / Stopping"));
  tabs_->addTab(over_, QStringLiteral("Over Speed"));
  tabs_->addTab(accel_, QStringLiteral("Sudden Acceleration"));
  tabs_->addTab(decel_, QStringLiteral("Sudden Braking"));
  tabs_->addTab(report_, QStringLiteral("Driving Report"));
  tabs_->addTab(scoreSheet_, QStringLiteral("Verdo-driving Index"));
  bridge_.SetHost(analysis::MapHost::TravelLog, travel_->Map());
  bridge_.SetHost(analysis::MapHost::Parking, park_->Map());
  bridge_.SetHost(analysis::MapHost::OverSpeed, over_->Map());
  bridge_.SetHost(analysis::MapHost::Acceleration, accel_->Map());
  bridge_.SetHost(analysis::MapHost::Braking, decel_->Map());
  bridge_.SetHost(analysis::MapHost::Report, report_->Map());
  for (int i = 0; i < 6; ++i)
    connect(ListPage(i), &CTabListPage::filled, this, &CVerdo_VavudDlg::OnTabFilled);
  for (CTabEventPage* page : std::initializer_list<CTabEventPage*>{park_, over_, accel_, decel_})
    connect(page, &CTabEventPage::footageRequested, this, &CVerdo_VavudDlg::ShowFootage);
  connect(scoreSheet_, &CTabVerdoVavudIndexDlg::criteriaRequested, this,
          &CVerdo_VavudDlg::OpenSettings);
  // The score sheet has no list to convert: the button says so there.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    const bool sheet = index == 6;
    excel_->setEnabled(!sheet);
    excel_->setToolTip(sheet ? QStringLiteral("The Verdo-driving Index has no list to convert; "
                                              "Print writes it to paper or PDF.")
                             : QString());
  });
  // The travel log shown first; the saved folder and log kind in the controls.
  tabs_->setCurrentIndex(0);
  path_->setText(settings_.DataPath);
  gps_->setChecked(settings_.CSV_File == 0);
  csv_->setChecked(settings_.CSV_File == 1);
  ApplyOnlineAddresses();
}

QSize CVerdo_VavudDlg::FittingSize() const {
  QSize size(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The window frame and a panel take some of the screen.
    const QSize room =
        (screen->availableGeometry().size() - QSize(16, 40)).expandedTo(QSize(400, 300));
    // Shorter than designed: the page scrolls up and down, and its bar
    // gets its own width so the page need not scroll sideways too.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (room.height() < size.height()) size.rwidth() += bar;
    if (room.width() < size.width()) size.rheight() += bar;
    size = size.boundedTo(room);
  }
  return size;
}

bool CVerdo_VavudDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize) {
    const QSize extra = content_->size() - QSize(kWidth, kHeight);
    tabs_->setGeometry(10, 108, kWidth - 20 + std::max(0, extra.width()),
                       kHeight - 118 + std::max(0, extra.height()));
    for (int i = 0; i < 6; ++i) ListPage(i)->SetExtraRoom(extra);
  }
  return QDialog::eventFilter(watched, event);
}

CVerdo_VavudDlg::~CVerdo_VavudDlg() {
  if (worker_) {
    // Not reached through close(); stop the run before the pages go.
    cancel_->store(true);
    bridge_.SetCancelled(true);
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
  }
  shown_.reset();
  analysis::TempFiles::Clear(tempRoot_);
}

// Null for the score sheet (6) and for any other index, as that page has no map or list; callers
// that use the result unchecked must stay within 0 to 5.
CTabListPage* CVerdo_VavudDlg::ListPage(int index) const {
  switch (index) {
    case 0:
      return travel_;
    case 1:
      return park_;
    case 2:
      return over_;
    case 3:
      return accel_;
    case 4:
      return decel_;
    case 5:
      return report_;
    default:
      return nullptr;
  }
}

// The text is kept even when message boxes are switched off, so it can still be read from
// lastMessage_.
void CVerdo_VavudDlg::ShowMessage(const QString& text) {
  lastMessage_ = text;
  if (showMessages_) QMessageBox::information(this, QString::fromLatin1(kCaption), text);
}

void CVerdo_VavudDlg::SetLogKindForRun(int kind) {
  settings_.CSV_File = kind;
  gps_->setChecked(kind == 0);
  csv_->setChecked(kind == 1);
}

void CVerdo_VavudDlg::LookForCardWhenEmpty() {
  const int kind = settings_.CSV_File;
  if (!settings_.DataPath.isEmpty() && !LogDays(settings_.DataPath, kind).empty()) return;
  const auto volumes = platform::DefaultVolumeSource();
  if (!volumes) return;
  const QString folder = FindCardLogFolder(*volumes, kind);
  if (!folder.isEmpty()) UseDataPathForRun(folder);
}

void CVerdo_VavudDlg::SetLogKind(int kind) {
  settings_.CSV_File = kind;
  gps_->setChecked(kind == 0);
  csv_->setChecked(kind == 1);
  // A folder used for this session only is not what the file keeps.
  analysis::AnalysisSettings saved = settings_;
  saved.DataPath = savedDataPath_;
  saved.Save(workdir_);
}

bool CVerdo_VavudDlg::UseDataPathForRun(const QString& folder) {
  if (!analysis::AnalysisSettings::PathFitsFile(folder)) return false;
  settings_.DataPath = QDir::toNativeSeparators(folder);
  path_->setText(settings_.DataPath);
  return true;
}

bool CVerdo_VavudDlg::SetDataPath(const QString& folder) {
  if (!analysis::AnalysisSettings::PathFitsFile(folder)) {
    ShowMessage(QStringLiteral("The folder name \"%1\" cannot be stored in the settings file; "
                               "please choose a folder whose name uses Latin letters only.")
                    .arg(folder));
    return false;
  }
  settings_.DataPath = QDir::toNativeSeparators(folder);
  savedDataPath_ = settings_.DataPath;
  path_->setText(settings_.DataPath);
  settings_.RewriteDataPath(workdir_);
  return true;
}

void CVerdo_VavudDlg::Browse() {
  // From the current folder, else home (never the program's own folder).
  const QString start = !settings_.DataPath.isEmpty() && QDir(settings_.DataPath).exists()
                            ? settings_.DataPath
                            : QDir::homePath();
  const QString folder = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Please select a folder:"), start, QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) SetDataPath(folder);
}

void CVerdo_VavudDlg::ConvertToExcel() {
  const QString folder =
      QFileDialog::getExistingDirectory(this, QStringLiteral("Please select a folder:"),
                                        settings_.DataPath, QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) ExportCurrentTab(folder);
}

void CVerdo_VavudDlg::ExportCurrentTab(const QString& folder) {
  if (!lastRunHadData_ || !shown_) return;  // no trip: nothing to export
  const int tab = tabs_->currentIndex();
  if (tab < 0 || tab > 5) return;
  const bool waits = tab >= 1 && tab <= 4;  // every row waits for the page's address
  if (waits) QApplication::setOverrideCursor(Qt::WaitCursor);
  analysis::ExportTab(tab, folder, from_->date(), to_->date(), *shown_, tempRoot_, bridge_);
  if (waits) QApplication::restoreOverrideCursor();
}

void CVerdo_VavudDlg::OpenSettings() {
  // The dialog saves the whole record: with the folder the file keeps.
  const QString session = settings_.DataPath;
  settings_.DataPath = savedDataPath_;
  CVerdoVavudConditionDlg dlg(this, settings_, workdir_);
  const bool accepted = dlg.exec() == QDialog::Accepted;
  settings_.DataPath = session;
  if (accepted) ApplyOnlineAddresses();
}

// Reads the choice from the options file and sends it to the maps of all six list pages, on or
// off, so switching it off also reaches pages where it was on.
void CVerdo_VavudDlg::ApplyOnlineAddresses() {
  const QString script = CVerdoVavudConditionDlg::OnlineAddresses(workdir_)
                             ? QStringLiteral("window.vxGeocoding = true;")
                             : QStringLiteral("window.vxGeocoding = false;");
  for (int i = 0; i < 6; ++i) ListPage(i)->Map()->RunOwnScript(script);
}

void CVerdo_VavudDlg::OpenProgramInfo() {
  CProgramInfoDlg dlg(this);
  dlg.exec();
}

void CVerdo_VavudDlg::Print() {
  if (!shown_) {
    ShowMessage(QStringLiteral("There is nothing to print yet: press Verdo first."));
    return;
  }
  // The content first: the dialog then prints what the window showed.
  const ReportContent content = CollectReport(*this, true);
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromLatin1(CHelperPrint::kDocumentName));
  printer.setPageSize(QPageSize(QPageSize::A4));  // the dialog may change it
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setOutputFileName(QDir::home().filePath(QStringLiteral("VerdoReport.pdf")));
  printer.setOutputFormat(QPrinter::NativeFormat);
  if (QPrinterInfo::availablePrinterNames().isEmpty())
    printer.setOutputFormat(QPrinter::PdfFormat);  // no printer: to a file
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("printDialog"));
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintReport(content, printer);
}

bool CVerdo_VavudDlg::PrintReport(const ReportContent& content, QPrinter& printer) {
  std::string why;
  // On the paper the dialog set; a file is written whole or not at all.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    const QPageLayout layout = printer.pageLayout();
    if (WriteReportPdf(content, printer.outputFileName(), why, &layout)) return true;
  } else if (DrawReport(content, printer, why)) {
    return true;
  }
  ShowMessage(QStringLiteral("The report was not printed: %1").arg(QString::fromStdString(why)));
  return false;
}

void CVerdo_VavudDlg::RunAnalysis() {
  if (IsRunning()) return;  // reading, or the tabs still filling
  // Verdo stays off while the run lasts; the kind chosen goes into the run's
  // settings.
  verdo_->setEnabled(false);
  settings_.CSV_File = gps_->isChecked() ? 0 : 1;
  // No log folder chosen yet: there is nothing to read.
  if (settings_.DataPath.isEmpty()) {
    verdo_->setEnabled(true);
    return;
  }
  marks_.Start();
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  bridge_.SetCancelled(false);
  auto result = std::make_shared<analysis::AnalysisResult>();
  const analysis::AnalysisSettings settings = settings_;
  const QDate from = from_->date(), to = to_->date();
  runFolder_ = settings.DataPath;
  runKind_ = settings.CSV_File;
  runFrom_ = from;
  runTo_ = to;
  QPointer<CVerdo_VavudDlg> self(this);
  // The event lists' rows are made while the run reads on.
  auto rows = std::make_shared<EventRowMaker>(
      settings.CSV_File == 0 ? analysis::LogKind::Gps : analysis::LogKind::Csv,
      park_->List()->font());
  auto observer = std::make_shared<WindowObserver>(
      self, cancel_,
      [self](int index, int count, QString name) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, index, count, name] {
              if (self) self->OnFileStarted(index, count, name);
            },
            Qt::QueuedConnection);
      },
      &marks_, rows);
  PageBridge* bridge = &bridge_;
  const QString workdir = tempRoot_;
  const RunMarks* marks = &marks_;
  auto tripsScript = std::make_shared<std::future<QString>>();
  worker_ = QThread::create([=] {
    analysis::RunOptions options;
    options.keepSpeedPoints = true;  // the travel log's map draws the trips by speed
    options.deferDistances = true;   // the page measures a file while the next is read
    options.handOverEvents = true;   // the event lists are made while the run reads on
    *result = analysis::RunAnalysis(settings, from, to, *bridge, workdir, observer.get(), options);
    marks->Mark("run ended (worker)");
    // The travel log's drawing is made beside the UI thread's fill (which
    // moves the trips' and rows' times, never the speed points it reads).
    if (result->hadData && result->message.empty())
      *tripsScript =
          std::async(std::launch::async, [result] { return TripsBySpeedScript(*result); });
  });
  worker_->setObjectName(QStringLiteral("analysis run"));
  connect(worker_, &QThread::finished, this, [this, result, tripsScript, rows] {
    // By value: deleting the worker in there ends this connection.
    OnRunFinished(result, std::move(*tripsScript), rows);
  });
  progress_->setRange(0, 0);
  progress_->setValue(0);
  progress_->show();
  reading_->setText(QStringLiteral("Looking for the logs…"));
  QApplication::setOverrideCursor(Qt::BusyCursor);
  worker_->start();
}

void CVerdo_VavudDlg::ShowFootage(const QDateTime& moment) {
  if (IsRunning()) return;  // the status line shows the run's progress
  // The folder of the run that filled the lists, where the events came from.
  const QString card = CardOfLogFolder(runFolder_.isEmpty() ? settings_.DataPath : runFolder_);
  const std::optional<CoveringRecording> found = FindCoveringRecording(card, moment);
  bool started = false;
  if (found)
    started = AskPlayerToShow(playerProgram_.isEmpty() ? PlayerProgram() : playerProgram_, *found);
  const QString text = FootageStatusText(found, moment, started);
  reading_->setText(text);
  reading_->setToolTip(found ? found->path : text);
}

QString CVerdo_VavudDlg::StatusText() const { return reading_->text(); }

// index counts from 0, so the bar shows the files already finished and the text the one being
// read: index 2 of 5 puts the bar at 2 and shows "(3 / 5)".
void CVerdo_VavudDlg::OnFileStarted(int index, int count, const QString& fileName) {
  progress_->setRange(0, count);
  progress_->setValue(index);
  reading_->setText(QStringLiteral("Reading %1 (%2 / %3)").arg(fileName).arg(index + 1).arg(count));
}

void CVerdo_VavudDlg::OnRunFinished(std::shared_ptr<analysis::AnalysisResult> result,
                                    std::future<QString> tripsScript,
                                    std::shared_ptr<EventRowMaker> rows) {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  marks_.Mark("run ended (UI)");
  emit runEnded();
  QApplication::restoreOverrideCursor();
  progress_->hide();
  reading_->clear();
  if (closeAfterRun_) {
    EndRun();
    reject();
    return;
  }
  if (!result->cancelled) {
    if (!result->message.empty()) {
      lastRunHadData_ = false;
      QString text = QString::fromLatin1(result->message.data(), qsizetype(result->message.size()));
      if (result->filesFound == 0 && !result->failed)
        text += u'\n' + MissingLogsDetail(runFolder_, runKind_, runFrom_, runTo_);
      ShowMessage(text);
    } else if (result->hadData) {
      // The six lists fill in tab order, then the score sheet.
      shown_ = result;
      lastRunHadData_ = true;
      analysis::ApplyDisplayOffset(*shown_);
      marks_.Mark("display offset");
      // Each list tab says when its page has answered (perhaps at once);
      // the last count is this fill's own, so the run cannot end before the
      // score sheet and the labels are set.
      tabsFilling_ = 6 + 1;
      EventRowMaker::Lists lists = rows->Take();
      marks_.Mark("event rows taken");
      CTabEventPage* events[] = {park_, over_, accel_, decel_};
      for (size_t i = 0; i < 4; ++i) events[i]->UseRows(std::move(lists[i]));
      // In three turns of the event loop, so no one of them holds up input
      // for long; the result stays alive through them even if a close lets
      // the window's own reference go.
      travel_->Fill(*result);
      marks_.Mark("travel log filled");
      OnLaterTurn([this, result,
                   tripsScript = std::make_shared<std::future<QString>>(std::move(tripsScript))] {
        park_->Fill(*result);
        over_->Fill(*result);
        accel_->Fill(*result);
        decel_->Fill(*result);
        marks_.Mark("event lists filled");
        report_->Fill(*result);
        marks_.Mark("report filled");
        OnLaterTurn([this, result, trips = tripsScript] {
          if (trips->valid()) travel_->DrawTrips(trips->get());
          marks_.Mark("trips drawing sent");
          scoreSheet_->ShowScoreSheet(settings_, *result);
          marks_.Mark("score sheet filled");
          // A period longer than a run reads says which part was analysed.
          const std::string span = analysis::AnalysedSpanText(*result, runFrom_, runTo_);
          if (!span.empty())
            for (int i = 0; i < 6; ++i) {
              QLabel* period = ListPage(i)->Period();
              period->setText(period->text() + u'\n' + QString::fromStdString(span));
            }
          OnTabFilled();
        });
      });
      return;  // ended by the last tab's answer
    } else {
      lastRunHadData_ = false;  // files without a usable line: the tabs stay
    }
  }
  EndRun();
}

void CVerdo_VavudDlg::OnLaterTurn(std::function<void()> step) {
  // A zero-interval timer rather than a queued call: queued calls posted
  // while posted events are being delivered run in the same go, a timer waits
  // for the input and the timers already due.
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setInterval(0);
  connect(timer, &QTimer::timeout, this, [timer, step = std::move(step)] {
    timer->deleteLater();
    step();
  });
  timer->start();
}

void CVerdo_VavudDlg::OnTabFilled() {
  if (tabsFilling_ == 0 || --tabsFilling_ > 0) return;
  marks_.Mark("page answers in");
  EndRun();
}

void CVerdo_VavudDlg::EndRun() {
  verdo_->setEnabled(true);
  emit runFinished();
}

// If reject() leaves the window visible because a run is still stopping, QDialog ignores the close
// event and the window stays open for now.
void CVerdo_VavudDlg::closeEvent(QCloseEvent* event) {
  // QDialog turns the close request into reject(), where the work is done.
  QDialog::closeEvent(event);
}

void CVerdo_VavudDlg::reject() {
  // Escape, the window's close button and close() all end here.
  if (worker_) {
    // Stop the run first; the window closes when it has.
    closeAfterRun_ = true;
    cancel_->store(true);
    bridge_.SetCancelled(true);
    return;
  }
  shown_.reset();
  analysis::TempFiles::Clear(tempRoot_);
  QDialog::reject();
}

}  // namespace analysisui
