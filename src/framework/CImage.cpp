/*
 * Shows a picture, either SVG or bitmap, in a widget, and caches rendered SVG icons. SetPicture
 * clears the old picture and keeps either an SVG renderer or a pixmap, never both; HasPicture is
 * true when either is set. Target places the picture from the stretch and centre flags. Rendered
 * draws into an image, greyed when the widget is disabled, and paintEvent paints that image. A
 * left press followed by a left release inside the widget emits clicked. CachedSvgPixmap keeps,
 * for each path and pixel ratio, up to four recently drawn box sizes.
 */
#include "framework/CImage.h"

#include "framework/CApplication.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

TImage::TImage(QWidget *AParent, const QString &AName) : QWidget(AParent) {
  if (!AName.isEmpty())
    setObjectName(AName);
  setAttribute(Qt::WA_TranslucentBackground);
}

TImage::~TImage() = default;

void TImage::SetPicture(const QByteArray &AData) {
  // Both are cleared first, so bytes that neither reader accepts leave no picture at all and
  // HasPicture returns false.
  FSvg.reset();
  FPixmap = QPixmap();
  // SVG is tried first, and only bytes the renderer rejects go on to the bitmap loader.
  auto svg = std::make_unique<QSvgRenderer>(AData);
  if (svg->isValid())
    FSvg = std::move(svg);
  else
    FPixmap.loadFromData(AData);
  update();
}

bool TImage::HasPicture() const { return FSvg || !FPixmap.isNull(); }

void TImage::SetStretch(bool AStretch) {
  FStretch = AStretch;
  update();
}

void TImage::SetCentre(bool ACentre) {
  FCentre = ACentre;
  update();
}

QSize TImage::PictureSize() const {
  if (FSvg)
    return FSvg->viewBoxF().size().toSize();
  return FPixmap.size();
}

QSize TImage::sizeHint() const {
  const QSize s = PictureSize();
  // With no picture, or one with an empty view box, the control still asks for 24 by 24.
  return s.isEmpty() ? QSize(24, 24) : s;
}

QRectF TImage::Target() const {
  const QSizeF own = PictureSize();
  if (FStretch || own.isEmpty())
    return rect();
  // A 100 by 50 picture in an 80 by 80 control fits as 80 by 40. Centred, it starts at (0, 20);
  // otherwise it starts at (0, 0).
  const QSizeF fitted = own.scaled(size(), Qt::KeepAspectRatio);
  if (!FCentre)
    return QRectF(QPointF(0, 0), fitted);
  return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TImage::Render(QPainter *APainter, const QRectF &ATarget) const {
  if (FSvg)
    FSvg->render(APainter, ATarget);
  else if (!FPixmap.isNull())
    APainter->drawPixmap(ATarget, FPixmap, FPixmap.rect());
}

QImage TImage::Rendered() const {
  // The image is sized in device pixels, and its ratio is set so that Target's logical coordinates
  // map onto them.
  QImage image(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio());
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (FSvg)
      FSvg->render(&p, Target());
    else if (!FPixmap.isNull())
      p.drawPixmap(Target(), FPixmap, FPixmap.rect());
  }
  if (isEnabled())
    return image;
  // Disabled: grey, and blended 60 per cent into the background.
  QImage grey(image.size(), QImage::Format_ARGB32_Premultiplied);
  grey.setDevicePixelRatio(devicePixelRatio());
  grey.fill(Qt::transparent);
  // Grey values are taken from non-premultiplied colours, so half-transparent pixels are not
  // darkened by their alpha.
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  QImage mono(src.size(), QImage::Format_ARGB32);
  for (int y = 0; y < src.height(); ++y) {
    const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
    QRgb *out = reinterpret_cast<QRgb *>(mono.scanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      const int g = qGray(in[x]);
      out[x] = qRgba(g, g, g, qAlpha(in[x]));
    }
  }
  mono.setDevicePixelRatio(devicePixelRatio());
  QPainter p(&grey);
  p.setOpacity(0.4);
  p.drawImage(QPointF(0, 0), mono);
  p.end();
  return grey;
}

void TImage::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.drawImage(QPointF(0, 0), Rendered());
}

void TImage::mousePressEvent(QMouseEvent *AEvent) {
  FPressed = AEvent->button() == Qt::LeftButton;
  QWidget::mousePressEvent(AEvent);
}

void TImage::mouseReleaseEvent(QMouseEvent *AEvent) {
  // The release counts only if the press was a left press and the pointer is still inside the
  // control, so dragging off and releasing cancels the click.
  const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  if (click)
    RunGuarded([this] { emit clicked(); });
}

QPixmap CachedSvgPixmap(const QString &APath, const QSize &ABox, qreal ARatio) {
  if (APath.isEmpty() || ABox.isEmpty())
    return {};
  // Per picture and ratio, the few sizes drawn last, the latest first. A picture is shown at a
  // size or two at once and drawn again at every layout; a window being resized passes through
  // sizes never asked for again, which must not stay for the life of the process.
  struct TDrawn {
    QSize Box;
    QPixmap Pixmap;
  };
  constexpr qsizetype SizesKept = 4;
  static QHash<QString, QList<TDrawn>> cache;
  // The key joins path and ratio, so the same picture at ratio 1 and ratio 2 has its own list of
  // sizes.
  QList<TDrawn> &drawn = cache[QStringLiteral("%1|%2").arg(APath).arg(ARatio)];
  for (qsizetype i = 0; i < drawn.size(); ++i)
    if (drawn.at(i).Box == ABox) {
      // A hit moves to the front, so the list stays ordered from most to least recently used.
      drawn.move(i, 0);
      return drawn.constFirst().Pixmap;
    }
  QSvgRenderer renderer(APath);
  QPixmap pixmap;
  if (renderer.isValid()) {
    // A 24 by 24 picture in a 48 by 32 box becomes 32 by 32, and at ratio 2 the pixmap is 64 by 64
    // device pixels.
    const QSize size = renderer.defaultSize().scaled(ABox, Qt::KeepAspectRatio);
    pixmap = QPixmap(size * ARatio);
    pixmap.setDevicePixelRatio(ARatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  // An unreadable SVG stores a null pixmap as well, so the file is not read again for that box.
  drawn.prepend({ABox, pixmap});
  if (drawn.size() > SizesKept)
    drawn.removeLast();
  return pixmap;
}
