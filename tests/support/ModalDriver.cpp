#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QTest>
#include <QWidget>

ModalDriver::ModalDriver(int ATimeoutMs) : FTimeoutMs(ATimeoutMs) {
  FTimer.setInterval(5);
  connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

ModalDriver::~ModalDriver() = default;

ModalDriver &ModalDriver::Then(const QString &AName, std::function<void(QWidget *)> AAction) {
  FSteps.append({AName, std::move(AAction)});
  if (!FTimer.isActive()) {
    FWaitingSince = QDateTime::currentMSecsSinceEpoch();
    FTimer.start();
  }
  return *this;
}

ModalDriver &ModalDriver::Click(const QString &AName, const QString &AButton) {
  return Then(AName, [this, AButton](QWidget *w) {
    QAbstractButton *b = FindButton(w, AButton);
    if (!b) {
      FFailure += QStringLiteral("no button \"%1\" in %2; ").arg(AButton, w->objectName());
      w->close();
      return;
    }
    b->click();
  });
}

ModalDriver &ModalDriver::Key(const QString &AName, int AKey) {
  return Then(AName, [AKey](QWidget *w) {
    QWidget *target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key(AKey));
  });
}

ModalDriver &ModalDriver::CloseBox(const QString &AName) {
  return Then(AName, [](QWidget *w) { w->close(); });
}

QString ModalDriver::Failure() const {
  QString text = FFailure;
  for (const TStep &s : FSteps)
    text += QStringLiteral("not answered: %1; ").arg(s.FName);
  return text;
}

void ModalDriver::Tick() {
  QWidget *w = QApplication::activeModalWidget();
  if (FSteps.isEmpty()) {
    // Every answer is given; a modal window that stays open past the time-out would block the
    // test for good, so it is closed and reported.
    if (!w) {
      FTimer.stop();
      return;
    }
    if (QDateTime::currentMSecsSinceEpoch() - FWaitingSince > FTimeoutMs) {
      FFailure += QStringLiteral("%1 still open after the last answer; ").arg(w->objectName());
      CloseAllModal();
      FTimer.stop();
    }
    return;
  }
  // A window answered a moment ago may still be on the screen: the program closes its windows
  // from the event queue once a click handler has returned. Until its answer has settled, that
  // window takes no further step; a new window opened by the answer (a nested modal) does. Each
  // answered window is tracked on its own: when a nested window closes, the window whose answer
  // opened it is active again while that answer is still running (its handler resumes after the
  // nested loop and then queues the window's closing), and it must not take the next step then.
  FUnsettled.removeAll(QPointer<QWidget>());
  if (w && FUnsettled.contains(QPointer<QWidget>(w)))
    return;
  if (w && w->isVisible() && w->objectName() == FSteps.first().FName) {
    const TStep step = FSteps.takeFirst();
    if (FLastSeen != w)
      FSeen << w->windowTitle();
    FLastSeen = w;
    FWaitingSince = QDateTime::currentMSecsSinceEpoch();
    // The action runs from the event queue, not inside this timer's callback: a click that opens
    // another modal window blocks until that window closes, and the timer must keep ticking to
    // answer it.
    QPointer<QWidget> target = w;
    FUnsettled.append(target);
    QMetaObject::invokeMethod(
        this,
        [this, step, target] {
          if (target)
            step.FAction(target);
          else
            FFailure += QStringLiteral("%1 closed before it was answered; ").arg(step.FName);
          // Queued behind whatever the answer queued (the window's own closing among them).
          QMetaObject::invokeMethod(
              this, [this, target] { FUnsettled.removeOne(target); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return;
  }
  if (QDateTime::currentMSecsSinceEpoch() - FWaitingSince > FTimeoutMs) {
    FFailure += QStringLiteral("timed out waiting for %1 (active modal: %2); ")
                    .arg(FSteps.first().FName, w ? w->objectName() : QStringLiteral("none"));
    FSteps.clear();
    FTimer.stop();
    CloseAllModal();
  }
}

void ModalDriver::CloseAllModal() {
  // Unblock the test: close every modal window still open.
  while (QWidget *m = QApplication::activeModalWidget()) {
    if (auto *d = qobject_cast<QDialog *>(m))
      d->done(QDialog::Rejected);
    else
      m->close();
    QCoreApplication::processEvents();
    if (QApplication::activeModalWidget() == m)
      break;
  }
}

QAbstractButton *FindButton(QWidget *AParent, const QString &ANameOrText) {
  const QList<QAbstractButton *> buttons = AParent->findChildren<QAbstractButton *>();
  for (QAbstractButton *b : buttons)
    if (b->objectName() == ANameOrText)
      return b;
  for (QAbstractButton *b : buttons)
    if (b->text().remove(QLatin1Char('&')).trimmed() == ANameOrText)
      return b;
  return nullptr;
}
