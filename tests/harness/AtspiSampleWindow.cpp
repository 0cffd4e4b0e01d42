// A window of standard widgets for the AT-SPI harness to prove itself on:
// a button that counts its presses into a label, a check box, a slider, a
// list and a table. Exits with 0 when "閉じる" is pressed.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle(QStringLiteral("harness sample"));
  auto* layout = new QVBoxLayout(&w);
  auto* count = new QLabel(QStringLiteral("presses: 0"));
  auto* press = new QPushButton(QStringLiteral("押す"));
  int presses = 0;
  QObject::connect(press, &QPushButton::clicked,
                   [&] { count->setText(QStringLiteral("presses: %1").arg(++presses)); });
  auto* check = new QCheckBox(QStringLiteral("check me"));
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setAccessibleName(QStringLiteral("level"));
  slider->setRange(0, 100);
  slider->setValue(30);
  auto* list = new QListWidget;
  list->setAccessibleName(QStringLiteral("recordings"));
  list->addItems({QStringLiteral("20140503_083000.mp4"), QStringLiteral("20140503_083100.mp4"),
                  QStringLiteral("イベント.mp4")});
  auto* table = new QTableWidget(2, 2);
  table->setAccessibleName(QStringLiteral("report"));
  table->setHorizontalHeaderLabels({QStringLiteral("day"), QStringLiteral("km")});
  const char* cells[2][2] = {{"05-01", "12.5"}, {"05-02", "3.0"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      table->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(cells[r][c])));
  auto* close = new QPushButton(QStringLiteral("閉じる"));
  QObject::connect(close, &QPushButton::clicked, &app, &QApplication::quit);
  for (QWidget* c :
       std::initializer_list<QWidget*>{count, press, check, slider, list, table, close})
    layout->addWidget(c);
  w.show();
  return app.exec();
}
