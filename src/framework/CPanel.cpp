/*
 * Lays out the fixed windows by docking and paints plain panels. TDockLayout keeps each item with
 * its alignment and margins. sizeHint stacks top and bottom items above a row of side and client
 * items. setGeometry cuts each item's rectangle from a shrinking free area. TPanel fills its
 * colour, can draw a grey frame, and hands out its dock layout through Dock. NewLabel builds a
 * plain-text label with an optional pixel size and text colour.
 */
#include "framework/CPanel.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

TDockLayout::TDockLayout(QWidget *AParent) : QLayout(AParent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

TDockLayout::~TDockLayout() {
  // The layout owns its items, both the QWidgetItems it creates and the items Qt passes to
  // addItem; the widgets themselves belong to the parent widget.
  for (const TItem &item : std::as_const(FItems))
    delete item.FItem;
}

void TDockLayout::Add(QWidget *AWidget, TAlign AAlign, const QMargins &AMargins) {
  addChildWidget(AWidget);
  FItems.append({new QWidgetItem(AWidget), AAlign, AMargins});
  invalidate();
}

// Items that Qt adds itself are docked as client items with no margins.
void TDockLayout::addItem(QLayoutItem *AItem) { FItems.append({AItem, TAlign::alClient, {}}); }

int TDockLayout::count() const { return int(FItems.size()); }

QLayoutItem *TDockLayout::itemAt(int AIndex) const {
  return AIndex >= 0 && AIndex < FItems.size() ? FItems[AIndex].FItem : nullptr;
}

QLayoutItem *TDockLayout::takeAt(int AIndex) {
  if (AIndex < 0 || AIndex >= FItems.size())
    return nullptr;
  // The taken item passes to the caller, so the destructor no longer deletes it.
  return FItems.takeAt(AIndex).FItem;
}

QSize TDockLayout::sizeHint() const {
  // h sums the heights of top and bottom items, and w is their widest. clientW and clientH
  // describe the single row that side and client items share.
  int w = 0, h = 0, clientW = 0, clientH = 0;
  for (const TItem &i : FItems) {
    if (i.FItem->isEmpty())
      continue;
    const QSize s = i.FItem->sizeHint();
    const int mw = i.FMargins.left() + i.FMargins.right(), mh = i.FMargins.top() + i.FMargins.bottom();
    switch (i.FAlign) {
    case TAlign::alTop:
    case TAlign::alBottom:
      h += s.height() + mh;
      w = std::max(w, s.width() + mw);
      break;
    case TAlign::alLeft:
    case TAlign::alRight:
      clientW += s.width() + mw;
      clientH = std::max(clientH, s.height() + mh);
      break;
    case TAlign::alClient:
      clientW += s.width() + mw;
      clientH = std::max(clientH, s.height() + mh);
      break;
    }
  }
  const QMargins m = contentsMargins();
  // A top item 100 by 20, two left items 30 by 50 and a client item 40 by 60, with no margins,
  // give max(100, 100) by 20 + 60, that is 100 by 80.
  return QSize(std::max(w, clientW) + m.left() + m.right(), h + clientH + m.top() + m.bottom());
}

// Reporting zero means the layout never holds a window larger than its design.
QSize TDockLayout::minimumSize() const { return {0, 0}; }

void TDockLayout::setGeometry(const QRect &ARect) {
  QLayout::setGeometry(ARect);
  QRect free = ARect.marginsRemoved(contentsMargins());
  // The order of the design's alignment: tops, bottoms, lefts, rights, then the rest; within one
  // kind in the order the children were added.
  for (TAlign kind : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (const TItem &i : std::as_const(FItems)) {
      if (i.FAlign != kind || i.FItem->isEmpty())
        continue;
      const QSize s = i.FItem->sizeHint();
      const QMargins &mg = i.FMargins;
      QRect r;
      switch (kind) {
      case TAlign::alTop:
        r = QRect(free.left() + mg.left(), free.top() + mg.top(), free.width() - mg.left() - mg.right(), s.height());
        // QRect's bottom() is top + height - 1, hence the + 1. The free area then starts below the
        // item's bottom margin.
        free.setTop(r.bottom() + 1 + mg.bottom());
        break;
      case TAlign::alBottom:
        r = QRect(free.left() + mg.left(), free.bottom() + 1 - mg.bottom() - s.height(),
                  free.width() - mg.left() - mg.right(), s.height());
        free.setBottom(r.top() - 1 - mg.top());
        break;
      case TAlign::alLeft:
        r = QRect(free.left() + mg.left(), free.top() + mg.top(), s.width(), free.height() - mg.top() - mg.bottom());
        free.setLeft(r.right() + 1 + mg.right());
        break;
      case TAlign::alRight:
        r = QRect(free.right() + 1 - mg.right() - s.width(), free.top() + mg.top(), s.width(),
                  free.height() - mg.top() - mg.bottom());
        free.setRight(r.left() - 1 - mg.left());
        break;
      case TAlign::alClient:
        // Each client item takes the whole remaining area, so several client items overlap.
        r = free.marginsRemoved(mg);
        break;
      }
      // When the free area runs out, the widths and heights become negative; they are clamped to
      // zero here.
      i.FItem->setGeometry(QRect(r.topLeft(), r.size().expandedTo({0, 0})));
    }
  }
}

TPanel::TPanel(QWidget *AParent, const QString &AName) : QFrame(AParent) {
  if (!AName.isEmpty())
    setObjectName(AName);
}

void TPanel::SetColor(const QColor &AColor) {
  FColor = AColor;
  update();
}

void TPanel::SetFlatBorder(bool AOn) {
  FFlatBorder = AOn;
  update();
}

TDockLayout *TPanel::Dock() {
  if (auto *dock = dynamic_cast<TDockLayout *>(layout()))
    return dock;
  // Building the layout with this panel as parent installs it as the panel's layout, so later
  // calls return the same one.
  return new TDockLayout(this);
}

void TPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (FColor.isValid())
    p.fillRect(rect(), FColor);
  if (FFlatBorder) {
    p.setPen(QColor(160, 160, 160));
    // The rectangle is shrunk by one pixel so that the one-pixel pen's right and bottom edges stay
    // inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

QLabel *NewLabel(QWidget *AParent, const QString &AName, int APixelSize, const QColor &AColor, const QString &AText) {
  auto *label = new QLabel(AParent);
  label->setObjectName(AName);
  label->setTextFormat(Qt::PlainText);
  // A size of zero or less keeps the font the label inherits.
  if (APixelSize > 0) {
    QFont f = label->font();
    f.setPixelSize(APixelSize);
    label->setFont(f);
  }
  if (AColor.isValid()) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, AColor);
    label->setPalette(pal);
  }
  label->setText(AText);
  return label;
}
