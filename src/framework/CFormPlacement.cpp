#include "framework/CFormPlacement.h"

#include "framework/CFoundationShim.h"

#include <QRegularExpression>
#include <QWidget>

namespace {
// Two whole numbers joined by "|"; anything else counts as no value.
bool ReadPair(QWidget *AForm, const char *AKey, int &AFirst, int &ASecond) {
  const QString text = Shim_IniReadString(AForm->objectName(), QString::fromLatin1(AKey), QString());
  static const QRegularExpression pair(QStringLiteral("^\\s*([-+]?\\d{1,9})\\s*\\|\\s*([-+]?\\d{1,9})\\s*$"));
  const QRegularExpressionMatch m = pair.match(text);
  if (!m.hasMatch())
    return false;
  AFirst = m.captured(1).toInt();
  ASecond = m.captured(2).toInt();
  return true;
}

bool NormalState(QWidget *AForm) {
  return !(AForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void WritePair(QWidget *AForm, const char *AKey, int AFirst, int ASecond) {
  Shim_IniWriteString(AForm->objectName(), QString::fromLatin1(AKey), QStringLiteral("%1|%2").arg(AFirst).arg(ASecond));
}
} // namespace

void RestoreFormPosition(QWidget *AForm) {
  int left, top;
  if (ReadPair(AForm, "LeftTop", left, top))
    AForm->move(left, top);
}

void RestoreFormSize(QWidget *AForm) {
  int width, height;
  if (ReadPair(AForm, "WidthHeight", width, height) && width > 0 && height > 0)
    AForm->resize(width, height);
}

void SaveFormPosition(QWidget *AForm) {
  if (NormalState(AForm))
    WritePair(AForm, "LeftTop", AForm->x(), AForm->y());
}

void SaveFormSize(QWidget *AForm) {
  // The window's own (client) size: it is what resize() takes back, so the size stays the same
  // from one run to the next whatever frame the desktop draws around the window.
  if (NormalState(AForm))
    WritePair(AForm, "WidthHeight", AForm->width(), AForm->height());
}
