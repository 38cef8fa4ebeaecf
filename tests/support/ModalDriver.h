#pragma once
// Answers modal windows in window tests, without sleeps. Queue the answers first, then run the
// code that opens the windows:
//
//   ModalDriver driver;
//   driver.Click("GenericInformationDialog", "Yes");
//   QCOMPARE(ShowMessageBox(...), mrYes);
//   QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
//
// A queued timer looks at QApplication::activeModalWidget(); when its objectName is the one the
// next step waits for, the step runs on it. Nested modal windows are answered the same way, in
// the order the steps were queued. When a step waits longer than the time-out, every modal window
// is closed so that the test ends, and Failure() says which step was missed; so is a modal window
// left open longer than the time-out after the last step.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QAbstractButton;
class QWidget;

class ModalDriver : public QObject {
public:
  explicit ModalDriver(int ATimeoutMs = 10000);
  ~ModalDriver() override;

  // When the modal window named AName is active, runs AAction on it.
  ModalDriver &Then(const QString &AName, std::function<void(QWidget *)> AAction);
  // Clicks the button whose objectName or text (without "&") is AButton.
  ModalDriver &Click(const QString &AName, const QString &AButton);
  // Presses a key in the window (Enter, Esc, ...), at its focused control.
  ModalDriver &Key(const QString &AName, int AKey);
  // Closes the window as its close box does.
  ModalDriver &CloseBox(const QString &AName);

  // Every queued step has run.
  bool Done() const { return FSteps.isEmpty() && FFailure.isEmpty(); }
  QString Failure() const;
  // The window titles of the windows answered, once per window, in order.
  const QStringList &Seen() const { return FSeen; }

private:
  void Tick();
  void CloseAllModal();
  struct TStep {
    QString FName;
    std::function<void(QWidget *)> FAction;
  };
  QList<TStep> FSteps;
  QTimer FTimer;
  int FTimeoutMs;
  qint64 FWaitingSince = 0;
  QString FFailure;
  QStringList FSeen;
  QPointer<QWidget> FLastSeen;
  QList<QPointer<QWidget>> FUnsettled; // answered windows whose answer is queued or has not settled yet
};

// The button of AParent whose objectName or text (without "&") is ANameOrText; nullptr if none.
QAbstractButton *FindButton(QWidget *AParent, const QString &ANameOrText);
