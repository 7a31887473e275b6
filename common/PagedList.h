#pragma once
// The one rule of every paged list of the programs: a list of items shown a
// fixed number of rows at a time (18 topics in the main window, 10 rows in the
// topic order and SmartField windows, 6 on the Toolkit's topic order page),
// with a previous-page arrow, a next-page arrow and a page label "p/n".
//
// - With N items and S rows a page there are N / S pages when S divides N,
//   else N / S + 1 (no pages for no items).
// - Page p (1-based) shows items (p - 1) * S to (p - 1) * S + S - 1 in rows
//   0 to S - 1; a row without an item is hidden.
// - The previous arrow is disabled on page 1, the next arrow on the last page.
// - The label reads p, "/" and the number of pages, without blanks ("2/3").
// - Previous lowers p unless it is 1, next raises it unless it is the last
//   page; either then shows page p again.
//
// A page outside 1..pages is brought to the nearest page, so a list never
// shows a page that does not exist. A list without items is on page 0 of 0:
// no row shows, both arrows are disabled and the label reads "0/0".

#include <QString>

struct PageView {
  int page = 0;      // the page shown, 1-based; 0 when there are no items
  int pageCount = 0; // number of pages
  int first = 0;     // index of the item in row 0
  int rows = 0;      // rows 0 .. rows - 1 show an item, the others are hidden
  bool previousEnabled = false;
  bool nextEnabled = false;
  QString label; // "p/n"

  bool rowShown(int row) const { return row >= 0 && row < rows; }
  int itemIndex(int row) const { return first + row; }
};

// Number of pages of `items` items at `pageSize` rows a page.
int pageCount(int items, int pageSize);
// The page on which item `index` (0-based) stands, 1-based.
int pageOfItem(int index, int pageSize);
// What page `page` of a list of `items` items shows.
PageView pageView(int items, int page, int pageSize);

// A paged list's position: the item count, the page size and the page shown.
class PagedList {
public:
  explicit PagedList(int pageSize);

  int pageSize() const { return pageSize_; }
  int itemCount() const { return items_; }
  int page() const { return page_; }
  int pageCount() const;

  // Sets the number of items; the page stays, brought into range.
  void setItemCount(int items);
  // Shows page `page`, brought into range.
  void showPage(int page);
  // The previous-page and next-page actions.
  void previous();
  void next();

  PageView view() const { return pageView(items_, page_, pageSize_); }

private:
  int pageSize_;
  int items_ = 0;
  int page_ = 0;
};
