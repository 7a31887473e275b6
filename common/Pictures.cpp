/*
 * Paints each picture from vector shapes onto a transparent pixmap, with nothing loaded from image
 * files. Button and arrow faces share one body painter, which takes its colours and border width
 * from a table of looks, and then add a text or a triangle. The logo and the title picture are
 * drawn on fixed grids that are scaled to the requested size. No state is kept between calls, so
 * equal arguments repeat the whole drawing.
 */
#include "common/Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace pictures {
namespace {

// The pixmap holds size times dpr device pixels, but painters on it work in logical coordinates,
// so the drawing code never multiplies by dpr itself. An empty size is raised to 1 x 1, because a
// painter cannot begin on a null pixmap.
QPixmap canvas(QSize size, qreal dpr) {
  const QSize s = size.expandedTo(QSize(1, 1));
  QPixmap pm(s * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  return pm;
}

struct Look {
  QColor top, bottom, border, text;
  qreal borderWidth;
};

Look lookOf(Face face) {
  switch (face) {
  case Face::Hover:
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0xE9, 0xE4, 0xD6), QColor(0xE8, 0x9A, 0x2C), Qt::black, 2.0};
  case Face::Pressed:
    // The gradient runs from dark to light here, the reverse of the normal face, which makes the
    // body look sunken.
    return {QColor(0xC9, 0xC5, 0xBA), QColor(0xE6, 0xE2, 0xD8), QColor(0x5A, 0x5A, 0x5A), Qt::black, 1.5};
  case Face::Disabled:
    return {QColor(0xF4, 0xF3, 0xEE), QColor(0xF4, 0xF3, 0xEE), QColor(0xC4, 0xC2, 0xB8), QColor(0xA8, 0xA6, 0x9E),
            1.0};
  case Face::Normal:
  default:
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0xD9, 0xD5, 0xCB), QColor(0x7F, 0x8C, 0x9D), Qt::black, 1.0};
  }
}

void paintBody(QPainter &p, const QRectF &area, Face face) {
  const Look look = lookOf(face);
  // The pen straddles the outline, so half its width plus half a pixel keeps the border inside the
  // picture: the hover border of 2 gives an inset of 1.5.
  const qreal inset = look.borderWidth / 2 + 0.5;
  const QRectF r = area.adjusted(inset, inset, -inset, -inset);
  // The corners shrink with small faces: a shorter side of 8 gives radius 2, and from 16 upwards
  // it stays at 4.
  const qreal radius = std::min<qreal>(4.0, std::min(r.width(), r.height()) / 4);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, look.top);
  g.setColorAt(1, look.bottom);
  p.setPen(QPen(look.border, look.borderWidth));
  p.setBrush(g);
  p.drawRoundedRect(r, radius, radius);
  if (face == Face::Pressed) {
    // A shadow along the top edge makes the face look pushed in.
    p.setPen(QPen(QColor(0, 0, 0, 60), 1.0));
    p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
  }
}

} // namespace

QPixmap buttonFace(QSize size, Face face, const QString &text, qreal dpr) {
  QPixmap pm = canvas(size, dpr);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area(QPointF(0, 0), QSizeF(size));
  paintBody(p, area, face);
  if (!text.isEmpty()) {
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    // Text takes two fifths of the height, held between 9 and 18 pixels: height 30 gives 12,
    // height 20 gives 9 instead of 8, and height 60 gives 18 instead of 24.
    f.setPixelSize(std::max(9, std::min(size.height() * 2 / 5, 18)));
    p.setFont(f);
    p.setPen(lookOf(face).text);
    // The text moves one pixel down and right with the pressed look, as the arrow does in
    // arrowFace().
    const QPointF shift = face == Face::Pressed ? QPointF(1, 1) : QPointF(0, 0);
    p.drawText(area.translated(shift), Qt::AlignCenter, text);
  }
  return pm;
}

QList<QPixmap> buttonFaces(QSize size, int count, const QString &text, qreal dpr) {
  QList<QPixmap> faces;
  // The index is cast straight to Face, so the loop must stop at the four values that exist, and
  // their order must stay that of the button's pictures.
  for (int i = 0; i < count && i < 4; ++i)
    faces << buttonFace(size, static_cast<Face>(i), text, dpr);
  return faces;
}

QPixmap arrowFace(QSize size, Arrow arrow, Face face, qreal dpr) {
  QPixmap pm = canvas(size, dpr);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area(QPointF(0, 0), QSizeF(size));
  paintBody(p, area, face);

  // A triangle pointing the arrow's way, in the middle of the face.
  const qreal side = std::min(area.width(), area.height()) * 0.5;
  QPointF c = area.center();
  if (face == Face::Pressed)
    c += QPointF(1, 1);
  // On a 40 x 40 face h is 10 and the centre is (20, 20), so the right arrow has its tip at (28,
  // 20) and its base at x = 14 from y = 10 to 30.
  const qreal h = side / 2;
  QPolygonF tri;
  switch (arrow) {
  case Arrow::Left:
    tri << QPointF(c.x() - h * 0.8, c.y()) << QPointF(c.x() + h * 0.6, c.y() - h) << QPointF(c.x() + h * 0.6, c.y() + h);
    break;
  case Arrow::Right:
    tri << QPointF(c.x() + h * 0.8, c.y()) << QPointF(c.x() - h * 0.6, c.y() - h) << QPointF(c.x() - h * 0.6, c.y() + h);
    break;
  case Arrow::Up:
    tri << QPointF(c.x(), c.y() - h * 0.8) << QPointF(c.x() - h, c.y() + h * 0.6) << QPointF(c.x() + h, c.y() + h * 0.6);
    break;
  case Arrow::Down:
    tri << QPointF(c.x(), c.y() + h * 0.8) << QPointF(c.x() - h, c.y() - h * 0.6) << QPointF(c.x() + h, c.y() - h * 0.6);
    break;
  }
  QColor fill = face == Face::Disabled ? QColor(0xB8, 0xB6, 0xAE)
                : face == Face::Hover  ? QColor(0xD0, 0x78, 0x10)
                                       : QColor(0x2F, 0x4F, 0x7F);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPolygon(tri);
  return pm;
}

QList<QPixmap> arrowFaces(QSize size, Arrow arrow, qreal dpr) {
  QList<QPixmap> faces;
  for (int i = 0; i < 4; ++i)
    faces << arrowFace(size, arrow, static_cast<Face>(i), dpr);
  return faces;
}

QPixmap logo(QSize size, qreal dpr) {
  QPixmap pm = canvas(size, dpr);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size.width(), h = size.height();
  // Width and height scale separately, so a size of other proportions stretches the logo. Pen
  // widths and the font size below are in grid units and scale along.
  p.scale(w / 188.0, h / 185.0); // drawn on a 188 x 185 grid

  // A stack of three pages, fanned, with the top page carrying text lines.
  const QColor ink(0x1F, 0x3A, 0x66);
  const QColor accent(0xE8, 0x9A, 0x2C);
  // Drawn from the back page to the front one, turned by 6, -3 and -12 degrees, so that page 0
  // covers the others.
  for (int i = 2; i >= 0; --i) {
    // Each page needs the untouched grid again, since translate() and rotate() add to the current
    // transform.
    p.save();
    p.translate(94, 80);
    p.rotate(-12.0 + i * 9.0);
    QRectF page(-42, -52, 84, 104);
    QLinearGradient g(page.topLeft(), page.bottomRight());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xE4, 0xEA, 0xF4));
    p.setPen(QPen(ink, 2));
    p.setBrush(g);
    p.drawRoundedRect(page, 4, 4);
    if (i == 0) {
      p.setPen(QPen(QColor(0x9A, 0xAC, 0xC8), 3, Qt::SolidLine, Qt::RoundCap));
      for (int line = 0; line < 6; ++line) {
        const qreal y = -30 + line * 14;
        const qreal right = line == 0 ? 10 : (line % 3 == 2 ? 14 : 28);
        p.drawLine(QPointF(-28, y), QPointF(right, y));
      }
      // The wider accent stroke covers the first grey line, which has the same end points.
      p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(-28, -30), QPointF(10, -30));
    }
    p.restore();
  }

  // The word mark under the pages.
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setPixelSize(30);
  p.setFont(f);
  p.setPen(ink);
  p.drawText(QRectF(0, 140, 188, 40), Qt::AlignCenter, QStringLiteral("Tovu"));
  return pm;
}

QPixmap titleImage(QSize size, qreal dpr) {
  QPixmap pm = canvas(size, dpr);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size.width() / 48.0, size.height() / 48.0);
  const QColor ink(0x1F, 0x3A, 0x66);
  // A document with a folded corner and a star: a Product in the making.
  QPainterPath doc;
  doc.moveTo(8, 4);
  doc.lineTo(30, 4);
  doc.lineTo(40, 14);
  doc.lineTo(40, 44);
  doc.lineTo(8, 44);
  doc.closeSubpath();
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::white);
  p.drawPath(doc);
  p.drawLine(QPointF(30, 4), QPointF(30, 14));
  p.drawLine(QPointF(30, 14), QPointF(40, 14));
  p.setPen(QPen(QColor(0x9A, 0xAC, 0xC8), 2, Qt::SolidLine, Qt::RoundCap));
  for (int y = 20; y <= 38; y += 6)
    p.drawLine(QPointF(13, y), QPointF(y == 38 ? 24 : 34, y));
  QRadialGradient g(QPointF(36, 36), 10);
  g.setColorAt(0, QColor(0xFF, 0xD8, 0x80));
  g.setColorAt(1, QColor(0xE8, 0x9A, 0x2C));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  QPolygonF star;
  // Ten corners, 36 degrees apart, alternate between radius 10 and 4.5 to give five points. The
  // first lies straight above the centre, at (36, 26), because y grows downwards.
  for (int i = 0; i < 10; ++i) {
    const qreal r = i % 2 == 0 ? 10 : 4.5;
    const qreal a = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(36 + r * std::cos(a), 36 + r * std::sin(a));
  }
  p.drawPolygon(star);
  return pm;
}

} // namespace pictures
