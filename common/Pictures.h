#pragma once
// The pictures of the windows, drawn by our own code at any size: the faces
// of the image buttons in their four looks, the page arrows, the product logo
// and the title picture of the Toolkit's pages. Sizes are in pixels; the
// pictures are drawn at the given device pixel ratio so they stay sharp on
// dense screens.

#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace pictures {

// The looks of an image button, in the order of its pictures.
enum class Face { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

enum class Arrow { Left, Right, Up, Down };

// One face of a push button. `text`, when given, is drawn on the face itself
// (for buttons without a caption label).
QPixmap buttonFace(QSize size, Face face, const QString &text = QString(), qreal dpr = 1.0);
// The first `count` faces of a button (3: normal, hover, pressed; 4: and disabled).
QList<QPixmap> buttonFaces(QSize size, int count, const QString &text = QString(), qreal dpr = 1.0);

// One face of a page arrow.
QPixmap arrowFace(QSize size, Arrow arrow, Face face, qreal dpr = 1.0);
// The four faces of a page arrow.
QList<QPixmap> arrowFaces(QSize size, Arrow arrow, qreal dpr = 1.0);

// The product logo (188 x 185 pixels by default).
QPixmap logo(QSize size = QSize(188, 185), qreal dpr = 1.0);
// The picture in the title band of the Toolkit's pages.
QPixmap titleImage(QSize size = QSize(48, 48), qreal dpr = 1.0);

} // namespace pictures
