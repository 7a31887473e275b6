/*
 * Tracks the pointer, the highlighted tab and the active tab. HighlightTab stores the pointer
 * position and SelectTab works from it, so a move must be reported before its click.
 */
#include "main/shell/TabStrip.h"

#include <cmath>

TabStrip::TabStrip()
    : TabLeftEdge{0, 30, 1425, 2805, 4200}, TabRightEdge{0, 1395, 2745, 4125, 5535} {}

int TabStrip::tabAtX(int x) const {
  for (int k = 1; k <= kTabs; ++k)
    if (TabLeftEdge[k] < x && x < TabRightEdge[k])
      return k;
  return 0;
}

bool TabStrip::HighlightTab(double x, double y) {
  // Halves go to the even neighbour.
  TabPointerX = int(std::nearbyint(x));
  TabPointerY = int(std::nearbyint(y));
  int k = 0;
  if (TabPointerY >= kBandTop && TabPointerY <= kBandBottom)
    k = tabAtX(TabPointerX);
  if (k == 0)
    k = ActiveTab; // off the tabs: the plain picture of the active tab
  if (HighlightedTab == k)
    return false;
  HighlightedTab = k;
  return true;
}

int TabStrip::SelectTab() {
  const int old = ActiveTab;
  if (!(TabLeftEdge[1] < TabPointerX && TabPointerX < TabRightEdge[kTabs]))
    return 0;
  // In a gap, such as x = 1400, no tab matches: the active tab stays and the highlight returns to
  // it.
  if (int k = tabAtX(TabPointerX))
    ActiveTab = k;
  HighlightedTab = ActiveTab;
  return ActiveTab == old ? 0 : old;
}
