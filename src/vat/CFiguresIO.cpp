/*
 * Connects the core figures reader to widgets: each overload builds a hint callback with ShowOn
 * and passes it to the matching TFiguresReader method. When both widgets are null the callback is
 * empty, and the reader then shows nothing.
 */
#include "vat/CFiguresIO.h"

#include "framework/CShared_Window.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Written in TColor's $BBGGRR layout, so 0x15 is the blue byte and 0xD7 the red one.
const unsigned ErrorColor = 0x1500D7;   // red 215, green 0, blue 21
const unsigned WarningColor = 0x3A6CFF; // red 255, green 108, blue 58

} // namespace

TFiguresHint TFiguresIO::ShowOn(QWidget *AHintPanel, QLabel *AIndicator) {
  if (!AHintPanel && !AIndicator)
    return {};
  // Captures the raw widget pointers, so the callback must not be called after either widget is
  // gone.
  return [AHintPanel, AIndicator](const QString &AHint, bool AIsError) {
    if (AHintPanel)
      AHintPanel->setToolTip((AIsError ? QStringLiteral("[ERROR]") : QStringLiteral("[WARNING]")) + AHint);
    if (AIndicator) {
      QPalette Palette = AIndicator->palette();
      Palette.setColor(QPalette::Window, TColorToQColor(AIsError ? ErrorColor : WarningColor));
      // Without it the label does not paint its Window role, and the colour would not show.
      AIndicator->setAutoFillBackground(true);
      AIndicator->setPalette(Palette);
    }
  };
}

void TFiguresIO::ReadCSVFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint, QWidget *AHintPanel,
                               QLabel *AIndicator) {
  TFiguresReader::ReadCSVFigure(AIndex, ADigits, ACanBeNull, ANullHint, ShowOn(AHintPanel, AIndicator));
}

void TFiguresIO::ReadXLSFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint, QWidget *AHintPanel,
                               QLabel *AIndicator, const QString &ASheet, const QString &ACell) {
  TFiguresReader::ReadXLSFigure(AIndex, ADigits, ACanBeNull, ANullHint, ShowOn(AHintPanel, AIndicator), ASheet, ACell);
}

void TFiguresIO::SetDataHint(int AIndex, const QString &AHint, QWidget *AHintPanel, QLabel *AIndicator, bool IsError) {
  TFiguresReader::SetDataHint(AIndex, AHint, ShowOn(AHintPanel, AIndicator), IsError);
}

void TFiguresIO::XLS_GetSheetNames(QComboBox *ASheetCombo) const {
  // Appends only; earlier entries stay unless the caller clears the combo.
  if (ASheetCombo)
    ASheetCombo->addItems(XLS_SheetNames());
}
