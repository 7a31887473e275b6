#pragma once
// Centring a window on its screen when it first loads: left = screen width / 2
// - window width / 2, top = screen height / 2 - window height / 2, with the
// window's outer size (frame included). A window larger than the screen gets a
// negative left or top and stays centred.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The outer top-left corner that centres a window of outer size `window` on a
// screen whose geometry is `screen` (in pixels; the screen may not start at 0,0).
QPoint centredPosition(const QRect &screen, QSize window);

// Moves a top-level window so that it is centred on its screen (the primary
// screen when it has none yet). Used by every window of the programs except
// the update tool's.
void CentreOnScreen(QWidget *window);
