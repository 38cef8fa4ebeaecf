#pragma once
// The building blocks of the fixed window layouts: a plain panel (colour, optional flat border)
// and a docking layout that places each child at the top, bottom, left, right or in the rest of
// its parent, with margins around it, the way the windows are designed.

#include <QColor>
#include <QFrame>
#include <QLayout>
#include <QList>
#include <QMargins>

enum class TAlign { alTop, alBottom, alLeft, alRight, alClient };

class TDockLayout : public QLayout {
public:
  explicit TDockLayout(QWidget *AParent = nullptr);
  ~TDockLayout() override;

  // Docks AWidget (made a child of the layout's widget). Top and bottom children keep their
  // height, left and right children their width (a fixed size or their size hint); alClient
  // takes what is left. Hidden children take no room.
  void Add(QWidget *AWidget, TAlign AAlign, const QMargins &AMargins = {});

  void addItem(QLayoutItem *AItem) override;
  int count() const override;
  QLayoutItem *itemAt(int AIndex) const override;
  QLayoutItem *takeAt(int AIndex) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect &ARect) override;

private:
  struct TItem {
    QLayoutItem *FItem;
    TAlign FAlign;
    QMargins FMargins;
  };
  QList<TItem> FItems;
};

class TPanel : public QFrame {
public:
  explicit TPanel(QWidget *AParent = nullptr, const QString &AName = {});
  // The background; an invalid colour leaves the parent's showing through.
  void SetColor(const QColor &AColor);
  QColor Color() const { return FColor; }
  // A one-pixel grey frame, as a flat bevel.
  void SetFlatBorder(bool AOn);
  // The panel's own docking layout, created on first use.
  TDockLayout *Dock();

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  QColor FColor;
  bool FFlatBorder = false;
};

// A label of the designed pixel font size (0 keeps the window's), colour and word wrap. Its text
// is always plain text.
class QLabel;
QLabel *NewLabel(QWidget *AParent, const QString &AName, int APixelSize, const QColor &AColor = {},
                 const QString &AText = {});
