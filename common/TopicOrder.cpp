/*
 * Keeps topics in parallel lists and shows them a page at a time. MoveTopic swaps two position
 * numbers, ReorderByPosition turns the numbers into index order, and ShowOrderPage redraws the
 * rows. Paging relies on OrderCount, so the entries must be counted before a page is shown.
 */
#include "common/TopicOrder.h"

#include "common/PagedList.h"

void CountOrderItems(TopicOrderList &list) { list.OrderCount += int(list.OrderNames.size()); }

void ShowOrderPage(TopicOrderList &list, int page, int pageSize, TopicOrderView &view) {
  list.OrderPageSize = pageSize;
  list.OrderPages = pageCount(list.OrderCount, pageSize);
  const PageView v = pageView(list.OrderCount, page, pageSize);
  // Hiding every row first keeps old captions off a last page that is not full.
  for (int k = 0; k < view.orderRows(); ++k)
    view.hideOrderRow(k);
  for (int k = 0; k < view.orderRows() && v.rowShown(k) && v.itemIndex(k) < list.OrderNames.size(); ++k)
    view.showOrderRow(k, list.OrderNames[v.itemIndex(k)]);
  view.setPreviousPageEnabled(v.previousEnabled);
  view.setNextPageEnabled(v.nextEnabled);
  view.setPageNumber(v.label);
  view.OrderCurrentView = v.page;
  view.selectOrderRow(0);
}

void ReorderByPosition(TopicOrderList &list, int pageSize, TopicOrderView &view) {
  // The copies are needed because entries are overwritten while others are still to be read: with
  // positions 1, 0 index 0 takes the second name, then index 1 needs the first.
  const QStringList names = list.OrderNames;
  const QList<int> positions = list.OrderPositions;
  const QStringList paths = list.OrderPaths;
  const QList<int> ids = list.OrderIds;
  const bool withIds = ids.size() == positions.size();
  const int n = int(positions.size());
  for (int i = 0; i < list.OrderCount; ++i) {
    for (int j = 0; j < n; ++j) {
      if (positions[j] != i)
        continue;
      list.OrderNames[i] = names[j];
      list.OrderPositions[i] = i;
      list.OrderPaths[i] = paths[j];
      if (withIds)
        list.OrderIds[i] = ids[j];
    }
  }
  ShowOrderPage(list, view.OrderCurrentView, pageSize, view);
}

void MoveTopic(TopicOrderList &list, int row, int direction, int pageSize, TopicOrderView &view) {
  const int page = view.OrderCurrentView;
  // Row 3 of page 2 at 10 rows a page is entry 13, counted from 0.
  const int a = (page - 1) * pageSize + row;
  const bool later = direction == 1;
  bool swapped = false;
  if (a >= 0 && a < list.OrderCount) {
    if (later && a + 1 < list.OrderCount) {
      list.OrderPositions[a] = a + 1;
      list.OrderPositions[a + 1] = a;
      swapped = true;
    } else if (!later && a - 1 >= 0) {
      list.OrderPositions[a] = a - 1;
      list.OrderPositions[a - 1] = a;
      swapped = true;
    }
  }
  ReorderByPosition(list, pageSize, view);

  // Follow the topic to where it now stands.
  if (later) {
    // Entry 9 at 10 rows a page moves to 10, the first row of page 2.
    if (swapped && a + 1 == page * pageSize) {
      ShowOrderPage(list, page + 1, pageSize, view);
      view.selectOrderRow(0);
    } else if (swapped) {
      view.selectOrderRow(row + 1);
    } else {
      // The last topic cannot move, but the redraw selected row 0, so its row is selected again:
      // of 13 entries, row 2 on page 2.
      view.selectOrderRow(list.OrderCount - 1 - (view.OrderCurrentView - 1) * pageSize);
    }
  } else if (swapped) {
    if (row == 0 && page > 1) {
      ShowOrderPage(list, page - 1, pageSize, view);
      view.selectOrderRow(pageSize - 1);
    } else {
      view.selectOrderRow(row - 1);
    }
  }
}
