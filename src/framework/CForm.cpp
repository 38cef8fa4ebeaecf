/*
 * Implements TForm. Showing a window runs FormCreate once. A modal result closes the window
 * through a queued call to done. done runs FormClose once per close. The close box and Esc map
 * onto the cancel result.
 */
#include "framework/CForm.h"

#include "framework/CApplication.h"
#include "framework/CProgramEnd.h"
#include "framework/CShared_Window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVariant>

TForm::TForm(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  // Without auto-fill, the white window colour of the palette would not be painted behind the
  // children.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(13);
  setFont(f);
}

void TForm::EnsureCreated() {
  if (FCreated)
    return;
  // The flag is set before the handler runs, so a show made from inside FormCreate does not run
  // FormCreate again.
  FCreated = true;
  // An error in the creation handler is reported; the window is still created and shown.
  RunGuarded([this] { FormCreate(); });
}

void TForm::SetModalResult(int AResult) {
  FModalResult = AResult;
  if (AResult == mrNone)
    return;
  // The call is queued so that done runs after the current handler returns. If the result is set
  // back to mrNone before then, or the window is hidden, the check fails and nothing closes.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (FModalResult != mrNone && isVisible())
          done(FModalResult);
      },
      Qt::QueuedConnection);
}

void TForm::SetButtonModalResult(QAbstractButton *AButton, int AResult) {
  AButton->setProperty("modalResult", AResult);
  // The property marks a button that is already connected. A second call then only changes the
  // result and does not add a second handler.
  if (AButton->property("modalResultConnected").toBool())
    return;
  AButton->setProperty("modalResultConnected", true);
  connect(AButton, &QAbstractButton::clicked, this, [this, AButton] {
    // The result is read at click time, so a later SetButtonModalResult on this button takes
    // effect.
    const int result = AButton->property("modalResult").toInt();
    if (result != mrNone)
      SetModalResult(result);
  });
}

void TForm::SetClientSize(int AWidth, int AHeight, bool AFixed) {
  if (AFixed)
    setFixedSize(AWidth, AHeight);
  else
    resize(AWidth, AHeight);
}

int TForm::exec() {
  return ExecModal(*this, [](QDialog &ADialog) { return ADialog.QDialog::exec(); });
}

void TForm::setVisible(bool AVisible) {
  if (AVisible) {
    EnsureCreated();
    // A result left over from the previous showing must not close the window, or show as its
    // ModalResult.
    FModalResult = mrNone;
  }
  QDialog::setVisible(AVisible);
}

void TForm::done(int AResult) {
  // FClosing stops FormClose from running twice when FormClose itself closes the window.
  if (!FClosing) {
    FClosing = true;
    RunGuarded([this] { FormClose(); });
    FClosing = false;
  }
  // Clearing the result makes a queued close from SetModalResult find mrNone and do nothing.
  FModalResult = mrNone;
  // QDialog::done closes the window, which comes back through closeEvent: that close must not
  // count as the close box.
  const bool wasInDone = FInDone;
  FInDone = true;
  QDialog::done(AResult);
  // The earlier value is restored instead of false, so a nested done leaves the outer call's flag
  // standing.
  FInDone = wasInDone;
}

void TForm::reject() { done(mrCancel); }

void TForm::keyPressEvent(QKeyEvent *AEvent) {
  // Esc with no modifiers clicks a visible, enabled cancel button, so that button's modal result
  // and handlers run. Without such a button, Esc does nothing.
  if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
    if (FCancelButton && FCancelButton->isVisible() && FCancelButton->isEnabled())
      FCancelButton->click();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}

void TForm::closeEvent(QCloseEvent *AEvent) {
  // The close box closes with the cancel result.
  if (!FInDone && isVisible())
    done(mrCancel);
  AEvent->accept();
}
