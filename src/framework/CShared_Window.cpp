/*
 * Holds helpers that the windows share. They convert millimetres to screen or printer pixels,
 * centre forms, and map message-box buttons to modal results. Others check edit text, size combo
 * drop-downs, enable child widgets recursively and append to memos. Pictures are loaded from the
 * image resources, a folder is picked with Qt's file dialog, an image is printed across an A4
 * sheet, and colours are converted. Every modal window here runs through ExecModal, so a close of
 * the program in progress applies to these windows too.
 */
#include "framework/CShared_Window.h"

#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CProgramEnd.h"
#include "records/CShared_Types.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

static void InitImageResources() {
  // The pictures live in the gui library, a static library: its resource table has to be
  // registered by hand or the linker drops it.
  static const bool once = [] {
    Q_INIT_RESOURCE(images);
    return true;
  }();
  (void)once;
}

int MMToPixels(const QWidget *AWnd, double AMillimetres) {
  double dpi = 96;
  // A null widget measures on the primary screen; with no screen at all, 96 dpi is kept.
  const QScreen *screen = AWnd ? AWnd->screen() : QGuiApplication::primaryScreen();
  if (screen)
    dpi = screen->logicalDotsPerInchX();
  // The default rounding mode rounds halves to even, as the designs' sizes assume.
  return static_cast<int>(std::nearbyint(dpi * AMillimetres / 25.4));
}

QPoint CentreRect(const QWidget *AForm, const QWidget *AControl) {
  QRect r;
  // A window is measured with its frame. A child control's geometry is in its parent's
  // coordinates.
  if (AControl)
    r = AControl->isWindow() ? AControl->frameGeometry() : AControl->geometry();
  else if (const QScreen *screen = QGuiApplication::primaryScreen())
    r = screen->availableGeometry();
  const QSize size = AForm->frameGeometry().size();
  // Integer division rounds toward zero, so a narrower control gets the form overlapping evenly.
  return {r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2};
}

void CentreForm(QWidget *AForm, const QWidget *AControl) { AForm->move(CentreRect(AForm, AControl)); }

void CentreOnOwner(QWidget *AForm) {
  QWidget *owner = AForm->parentWidget() ? AForm->parentWidget()->window() : nullptr;
  // A form without a parent widget has no owner to centre on, so it throws.
  if (!owner)
    throw EVornalkError(QStringLiteral("Invalid class typecast"));
  const QRect o = owner->frameGeometry();
  const QSize size = AForm->frameGeometry().size();
  AForm->move(o.left() + (o.width() - size.width()) / 2, o.top() + (o.height() - size.height()) / 2);
}

int ShowMessageDialog(const QString &AMessage, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                      TMsgDlgBtn ADefaultButton, QWidget *AControl, const QString &ACaption) {
  static const struct {
    QMessageBox::StandardButton FButton;
    int FResult;
  } buttons[] = {{QMessageBox::Yes, mrYes},          {QMessageBox::No, mrNo},
                 {QMessageBox::Ok, mrOk},            {QMessageBox::Cancel, mrCancel},
                 {QMessageBox::Abort, mrAbort},      {QMessageBox::Retry, mrRetry},
                 {QMessageBox::Ignore, mrIgnore},    {QMessageBox::YesToAll, mrAll},
                 {QMessageBox::NoToAll, mrNoToAll},  {QMessageBox::YesToAll, mrYesToAll},
                 {QMessageBox::Help, mrHelp},        {QMessageBox::Close, mrClose}};
  static const char *captions[] = {"Warning", "Error", "Information", "Confirm", ""};
  static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                            QMessageBox::Question, QMessageBox::NoIcon};
  QMessageBox box(AControl ? AControl->window() : nullptr);
  box.setObjectName(QStringLiteral("MessageDialog"));
  box.setTextFormat(Qt::PlainText);
  box.setText(AMessage);
  // ADlgType indexes both captions and icons, in the order warning, error, information, confirm
  // and none.
  box.setIcon(icons[ADlgType]);
  box.setWindowTitle(ACaption.isEmpty() ? QString::fromLatin1(captions[ADlgType]) : ACaption);
  QList<QPair<QAbstractButton *, int>> added;
  // The buttons are added in the order of the button kinds, not the order of the caller's set, and
  // the result for each comes from its entry in the buttons table.
  for (int kind = mbYes; kind <= mbClose; ++kind) {
    if (!AButtons.Contains(TMsgDlgBtn(kind)))
      continue;
    // "All" has no standard button of its own here: it gets a button with its own caption.
    QAbstractButton *b = kind == mbAll ? box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole)
                                       : box.addButton(buttons[kind].FButton);
    added.append({b, buttons[kind].FResult});
    if (kind == ADefaultButton)
      if (auto *pb = qobject_cast<QPushButton *>(b))
        box.setDefaultButton(pb);
  }
  // With no buttons asked for, a single OK is shown, which returns mrOk.
  if (added.isEmpty())
    added.append({box.addButton(QMessageBox::Ok), mrOk});
  box.adjustSize();
  // The box is centred on the control's window, or on the primary screen when there is no control.
  CentreForm(&box, AControl && AControl->isWindow() ? AControl : (AControl ? AControl->window() : nullptr));
  ExecModal(box);
  for (const auto &[button, result] : added)
    if (box.clickedButton() == button)
      return result;
  // Closing the box without clicking one of the added buttons gives mrCancel.
  return mrCancel;
}

void ShowEditMessage(const QString &AText, TGenericInformationDialog_Type AType, QWidget *AEdit,
                     const QString &ACaption) {
  // The message is parented to the active window. Focus goes back to the edit afterwards, so the
  // user can correct it.
  ShowMessageBox(QApplication::activeWindow(), AText, AType, {mbOK}, {}, mbOK, mbOK, ACaption);
  if (AEdit)
    AEdit->setFocus();
}

bool RequireEditText(QLineEdit *AEdit, const QString &ACaption, const QString &AMessage) {
  // The field keeps the trimmed text, so a field of spaces counts as empty and is cleared.
  AEdit->setText(AEdit->text().trimmed());
  if (AEdit->text().isEmpty()) {
    ShowEditMessage(AMessage, TGenericInformationDialog_Type::gidtInformation, AEdit, ACaption);
    return false;
  }
  return true;
}

void SetComboDropDownWidth(QComboBox *ACombo, int AWidth, int AExtra) {
  if (ACombo->count() == 0)
    return;
  // -1 asks for the widest item's text width. If every text is empty, the width stays -1 and the
  // combo's own width is used, with no extra.
  if (AWidth == -1) {
    const QFontMetrics fm(ACombo->font());
    int widest = 0;
    for (int i = 0; i < ACombo->count(); ++i)
      widest = std::max(widest, fm.horizontalAdvance(ACombo->itemText(i)));
    if (widest > 0)
      AWidth = widest;
  }
  if (AWidth == -1) {
    AWidth = ACombo->width();
  } else {
    AWidth += AExtra;
    // A list longer than the visible items gets a scroll bar, so its width is added too.
    if (ACombo->count() > ACombo->maxVisibleItems())
      AWidth += ACombo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ACombo);
  }
  ACombo->view()->setMinimumWidth(AWidth);
}

void SetControlsEnabled(QWidget *AParent, bool AEnabled, bool AIncludeParent, const QList<QWidget *> &AExceptions) {
  const QList<QWidget *> children = AParent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
  for (QWidget *child : children) {
    if (AExceptions.contains(child))
      continue;
    child->setEnabled(AEnabled);
    // Excepted widgets are skipped with everything inside them. Other children are recursed into
    // only when they have children of their own.
    if (!child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
      SetControlsEnabled(child, AEnabled, false, AExceptions);
  }
  if (AIncludeParent)
    AParent->setEnabled(AEnabled);
}

void MemoAppend(const QString &AText, bool AForce, QPlainTextEdit *AMemo) {
  if (AText.isEmpty() && !AForce)
    return;
  // The first text is set directly, and each later one becomes a new paragraph.
  if (AMemo->toPlainText().isEmpty())
    AMemo->setPlainText(AText);
  else
    AMemo->appendPlainText(AText);
}

bool HasVerticalScrollBar(const QAbstractScrollArea *AControl) {
  return AControl->verticalScrollBar() && AControl->verticalScrollBar()->isVisible();
}

QByteArray ImageResourceData(const QString &AName) {
  InitImageResources();
  // The name is lowercased, so "Help" reads ":/images/help.svg".
  QFile f(QStringLiteral(":/images/") + AName.toLower() + QStringLiteral(".svg"));
  if (!f.open(QIODevice::ReadOnly))
    throw EVornalkError(QStringLiteral("Resource %1 not found").arg(AName));
  return f.readAll();
}

void LoadImageResource(TImage *AImage, const QString &AName) { AImage->SetPicture(ImageResourceData(AName)); }

bool SelectFolder(const QString &ALabel, QString &AFolder) {
  // Qt's own dialog rather than the desktop's, so that it looks the same everywhere and can be
  // answered like every other window of the program.
  QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Select Folder"), AFolder);
  dialog.setObjectName(QStringLiteral("SelectFolderDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
  dialog.setLabelText(QFileDialog::FileName, ALabel);
  // A cancelled dialog, or one with nothing selected, leaves AFolder unchanged.
  if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  AFolder = dialog.selectedFiles().constFirst();
  return true;
}

namespace {
// The printable area's offset from the paper's edge, in printer pixels.
QPoint PhysicalOffset(const QPrinter *APrinter) {
  const QRectF page = APrinter->pageRect(QPrinter::DevicePixel);
  const QRectF paper = APrinter->paperRect(QPrinter::DevicePixel);
  // Both offsets are rounded to whole printer pixels.
  return QPoint(int(std::nearbyint(page.left() - paper.left())), int(std::nearbyint(page.top() - paper.top())));
}
} // namespace

int MMToPrinterX(const QPrinter *APrinter, bool ASubtractOffset, double AMillimetres) {
  const int pixels = static_cast<int>(std::nearbyint(APrinter->logicalDpiX() * AMillimetres / 25.4));
  // Subtracting the offset turns a distance from the paper's edge into one from the printable
  // area's corner.
  return ASubtractOffset ? pixels - PhysicalOffset(APrinter).x() : pixels;
}

int MMToPrinterY(const QPrinter *APrinter, bool ASubtractOffset, double AMillimetres) {
  const int pixels = static_cast<int>(std::nearbyint(APrinter->logicalDpiY() * AMillimetres / 25.4));
  return ASubtractOffset ? pixels - PhysicalOffset(APrinter).y() : pixels;
}

void PrintImageA4(const TImage *AImage, QPainter *ACanvas, const QPrinter *APrinter) {
  QRect sheet(0, 0, MMToPrinterX(APrinter, false, 210), MMToPrinterY(APrinter, false, 297));
  // The sheet is moved up and left by the offset, so the image covers the whole paper rather than
  // just its printable area.
  sheet.translate(-PhysicalOffset(APrinter));
  AImage->Render(ACanvas, sheet);
}

// The low byte is red, the next is green and the third is blue, so 0x00FF8000 gives red 0, green
// 128 and blue 255.
QColor TColorToQColor(unsigned ABgr) { return QColor(ABgr & 0xFF, (ABgr >> 8) & 0xFF, (ABgr >> 16) & 0xFF); }
