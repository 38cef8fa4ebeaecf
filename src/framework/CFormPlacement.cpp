#include "framework/CFormPlacement.h"

#include <QWidget>

namespace {
bool NormalState(QWidget *AForm) {
  return !(AForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}
} // namespace

void RestoreFormPosition(QWidget *AForm) {
  QPoint position;
  if (RestoreFormPosition(AForm->objectName(), position))
    AForm->move(position);
}

void RestoreFormSize(QWidget *AForm) {
  QSize size;
  if (RestoreFormSize(AForm->objectName(), size) && size.width() > 0 && size.height() > 0)
    AForm->resize(size);
}

void SaveFormPosition(QWidget *AForm) {
  if (NormalState(AForm))
    SaveFormPosition(AForm->objectName(), AForm->pos());
}

void SaveFormSize(QWidget *AForm) {
  // The window's own (client) size: it is what resize() takes back, so the size stays the same
  // from one run to the next whatever frame the desktop draws around the window.
  if (NormalState(AForm))
    SaveFormSize(AForm->objectName(), AForm->size());
}

void AddFormPlacement(QWidget *AForm, QList<TIniValue> &AValues) {
  if (!NormalState(AForm))
    return;
  AValues << FormPositionValue(AForm->objectName(), AForm->pos()) << FormSizeValue(AForm->objectName(), AForm->size());
}
