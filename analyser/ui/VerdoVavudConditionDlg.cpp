/*
 * Lets the user edit the analysis settings and the online address option. The constructor loads
 * the fields from settings_ and from a separate options file in the work folder. Nothing is
 * written while the user types: Save reads the fields back through DecimalValue, stores both parts
 * and then accepts, while Cancel only rejects. The two static functions read and write the online
 * option without needing a dialog.
 */
#include "analyser/ui/VerdoVavudConditionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "platform/SettingsStore.h"

namespace analysisui {

namespace {
// The template's push buttons are placed in dialog units; this dialog's
// units are 2 × 2.4 pixels, which keeps every moved control inside it.
constexpr double kDluX = 2.0, kDluY = 2.6;
// Appended directly to the work folder's path, so it brings its own slash.
const char* const kOptionsFile = "/VerdoVavudOptions.ini";
// Scales dialog units to pixels and cuts off the fraction: the Save button's (64, 149, 50, 14)
// becomes (128, 387, 100, 36).
QRect Dlu(int x, int y, int w, int h) {
  return QRect(int(x * kDluX), int(y * kDluY), int(w * kDluX), int(h * kDluY));
}
}  // namespace

// Reads an optional sign and the digits after it, stopping at the first other character: "12a"
// gives 12, while "" and " 7" give 0, as blanks are not skipped.
int DecimalValue(const QString& text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long v = 0;
  // isDigit also accepts digits of other scripts, whose codes minus '0' would give wrong values,
  // so only codes below 128 pass.
  for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
    v = v * 10 + (text[i].unicode() - u'0');
    // Limiting after each digit keeps v from overflowing however long the text is: "99999999999"
    // ends as 2147483647.
    if (v > 0x7fffffffLL) v = 0x7fffffffLL;
  }
  return int(negative ? -v : v);
}

CVerdoVavudConditionDlg::CVerdoVavudConditionDlg(QWidget* parent,
                                                 analysis::AnalysisSettings& settings,
                                                 QString workdir)
    : QDialog(parent), settings_(settings), workdir_(std::move(workdir)) {
  // Object names here are the template's control numbers as text, so a control can be found by
  // number.
  setObjectName(QStringLiteral("136"));
  setWindowTitle(QStringLiteral("Analysis setting"));
  // Gives 468 by 442 pixels. The two buttons are placed in dialog units too, but the other
  // controls in plain pixels, so a change of the scale moves only the buttons and the edge.
  setFixedSize(Dlu(0, 0, 234, 170).size());
  // Makes a label at a pixel position, owned by the dialog. Hidden ones still exist and can be
  // found by number.
  auto label = [this](int id, int x, int y, int w, int h, const char* text, bool hidden = false) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(QString::number(id));
    l->setGeometry(x, y, w, h);
    if (hidden) l->hide();
    return l;
  };
  label(1055, 15, 20, 300, 20, "Setting for Parking/Stopping");
  label(1057, 130, 45, 70, 20, "Stay for");
  minute_ = Edit(1013, 200, 43, settings_.ParkingMinute);
  label(1059, 250, 45, 70, 20, "minutes");
  second_ = Edit(1014, 320, 43, settings_.ParkingSecond);
  label(1061, 370, 45, 80, 20, "seconds");
  label(1064, 130, 70, 170, 20, "or more at speed under");
  speed_ = Edit(1010, 310, 68, settings_.ParkingSpeed);
  label(1066, 355, 70, 50, 20, "Km/h");
  label(1068, 15, 105, 300, 20, "Setting for sudden acceleration");
  up_ = Edit(1011, 130, 128, settings_.UpSpeed);
  label(1070, 175, 130, 300, 32, "km/h or more(per each second)");
  // Lies across the field and the label of the same row, so it must stay hidden; the same holds
  // for 1074 and 1081 further down.
  label(1071, 130, 130, 380, 20, "Default setting: acceleration at 5km/h or more", true);
  label(1072, 15, 165, 300, 20, "Setting for sudden braking");
  down_ = Edit(1012, 130, 188, settings_.DownSpeed);
  label(1073, 175, 190, 300, 32, "km/h or more(per each second)");
  label(1074, 130, 190, 350, 20, "Default setting: decelerate at 10km/h or more", true);
  label(1077, 15, 225, 400, 20, "Unit Distance");
  unit_ = Edit(1016, 130, 248, settings_.UnitOfDistance);
  label(1079, 175, 250, 400, 20, "Km");
  // Screen readers name each number field by what it sets: the labels around
  // it read as fragments of a sentence.
  minute_->setAccessibleName(QStringLiteral("Stay for (minutes)"));
  second_->setAccessibleName(QStringLiteral("Stay for (seconds)"));
  speed_->setAccessibleName(QStringLiteral("Stopped below speed (Km/h)"));
  up_->setAccessibleName(QStringLiteral("Sudden acceleration (km/h per second)"));
  down_->setAccessibleName(QStringLiteral("Sudden braking (km/h per second)"));
  unit_->setAccessibleName(QStringLiteral("Unit distance (Km)"));
  idle_ = new QCheckBox(QStringLiteral("Include idle time points in Verdo Vavud Index"), this);
  idle_->setObjectName(QStringLiteral("1091"));
  idle_->setGeometry(80, 285, 450, 20);
  // Any value other than 0 ticks the box; Save writes back just 1 or 0.
  idle_->setChecked(settings_.StopingFlag != 0);
  label(1081, 15, 318, 400, 20, "Default setting: 100km/h", true);
  label(1075, 15, 320, 400, 20, "Setting for speed measurement");
  unitOfSpeed_ = new QComboBox(this);
  unitOfSpeed_->setObjectName(QStringLiteral("1015"));
  // The position in this list is the stored value (0 Km/h, 1 Mile/h, 2 Knot), so reordering the
  // entries would change the meaning of saved settings.
  unitOfSpeed_->addItems(
      {QStringLiteral("Km/h"), QStringLiteral("Mile/h"), QStringLiteral("Knot")});
  unitOfSpeed_->setGeometry(340, 318, 100, 32);
  unitOfSpeed_->setAccessibleName(QStringLiteral("Setting for speed measurement"));
  // A stored value outside 0 to 2 selects nothing and leaves the box blank.
  unitOfSpeed_->setCurrentIndex(
      settings_.UnitOfSpeed >= 0 && settings_.UnitOfSpeed < 3 ? settings_.UnitOfSpeed : -1);
  online_ = new QCheckBox(QStringLiteral("Look up street addresses online (OpenStreetMap)"), this);
  online_->setObjectName(QStringLiteral("onlineAddresses"));
  online_->setGeometry(15, 352, 450, 20);
  // Read from workdir_, because the workdir parameter was moved from in the initialiser list.
  online_->setChecked(OnlineAddresses(workdir_));
  auto* save = new QPushButton(QStringLiteral("Save"), this);
  save->setObjectName(QStringLiteral("1"));
  save->setGeometry(Dlu(64, 149, 50, 14));
  // Makes Enter in a number field act as Save.
  save->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setGeometry(Dlu(117, 149, 50, 14));
  connect(save, &QPushButton::clicked, this, &CVerdoVavudConditionDlg::Save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Makes a number field holding value. The validator checks typing, not the text set here, so a
// negative setting is still shown, and DecimalValue can read its sign back.
QLineEdit* CVerdoVavudConditionDlg::Edit(int id, int x, int y, int value) {
  auto* e = new QLineEdit(QString::asprintf("%d", value), this);
  e->setObjectName(QString::number(id));
  e->setGeometry(x, y, 40, 24);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Digits only, as the template's number style allows.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  return e;
}

// Copies every field into settings_ before writing it out. An emptied field passes the validator
// and is stored as 0.
void CVerdoVavudConditionDlg::Save() {
  settings_.ParkingSpeed = DecimalValue(speed_->text());
  settings_.ParkingMinute = DecimalValue(minute_->text());
  settings_.ParkingSecond = DecimalValue(second_->text());
  settings_.UpSpeed = DecimalValue(up_->text());
  settings_.DownSpeed = DecimalValue(down_->text());
  settings_.UnitOfDistance = DecimalValue(unit_->text());
  settings_.StopingFlag = idle_->isChecked() ? 1 : 0;
  settings_.UnitOfSpeed = unitOfSpeed_->currentIndex();
  settings_.Save(workdir_);
  // Goes to its own file, as this option is not a member of settings_.
  SetOnlineAddresses(workdir_, online_->isChecked());
  // Comes last, so the dialog closes as accepted only after both writes have been made.
  accept();
}

// Only the exact text "1" counts as on; any other value reads as off.
bool CVerdoVavudConditionDlg::OnlineAddresses(const QString& workdir) {
  platform::SettingsStore store(workdir + QLatin1String(kOptionsFile));
  return store.GetString(QStringLiteral("Map"), QStringLiteral("OnlineAddresses")) ==
         QStringLiteral("1");
}

// Writes "1" or "0", the form OnlineAddresses compares with, and returns what WriteString reports.
bool CVerdoVavudConditionDlg::SetOnlineAddresses(const QString& workdir, bool on) {
  platform::SettingsStore store(workdir + QLatin1String(kOptionsFile));
  return store.WriteString(QStringLiteral("Map"), QStringLiteral("OnlineAddresses"),
                           on ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace analysisui
