#include "framework/CCombo.h"

#include <QLineEdit>

TCombo::TCombo(QWidget *AParent, const QString &AName) : QComboBox(AParent) {
  if (!AName.isEmpty())
    setObjectName(AName);
}

void TCombo::resizeEvent(QResizeEvent *AEvent) {
  QComboBox::resizeEvent(AEvent);
  if (hasFocus() || !lineEdit())
    return;
  lineEdit()->deselect();
  lineEdit()->setCursorPosition(int(lineEdit()->text().size()));
}
