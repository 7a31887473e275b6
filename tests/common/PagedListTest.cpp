#include "common/PagedList.h"

#include <gtest/gtest.h>

#include "common/Captions.h"

// The paged-list rule for the page sizes in use, one row per (items, page).
TEST(PagedList, PageCountRowsArrowsAndLabel) {
  const struct {
    int size, items, page;
    int pages, shownPage, first, rows;
    bool previous, next;
    const char *label;
  } cases[] = {
      // 18 rows a page (topics of the main window)
      {18, 0, 1, 0, 0, 0, 0, false, false, "0/0"},
      {18, 1, 1, 1, 1, 0, 1, false, false, "1/1"},
      {18, 18, 1, 1, 1, 0, 18, false, false, "1/1"},
      {18, 19, 1, 2, 1, 0, 18, false, true, "1/2"},
      {18, 19, 2, 2, 2, 18, 1, true, false, "2/2"},
      {18, 36, 1, 2, 1, 0, 18, false, true, "1/2"},
      {18, 36, 2, 2, 2, 18, 18, true, false, "2/2"},
      {18, 37, 2, 3, 2, 18, 18, true, true, "2/3"},
      // 10 rows a page (topic order and SmartField windows)
      {10, 10, 1, 1, 1, 0, 10, false, false, "1/1"},
      {10, 11, 1, 2, 1, 0, 10, false, true, "1/2"},
      {10, 11, 2, 2, 2, 10, 1, true, false, "2/2"},
      {10, 20, 2, 2, 2, 10, 10, true, false, "2/2"},
      // 6 rows a page (the Toolkit's topic order page)
      {6, 13, 3, 3, 3, 12, 1, true, false, "3/3"},
      // a page beyond the last shows the last, below the first the first
      {18, 19, 5, 2, 2, 18, 1, true, false, "2/2"},
      {10, 20, 0, 2, 1, 0, 10, false, true, "1/2"},
      {18, 0, 3, 0, 0, 0, 0, false, false, "0/0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items, " << c.size << " a page, page " << c.page);
    EXPECT_EQ(pageCount(c.items, c.size), c.pages);
    const PageView v = pageView(c.items, c.page, c.size);
    EXPECT_EQ(v.pageCount, c.pages);
    EXPECT_EQ(v.page, c.shownPage);
    EXPECT_EQ(v.first, c.first);
    EXPECT_EQ(v.rows, c.rows);
    EXPECT_EQ(v.previousEnabled, c.previous);
    EXPECT_EQ(v.nextEnabled, c.next);
    EXPECT_EQ(v.label, QString::fromLatin1(c.label));
    for (int row = 0; row < c.size; ++row)
      EXPECT_EQ(v.rowShown(row), row < c.rows) << "row " << row;
  }
}

TEST(PagedList, ArrowsStopAtTheEndsAndTheItemCountKeepsThePageInRange) {
  PagedList list(18);
  EXPECT_EQ(list.page(), 0);
  list.next(); // no items: nowhere to go
  EXPECT_EQ(list.page(), 0);

  list.setItemCount(40); // three pages
  EXPECT_EQ(list.page(), 1);
  list.previous();
  EXPECT_EQ(list.page(), 1);
  list.next();
  list.next();
  list.next();
  EXPECT_EQ(list.page(), 3);
  EXPECT_EQ(list.view().rows, 4);
  EXPECT_EQ(list.view().itemIndex(3), 39);

  list.setItemCount(19); // the page shown no longer exists
  EXPECT_EQ(list.page(), 2);
  list.setItemCount(0);
  EXPECT_EQ(list.page(), 0);
  EXPECT_EQ(list.view().label, QStringLiteral("0/0"));
}

TEST(PagedList, PageOfItem) {
  EXPECT_EQ(pageOfItem(0, 10), 1);
  EXPECT_EQ(pageOfItem(9, 10), 1);
  EXPECT_EQ(pageOfItem(10, 10), 2);
  EXPECT_EQ(pageOfItem(35, 18), 2);
}

TEST(DoubleAmpersands, DoublesEveryAmpersand) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"", ""},
      {"Tips and Tricks", "Tips and Tricks"},
      {"Tips&Tricks", "Tips&&Tricks"},
      {"&&", "&&&&"},
      {"&Start & End&", "&&Start && End&&"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(DoubleAmpersands(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}
