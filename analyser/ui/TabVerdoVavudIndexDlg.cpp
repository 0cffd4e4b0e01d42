/*
 * Builds the score sheet at fixed pixel positions and fills it from one run. The constructor
 * creates the labels of kLines, the explanation, the grade picture, the progress bar and the
 * chart. ShowScoreSheet computes the statistics and the score once and hands the same results to
 * the texts, the explanation, the picture and the bar, so they agree with each other. Labels are
 * found again through their object names, which hold decimal ids. Only the chart and the
 * explanation follow the window's size, in resizeEvent.
 */
#include "analyser/ui/TabVerdoVavudIndexDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include "analyser/ui/LineChart.h"
#include "analyser/ui/ScoreExplanation.h"

// The pictures are compiled into this static library; their registration
// must be asked for by name.
static void InitVerdoArt() { Q_INIT_RESOURCE(verdo_art); }

namespace analysisui {

namespace {
// Room for the score's explanation: seven lines.
constexpr int kExplanationHeight = 7 * 17;
// The sheet's texts, top to bottom, with their fixed texts before a run.
struct Line {
  // Becomes the label's object name in decimal, by which Label() finds it again, so an id must
  // stand here only once.
  int id;
  const char* empty;
};
// The order must match that of ScoreSheetTexts, because ShowScoreSheet pairs the two by index.
// Fourteen lines of 18 pixels from y 38 end at 290, where the explanation starts, so another line
// means moving what lies below.
const Line kLines[] = {
    {1045, "- Period :"},
    {1046, "- Driving time :"},
    {1051, "- Parking/Stopping :"},
    {1047, "- Sudden acceleration :          ,   Penalty :"},
    {1054, "- Below default acceleration speed + 2.5 Km/h"},
    {1056, "- Below default acceleration speed + 5 Km/h"},
    {1058, "- Below default acceleration speed + 7.5 Km/h"},
    {1060, "- Default acceleration speed + 7.5 Km/h and above"},
    {1048, "- Sudden braking :          ,   Penalty :"},
    {1063, "- Below default braking speed + 5 Km/h"},
    {1065, "- Below default braking speed + 10 Km/h"},
    {1067, "- Below default braking speed + 15 Km/h"},
    {1069, "- Default braking speed + 15 Km/h and above"},
    {1049, "- Driving distance :"},
};
}  // namespace

QString CTabVerdoVavudIndexDlg::GradePicture(char grade) {
  // The static's initialiser registers the pictures once, on the first call and before a path is
  // returned; without it the path would name nothing.
  static const bool registered = (InitVerdoArt(), true);
  (void)registered;
  // Stays for '-' and for every character without a case below, 'E' and small letters included.
  // 'B' gives :/verdo/grade_146.png.
  int id = 144;
  switch (grade) {
    case 'A':
      id = 145;
      break;
    case 'B':
      id = 146;
      break;
    case 'C':
      id = 147;
      break;
    case 'D':
      id = 148;
      break;
    case 'F':
      id = 149;
      break;
    default:
      break;
  }
  return QStringLiteral(":/verdo/grade_%1.png").arg(id);
}

CTabVerdoVavudIndexDlg::CTabVerdoVavudIndexDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("134"));
  auto* heading = new QLabel(QStringLiteral("[Driving Info.]"), this);
  heading->setObjectName(QStringLiteral("1076"));
  heading->setGeometry(20, 12, 300, 20);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  int y = 38;
  for (const Line& l : kLines) {
    auto* label = new QLabel(QString::fromLatin1(l.empty), this);
    label->setObjectName(QString::number(l.id));
    // These id ranges pick the speed band lines, four under each penalty line, and indent them
    // from 20 to 44.
    const bool band = (l.id >= 1054 && l.id <= 1060) || (l.id >= 1063 && l.id <= 1069);
    label->setGeometry(band ? 44 : 20, y, 470, 18);
    y += 18;
  }
  // Below the sheet: how its penalties make the score, with the criteria
  // one click away; the chart moves down to make room.
  explain_ = new QLabel(this);
  explain_->setObjectName(QStringLiteral("scoreExplanation"));
  explain_->setWordWrap(true);
  explain_->setTextFormat(Qt::RichText);
  explain_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  explain_->setAccessibleName(QStringLiteral("How the score is made"));
  // QLabel emits linkActivated instead of opening the link, as openExternalLinks is off by
  // default. The link's target is not looked at, so any link put into the text asks for the
  // criteria.
  connect(explain_, &QLabel::linkActivated, this, [this] { emit criteriaRequested(); });
  explain_->setGeometry(20, 290, 920, kExplanationHeight);
  chartLabel_ = new QLabel(QStringLiteral("Average Speed by Date"), this);
  chartLabel_->setObjectName(QStringLiteral("1078"));
  chartLabel_->setGeometry(20, 290 + kExplanationHeight, 300, 18);
  chartLabel_->setFont(bold);
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("1020"));
  picture_->setGeometry(500, 20, 440, 259);
  picture_->setPixmap(QPixmap(GradePicture('-')));
  auto* scoreLabel = new QLabel(QStringLiteral("Score"), this);
  scoreLabel->setObjectName(QStringLiteral("1080"));
  scoreLabel->setGeometry(820, 550, 60, 16);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("1043"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setGeometry(820, 572, 130, 18);
  score_ = new QLabel(this);
  score_->setObjectName(QStringLiteral("1044"));
  score_->setGeometry(890, 550, 60, 16);
  // Gets no geometry here; resizeEvent places it once the sheet has its size.
  chart_ = new MLineChartCtrl(this);
}

QLabel* CTabVerdoVavudIndexDlg::Label(int id) const {
  // Null when no direct child label has this id. The progress bar's 1043 also gives null, since it
  // is not a QLabel.
  return findChild<QLabel*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CTabVerdoVavudIndexDlg::resizeEvent(QResizeEvent*) {
  // Left 0, below its heading, right 150 short of the sheet's width, down to
  // its bottom.
  const int top = 310 + kExplanationHeight;
  // A sheet of 970 by 700 gives a chart 820 wide and 271 high from y 429, ending where the score
  // column begins at x 820. A smaller sheet clamps to 0 rather than giving a negative size.
  chart_->setGeometry(0, top, std::max(0, width() - 150), std::max(0, height() - top));
  explain_->setFixedWidth(std::max(100, width() - 40));
}

QStringList CTabVerdoVavudIndexDlg::SheetTexts() const {
  QStringList lines;
  for (const Line& l : kLines)
    if (QLabel* label = Label(l.id)) lines << label->text();
  return lines;
}

void CTabVerdoVavudIndexDlg::ShowScoreSheet(const analysis::AnalysisSettings& settings,
                                            const analysis::AnalysisResult& shown) {
  const analysis::ReportStatistics stats = analysis::ComputeReportStatistics(shown.rows);
  const std::string drivingTime = analysis::DrivingTime(shown.rows);
  // The score needs the statistics, and the texts and the explanation below need both, so this
  // order is fixed.
  const analysis::ScoreResult score = analysis::ComputeScore(settings, stats, shown.counters);
  const std::vector<std::string> texts =
      analysis::ScoreSheetTexts(settings, shown, stats, score, drivingTime);
  // Stops at the shorter of the two lists; a line without a new text keeps the one it had.
  for (size_t i = 0; i < std::size(kLines) && i < texts.size(); ++i)
    if (QLabel* l = Label(kLines[i].id))
      l->setText(QString::fromLatin1(texts[i].data(), qsizetype(texts[i].size())));
  explanation_ = ExplainScore(settings, stats, shown.counters, score);
  QString html;
  // The label shows rich text, so a '<' or '&' in a line must be escaped or it would be read as
  // markup.
  for (const QString& line : explanation_) html += line.toHtmlEscaped() + QStringLiteral("<br>");
  html += QStringLiteral("<a href=\"criteria\">%1\u2026</a>")
              .arg(QCoreApplication::translate("Verdo_Vavud", "Analysis setting").toHtmlEscaped());
  explain_->setText(html);
  grade_ = score.grade;
  picture_->setPixmap(QPixmap(GradePicture(score.grade)));
  // QProgressBar ignores a value outside its range of 0 to 100 and would keep showing the previous
  // one.
  progress_->setValue(score.score);
  score_->setText(QString::asprintf("%d", score.score));
  // Emptied first, so that a second run replaces the points of the one before.
  chart_->Clear();
  std::vector<QString> labels;
  for (const std::string& n : shown.logFileNames) labels.push_back(QString::fromStdString(n));
  chart_->SetLabels(std::move(labels));
  // One point per report row, in row order. atoll takes the leading whole number: "45.7" is drawn
  // as 45 and an empty text as 0.
  for (const analysis::ReportRow& r : shown.rows)
    chart_->AddPoint(0, double(std::atoll(r.averageSpeed.c_str())));
  update();
}

}  // namespace analysisui
