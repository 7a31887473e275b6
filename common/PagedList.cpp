/*
 * Works out which items a page shows: the free functions hold the arithmetic, while PagedList
 * keeps the counts and brings its page back into range after each change.
 */
#include "common/PagedList.h"

#include <algorithm>

int pageCount(int items, int pageSize) {
  if (items <= 0 || pageSize <= 0)
    return 0;
  return items / pageSize + (items % pageSize == 0 ? 0 : 1);
}

int pageOfItem(int index, int pageSize) {
  if (index < 0 || pageSize <= 0)
    return 1;
  return index / pageSize + 1;
}

PageView pageView(int items, int page, int pageSize) {
  PageView v;
  v.pageCount = pageCount(items, pageSize);
  v.page = v.pageCount == 0 ? 0 : std::clamp(page, 1, v.pageCount);
  if (v.page > 0) {
    v.first = (v.page - 1) * pageSize;
    // The last page may be short: 20 items at 6 a page leave 2 for page 4.
    v.rows = std::min(pageSize, items - v.first);
  }
  v.previousEnabled = v.page > 1;
  v.nextEnabled = v.page < v.pageCount;
  v.label = QString::number(v.page) + QLatin1Char('/') + QString::number(v.pageCount);
  return v;
}

PagedList::PagedList(int pageSize) : pageSize_(std::max(1, pageSize)) {}

int PagedList::pageCount() const { return ::pageCount(items_, pageSize_); }

void PagedList::setItemCount(int items) {
  items_ = std::max(0, items);
  showPage(page_);
}

void PagedList::showPage(int page) {
  const int count = pageCount();
  // No pages is a case of its own because std::clamp needs an upper bound of at least 1. A list on
  // page 0 moves to page 1 once it has items.
  page_ = count == 0 ? 0 : std::clamp(page, 1, count);
}

void PagedList::previous() {
  if (page_ > 1)
    --page_;
  showPage(page_);
}

void PagedList::next() {
  if (page_ < pageCount())
    ++page_;
  showPage(page_);
}
