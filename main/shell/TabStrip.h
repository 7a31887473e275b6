#pragma once
// The main window's tab strip as plain state: four tabs drawn by one of 16
// pictures (picture (active - 1) * 4 + (highlighted - 1)), the tab under the
// pointer highlighted, a click selecting by x alone. Positions are in twips
// from the strip's top-left corner.
//
// A point is on tab k when left(k) < x < right(k), both excluded, and
// 60 <= y <= 340; the gaps between tabs and the edges belong to no tab.

class TabStrip {
public:
  static constexpr int kTabs = 4;
  static constexpr int kBandTop = 60;
  static constexpr int kBandBottom = 340;

  TabStrip();

  int ActiveTab = 1;
  int HighlightedTab = 1;
  int TabLeftEdge[kTabs + 1];
  int TabRightEdge[kTabs + 1];
  int TabPointerX = 0;
  int TabPointerY = 0;

  // The picture that shows the present state.
  int visiblePicture() const { return (ActiveTab - 1) * 4 + (HighlightedTab - 1); }

  // Follows the pointer. Returns true when the picture changed.
  bool HighlightTab(double x, double y);
  // Selects the tab under the last pointer position (x alone decides).
  // Returns the tab that was active before when the active tab changed,
  // else 0.
  int SelectTab();

  // The tab whose x range holds x (both edges excluded), or 0.
  int tabAtX(int x) const;
};
