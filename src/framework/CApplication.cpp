#include "framework/CApplication.h"

#include "framework/CShared_Window.h"
#include "records/CShared_Types.h"

#include <QFont>
#include <QWidget>
#include <QPointer>
#include <QStyleFactory>
#include <exception>

namespace {
bool GShowHints = true;
QPointer<QWidget> GMainForm;

// Swallows tooltip events while hints are switched off, for every widget of the program.
class THintSwitch : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *, QEvent *AEvent) override { return AEvent->type() == QEvent::ToolTip && !GShowHints; }
};

void InstallHintSwitch() {
  static QPointer<QCoreApplication> installedOn;
  if (!QCoreApplication::instance() || installedOn == QCoreApplication::instance())
    return;
  installedOn = QCoreApplication::instance();
  // Owned by the application, so it goes when the application does.
  QCoreApplication::instance()->installEventFilter(new THintSwitch(QCoreApplication::instance()));
}
} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {
  InstallHintSwitch();
  ApplyProgramLook();
}

bool TApplication::notify(QObject *AReceiver, QEvent *AEvent) {
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (...) {
    ReportCurrentException();
    return false;
  }
}

void ApplyProgramLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  QApplication::setFont(font);
}

void ReportError(const QString &AText) {
  ShowMessageDialog(AText, mtError, {mbOK}, mbOK, QApplication::activeWindow(), QStringLiteral("Vornalk"));
}

void ReportCurrentException() {
  QString text;
  try {
    throw;
  } catch (const EVornalkError &e) {
    text = e.message();
  } catch (const std::exception &e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = QStringLiteral("An unexpected error occurred.");
  }
  // The report itself must never let anything out into Qt.
  try {
    ReportError(text);
  } catch (...) {
  }
}

void SetShowHints(bool AShow) {
  InstallHintSwitch();
  GShowHints = AShow;
}

bool ShowHints() { return GShowHints; }

void PostMessageTo(QObject *AReceiver, int AMessage, qintptr AWParam, qintptr ALParam) {
  if (AReceiver)
    QCoreApplication::postEvent(AReceiver, new TPostedMessage(AMessage, AWParam, ALParam));
}

QWidget *ApplicationMainForm() { return GMainForm; }

void SetApplicationMainForm(QWidget *AForm) { GMainForm = AForm; }
