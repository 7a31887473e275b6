#pragma once
// Window and control places are given in twips, the unit of the window
// designs. One pixel is 15 twips on a 96 dpi screen; the pixels meant here are
// Qt's device-independent pixels, so Qt scales them for screens of any other
// density. Every size and position of a window goes through these functions.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

inline constexpr int kTwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel (halves away from zero).
int twipsToPixels(int twips);
// Pixels to twips (exact).
int pixelsToTwips(int pixels);

QSize twipsToPixels(QSize twips);
QPoint twipsToPixels(QPoint twips);
// A rectangle given as left, top, width and height in twips. Its edges are
// rounded each on its own, so controls that touch in twips touch in pixels.
QRect twipsRect(int left, int top, int width, int height);

QSize pixelsToTwips(QSize pixels);
QRect pixelsToTwips(const QRect &pixels);

// Places a control inside its parent, in twips.
void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height);
// Gives a window a client area of width x height twips.
void setTwipsClientSize(QWidget *window, int width, int height);
