/*
 * Holds the main window's shared helpers. The first looks up a control hint. The others store a
 * Delphi-style alignment and margins on a widget as dynamic properties, which AlignChildren later
 * reads to place children recursively.
 */
#include "mainwindow/CMainForm_Support.h"
#include "records/CObscuredStrings.h"

#include <QAbstractScrollArea>
#include <QStackedWidget>
#include <QVariant>

// Gives an empty hint while no obscured string store exists.
QString MainFormHint(const QString &AKey) { return ObscuredStrings ? ObscuredStrings->GetHint(AKey) : QString(); }

void SetAlign(QWidget *AWidget, TAlign AAlign, const QMargins &AMargins) {
  // Stored as dynamic properties; a widget never given one reads back as 0, alNone, and is never
  // placed.
  AWidget->setProperty("Align", int(AAlign));
  AWidget->setProperty("AlignMargins", QVariant::fromValue(AMargins));
}

namespace {

TAlign AlignOf(QWidget *AWidget) { return TAlign(AWidget->property("Align").toInt()); }

QMargins MarginsOf(QWidget *AWidget) { return AWidget->property("AlignMargins").value<QMargins>(); }

} // namespace

void AlignChildren(QWidget *AParent) {
  if (!AParent)
    return;
  if (auto *stack = qobject_cast<QStackedWidget *>(AParent)) {
    // Every card of a card panel fills it, shown or not.
    for (int i = 0; i < stack->count(); ++i) {
      stack->widget(i)->setGeometry(stack->contentsRect());
      AlignChildren(stack->widget(i));
    }
    return;
  }
  // Scroll areas are skipped: neither they nor their children are placed or recursed into.
  if (qobject_cast<QAbstractScrollArea *>(AParent))
    return;

  QList<QWidget *> children;
  for (QObject *object : AParent->children())
    if (auto *w = qobject_cast<QWidget *>(object); w && !w->isWindow())
      children.append(w);

  QRect area = AParent->contentsRect();
  // All top children are placed first, then bottom, left, right and client, each in child order,
  // and each side trims the remaining area. In a 200x100 area, a top child 20 high takes
  // (0,0,200,20), a bottom child 10 high takes y 90, and a client child gets (0,20,200,70).
  for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (QWidget *w : children) {
      // Hidden children keep their geometry here but are still aligned inside, further down.
      if (AlignOf(w) != kind || w->isHidden())
        continue;
      const QMargins m = MarginsOf(w);
      QRect r;
      switch (kind) {
      case alTop:
        r = QRect(area.left() + m.left(), area.top() + m.top(), area.width() - m.left() - m.right(), w->height());
        area.setTop(area.top() + m.top() + w->height() + m.bottom());
        break;
      case alBottom:
        r = QRect(area.left() + m.left(), area.bottom() + 1 - m.bottom() - w->height(),
                  area.width() - m.left() - m.right(), w->height());
        area.setBottom(area.bottom() - m.top() - w->height() - m.bottom());
        break;
      case alLeft:
        r = QRect(area.left() + m.left(), area.top() + m.top(), w->width(), area.height() - m.top() - m.bottom());
        area.setLeft(area.left() + m.left() + w->width() + m.right());
        break;
      case alRight:
        r = QRect(area.right() + 1 - m.right() - w->width(), area.top() + m.top(), w->width(),
                  area.height() - m.top() - m.bottom());
        area.setRight(area.right() - m.left() - w->width() - m.right());
        break;
      case alClient:
        // The client case does not shrink the area, so several client children share the same
        // rectangle.
        r = area.marginsRemoved(m);
        break;
      case alNone:
        break;
      }
      // Negative widths or heights from oversized margins are clamped to zero.
      w->setGeometry(QRect(r.topLeft(), QSize(qMax(0, r.width()), qMax(0, r.height()))));
    }
  }
  for (QWidget *w : children)
    AlignChildren(w);
}
