#include "framework/CApplication.h"

#include "framework/CProgramEnd.h"
#include "framework/CShared_Window.h"
#include "records/CShared_Types.h"

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>
#include <exception>

namespace {
bool GShowHints = true;
QPointer<QWidget> GMainForm;

// Hints are at most this wide; a longer one wraps onto further lines.
constexpr int KHintMaxWidth = 192;

// The platform's hint window is a label in a window of the tooltip type. It sizes itself to one
// line of plain text as wide as the text is; this narrows it to the hint width with the text
// wrapped (left-aligned, as the label already is).
void NarrowHintWindow(QLabel *ATip) {
  if (!ATip->wordWrap()) {
    if (ATip->sizeHint().width() <= KHintMaxWidth)
      return;
    ATip->setWordWrap(true);
  }
  const QSize narrowed(qMin(ATip->width(), KHintMaxWidth), ATip->heightForWidth(qMin(ATip->width(), KHintMaxWidth)));
  if (narrowed.height() > 0 && ATip->size() != narrowed)
    ATip->resize(narrowed);
}

// Swallows tooltip events while hints are switched off, and keeps every hint window narrow, for
// every widget of the program.
class THintSwitch : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *AObject, QEvent *AEvent) override {
    switch (AEvent->type()) {
    case QEvent::ToolTip:
      return !GShowHints;
    case QEvent::Show:
    case QEvent::Resize:
      if (AObject->isWidgetType() && static_cast<QWidget *>(AObject)->windowType() == Qt::ToolTip)
        if (auto *tip = qobject_cast<QLabel *>(AObject))
          NarrowHintWindow(tip);
      return false;
    default:
      return false;
    }
  }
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
  } catch (const EAbandon &) {
    // A handler abandoned because the program is ending: nothing went wrong.
    return;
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
