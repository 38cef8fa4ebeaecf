#pragma once
// The program's image control: an SVG (or bitmap) picture drawn centred and in proportion, that
// looks greyed while disabled and reports clicks (the help and guidance icons are images).

#include <QByteArray>
#include <QPixmap>
#include <QWidget>
#include <memory>

class QPainter;
class QSvgRenderer;

class TImage : public QWidget {
  Q_OBJECT
public:
  explicit TImage(QWidget *AParent = nullptr, const QString &AName = {});
  ~TImage() override;

  // An SVG document, or any picture format Qt reads.
  void SetPicture(const QByteArray &AData);
  bool HasPicture() const;
  // Stretch to the whole control (ignoring the picture's proportions); off by default.
  void SetStretch(bool AStretch);
  // Centre the picture in the control (on by default); off puts it at the top left.
  void SetCentre(bool ACentre);
  // How the picture is drawn now, at the control's size (what the user sees).
  QImage Rendered() const;
  // Draws the picture stretched over ATarget (printing).
  void Render(QPainter *APainter, const QRectF &ATarget) const;
  // The picture's own size (the SVG's view box).
  QSize PictureSize() const;

  QSize sizeHint() const override;

signals:
  void clicked();

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
  QRectF Target() const;
  std::unique_ptr<QSvgRenderer> FSvg;
  QPixmap FPixmap;
  bool FStretch = false;
  bool FCentre = true;
  bool FPressed = false;
};

// An SVG picture drawn to fit ABox in proportion (at the screen's pixel ratio), kept by picture,
// size and ratio: the menu and the pages draw the same few icons, in the same colours (each
// colour is a picture of its own) and sizes, again at every layout. Only the last few sizes of
// each picture are kept. Empty for a picture that cannot be read or an empty box.
QPixmap CachedSvgPixmap(const QString &APath, const QSize &ABox, qreal ARatio);
