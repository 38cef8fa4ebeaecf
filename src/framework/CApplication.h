#pragma once
// The application object and the message loop's general error report.
//
// No exception ever unwinds through Qt: every slot and posted handler runs inside RunGuarded (or
// is wrapped by Guarded), and TApplication::notify catches whatever an event handler lets out. The
// error's text is shown in an error box, the handler is abandoned and the loop goes on. A handler
// abandoned because the program is ending (EAbandon, see CProgramEnd) ends without a box.

#include <QApplication>
#include <QEvent>
#include <utility>

class TApplication : public QApplication {
public:
  TApplication(int &argc, char **argv);
  bool notify(QObject *AReceiver, QEvent *AEvent) override;
};

// The program's look: Fusion style and DejaVu Sans at 13 pixels, the designed font size.
void ApplyProgramLook();

// Shows the error box of the general error report (OK only, titled with the program's name).
void ReportError(const QString &AText);
// Reports the exception being handled; call it only inside a catch block.
void ReportCurrentException();

// Runs AHandler; an exception it raises is reported and goes no further.
template <class F> void RunGuarded(F &&AHandler) {
  try {
    std::forward<F>(AHandler)();
  } catch (...) {
    ReportCurrentException();
  }
}

// Wraps a handler without arguments for connect(): connect(b, &QPushButton::clicked, this, Guarded([this] {...})).
template <class F> auto Guarded(F AHandler) {
  return [AHandler = std::move(AHandler)]() mutable { RunGuarded(AHandler); };
}

// The one application-wide switch of hints (tooltips), set from the ShowHints preference.
void SetShowHints(bool AShow);
bool ShowHints();

// Private window messages, delivered as queued events in the order they were posted, also inside
// modal loops.
constexpr int WM_AFTER_SHOW = QEvent::User + 0x810;
constexpr int WM_MAIN_FORM_ACTION = QEvent::User + 0x830;

class TPostedMessage : public QEvent {
public:
  TPostedMessage(int AMessage, qintptr AWParam, qintptr ALParam)
      : QEvent(QEvent::Type(AMessage)), WParam(AWParam), LParam(ALParam) {}
  qintptr WParam;
  qintptr LParam;
};

// Posts AMessage to AReceiver and returns at once (nothing happens when AReceiver is nullptr).
void PostMessageTo(QObject *AReceiver, int AMessage, qintptr AWParam = 0, qintptr ALParam = 0);

// The program's main window, which receives WM_MAIN_FORM_ACTION; nullptr until it registers.
QWidget *ApplicationMainForm();
void SetApplicationMainForm(QWidget *AForm);
