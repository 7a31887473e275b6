/*
 * Converts between twips and pixels at a fixed ratio and applies the results to widgets.
 */
#include "common/Twips.h"

#include <QWidget>
#include <cmath>

int twipsToPixels(int twips) {
  // Dividing as double lets lround see the fraction: 100 twips give 7 pixels, where integer
  // division would give 6.
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

QSize twipsToPixels(QSize twips) { return {twipsToPixels(twips.width()), twipsToPixels(twips.height())}; }

QPoint twipsToPixels(QPoint twips) { return {twipsToPixels(twips.x()), twipsToPixels(twips.y())}; }

QRect twipsRect(int left, int top, int width, int height) {
  const int l = twipsToPixels(left);
  const int t = twipsToPixels(top);
  // Left 20 and width 20 give edges 1 and 3, so the width is 2 pixels, though 20 twips alone round
  // to 1. A neighbour starting at 40 also begins at 3.
  const int r = twipsToPixels(left + width);
  const int b = twipsToPixels(top + height);
  return QRect(l, t, r - l, b - t);
}

QSize pixelsToTwips(QSize pixels) { return {pixelsToTwips(pixels.width()), pixelsToTwips(pixels.height())}; }

QRect pixelsToTwips(const QRect &pixels) {
  return QRect(pixelsToTwips(pixels.x()), pixelsToTwips(pixels.y()), pixelsToTwips(pixels.width()),
               pixelsToTwips(pixels.height()));
}

void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height) {
  widget->setGeometry(twipsRect(left, top, width, height));
}

void setTwipsClientSize(QWidget *window, int width, int height) {
  window->resize(twipsToPixels(QSize(width, height)));
}
