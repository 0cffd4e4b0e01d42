/*
 * Shows one notice as a modal, frameless popup with one or two buttons. The constructor settles
 * the mode first, because the texts, the button layout and the accessible names all follow from
 * it. The answer leaves as the dialog's result: the OK/YES button and Enter accept, the NO button
 * rejects.
 */
#include "settingstool/PopupDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "settingstool/PictureButton.h"
#include "settingstool/QuillonDlg.h"

namespace quillon {

namespace {

QPixmap Picture(const QString& name) {
  return QPixmap(QStringLiteral(":/quillon/") + name + ".png");
}

// The control number doubles as object name and property, as in PictureButton, so a label can be
// found by the same number.
QLabel* MakeText(int id, const QRect& geometry, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::number(id));
  label->setProperty("controlId", id);
  label->setGeometry(geometry);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(
      QStringLiteral("QLabel { color: #ffffff; background: #000000; font-family: 'Noto Sans CJK "
                     "JP'; font-size: 12.5px; }"));
  return label;
}

}  // namespace

QString CPopupDlg::NoticeLine(NoticeMode popupMode, int line) {
  if (line == 1) {
    switch (popupMode) {
      case kNoticeNotSaved:
        return QString::fromUtf8("設定は保存されていません。");
      case kNoticeSaved:
        return QString::fromUtf8("設定をSDカードに保存しました。");
      case kNoticeAskChange:
        return QString::fromUtf8("車両ナンバー情報を変更しますか？");
      case kNoticeBadLength:
        return QString::fromUtf8("車両ナンバーは6文字の英数字か記号");
      case kNoticeBadChars:
        return QString::fromUtf8("使用出来ない文字が含まれています．");
      default:
        return QString();
    }
  }
  // Any line other than 1 counts as the second. Only the length notice has text there; the others
  // get a single space.
  if (popupMode == kNoticeBadLength)
    return QString::fromUtf8("('-', '_', 'スペース'）を入力してください");
  return QStringLiteral(" ");
}

CPopupDlg::CPopupDlg(QWidget* parent, NoticeMode popupMode)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), mode_(popupMode) {
  // The mode is read from the owner once, here, so the owner must set it before it creates the
  // popup. A parent of another kind, or none, makes the cast null and gives the "not saved"
  // notice.
  if (mode_ == kNoticeOfOwner) {
    const auto* owner = qobject_cast<const CQuillonDlg*>(parent);
    mode_ = owner ? owner->PopupMode() : kNoticeNotSaved;
  }
  setModal(true);
  setWindowTitle(QString::fromUtf8("お知らせ"));
  background_ = Picture("popup");
  setFixedSize(background_.isNull() ? QSize(323, 200) : background_.size());

  text1079_ = MakeText(1079, QRect(10, 70, 303, 26), this);
  text1080_ = MakeText(1080, QRect(10, 98, 303, 26), this);
  text1079_->setText(NoticeLine(mode_, 1));
  text1080_->setText(NoticeLine(mode_, 2));

  ok_ = new PictureButton(1, this);
  cancel_ = new PictureButton(2, this);
  for (PictureButton* b : {ok_, cancel_}) b->SetPushButton(true);
  // Both layouts are centred on the 323-pixel fallback width: YES and NO have their centres at 95
  // and 228, whose mean is 161.5, and the single OK has its centre at 87 + 74 = 161.
  if (HasTwoButtons(mode_)) {
    ok_->setGeometry(58, 150, 74, 31);
    ok_->SetPictures(Picture("yes_normal"), Picture("yes_pressed"));
    cancel_->setGeometry(191, 150, 74, 31);
    cancel_->SetPictures(Picture("no_normal"), Picture("no_pressed"));
    ok_->setAccessibleName(QString::fromUtf8("はい"));
    cancel_->setAccessibleName(QString::fromUtf8("いいえ"));
  } else {
    ok_->setGeometry(87, 150, 148, 31);
    ok_->SetPictures(Picture("ok_normal"), Picture("ok_pressed"));
    ok_->setAccessibleName(QStringLiteral("OK"));
    cancel_->setGeometry(191, 150, 74, 31);
    // The second button exists in both layouts, so CancelButton() has something to return; here it
    // is hidden and disabled, which leaves OK as the one button to use.
    cancel_->hide();
    cancel_->setEnabled(false);
  }
  connect(ok_, &QAbstractButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
}

void CPopupDlg::showEvent(QShowEvent* e) {
  // Centred over the settings window, which has no caption to keep it apart.
  if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
  QDialog::showEvent(e);
}

void CPopupDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (background_.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawPixmap(0, 0, background_);
}

void CPopupDlg::keyPressEvent(QKeyEvent* e) {
  // Enter answers OK / YES; Escape closes as NO (or as OK where only OK
  // exists: nothing that follows depends on it).
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Accepts directly, without asking which button has the focus.
    accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace quillon
