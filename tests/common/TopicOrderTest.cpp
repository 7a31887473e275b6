#include "common/TopicOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A view that remembers what it was told to show.
class RecordingView : public TopicOrderView {
public:
  explicit RecordingView(int rows) : rows_(rows), shown(rows) {}

  int orderRows() const override { return rows_; }
  void hideOrderRow(int row) override { shown[row].clear(); }
  void showOrderRow(int row, const QString &name) override { shown[row] = name; }
  void setPreviousPageEnabled(bool enabled) override { previous = enabled; }
  void setNextPageEnabled(bool enabled) override { next = enabled; }
  void setPageNumber(const QString &text) override { label = text; }
  void selectOrderRow(int row) override {
    if (row >= 0 && row < rows_)
      OrderChosenOption = row;
  }

  QStringList visibleRows() const {
    QStringList out;
    for (const QString &s : shown)
      if (!s.isEmpty())
        out << s;
    return out;
  }

  int rows_;
  std::vector<QString> shown;
  bool previous = false, next = false;
  QString label;
};

TopicOrderList listOf(int n) {
  TopicOrderList list;
  for (int i = 1; i <= n; ++i)
    list.append(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("/d/%1.doc").arg(i));
  list.OrderCount = 0;
  CountOrderItems(list);
  return list;
}

// The order as topic numbers: "1 2 3 ...".
QString order(const TopicOrderList &list) {
  QStringList out;
  for (const QString &n : list.OrderNames)
    out << QString::number(n.mid(1).toInt());
  return out.join(QLatin1Char(' '));
}

TEST(TopicOrderTest, PagesOfTenRows) {
  struct Case {
    int topics, page;
    QString label;
    int rowsShown;
    bool previous, next;
  } cases[] = {
      {10, 1, "1/1", 10, false, false},
      {11, 1, "1/2", 10, false, true},
      {11, 2, "2/2", 1, true, false},
      {20, 2, "2/2", 10, true, false},
      {1, 1, "1/1", 1, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 topics, page %2").arg(c.topics).arg(c.page).toStdString());
    TopicOrderList list = listOf(c.topics);
    RecordingView view(10);
    view.OrderChosenOption = 5;
    ShowOrderPage(list, c.page, 10, view);
    EXPECT_EQ(view.label, c.label);
    EXPECT_EQ(view.visibleRows().size(), c.rowsShown);
    EXPECT_EQ(view.shown[0], list.OrderNames[(c.page - 1) * 10]);
    EXPECT_EQ(view.previous, c.previous);
    EXPECT_EQ(view.next, c.next);
    EXPECT_EQ(view.OrderCurrentView, c.page);
    EXPECT_EQ(view.OrderChosenOption, 0);
    EXPECT_EQ(list.OrderPageSize, 10);
  }
}

TEST(TopicOrderTest, CountAddsToTheCount) {
  TopicOrderList list = listOf(3);
  CountOrderItems(list);
  EXPECT_EQ(list.OrderCount, 6);
}

TEST(TopicOrderTest, ReorderPutsEveryEntryAtItsPosition) {
  TopicOrderList list = listOf(4);
  list.OrderPositions = {2, 0, 3, 1};
  RecordingView view(10);
  view.OrderCurrentView = 1;
  ReorderByPosition(list, 10, view);
  EXPECT_EQ(order(list), QStringLiteral("2 4 1 3"));
  EXPECT_EQ(list.OrderPositions, (QList<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.OrderPaths, (QStringList{"/d/2.doc", "/d/4.doc", "/d/1.doc", "/d/3.doc"}));
  EXPECT_EQ(view.visibleRows(), list.OrderNames);
}

// Fifteen topics, ten rows a page: one person's moves, each followed by the
// page shown, the selected row and the order.
TEST(TopicOrderTest, MovesFollowTheTopicAcrossPages) {
  enum Action { Earlier, Later, Page, Select };
  struct Step {
    Action action;
    int arg; // the page for Page, the row for Select
    int page, chosen;
    const char *order;
  } script[] = {
      // The first topic cannot move earlier: page 1 redrawn, row 0 selected.
      {Earlier, 0, 1, 0, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
      // Row 9 moved later goes to the top of page 2, and on.
      {Select, 9, 1, 9, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
      {Later, 0, 2, 0, "1 2 3 4 5 6 7 8 9 11 10 12 13 14 15"},
      {Later, 0, 2, 1, "1 2 3 4 5 6 7 8 9 11 12 10 13 14 15"},
      // And back: row 0 of page 2 moved earlier lands on row 9 of page 1.
      {Earlier, 0, 2, 0, "1 2 3 4 5 6 7 8 9 11 10 12 13 14 15"},
      {Earlier, 0, 1, 9, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
      {Earlier, 0, 1, 8, "1 2 3 4 5 6 7 8 10 9 11 12 13 14 15"},
      // Within page 2: row 4 earlier keeps the page and selects row 3.
      {Page, 2, 2, 0, "1 2 3 4 5 6 7 8 10 9 11 12 13 14 15"},
      {Select, 4, 2, 4, "1 2 3 4 5 6 7 8 10 9 11 12 13 14 15"},
      {Earlier, 0, 2, 3, "1 2 3 4 5 6 7 8 10 9 11 12 13 15 14"},
      // The last topic cannot move later: its row stays selected.
      {Select, 4, 2, 4, "1 2 3 4 5 6 7 8 10 9 11 12 13 15 14"},
      {Later, 0, 2, 4, "1 2 3 4 5 6 7 8 10 9 11 12 13 15 14"},
      {Later, 0, 2, 4, "1 2 3 4 5 6 7 8 10 9 11 12 13 15 14"},
      // Row 2 of page 1 moved later twice.
      {Page, 1, 1, 0, "1 2 3 4 5 6 7 8 10 9 11 12 13 15 14"},
      {Select, 2, 1, 2, "1 2 3 4 5 6 7 8 10 9 11 12 13 15 14"},
      {Later, 0, 1, 3, "1 2 4 3 5 6 7 8 10 9 11 12 13 15 14"},
      {Later, 0, 1, 4, "1 2 4 5 3 6 7 8 10 9 11 12 13 15 14"},
  };

  TopicOrderList list = listOf(15);
  RecordingView view(10);
  ShowOrderPage(list, 1, 10, view);
  int n = 0;
  for (const Step &s : script) {
    SCOPED_TRACE("step " + std::to_string(++n));
    switch (s.action) {
    case Earlier:
      MoveTopic(list, view.OrderChosenOption, 0, 10, view);
      break;
    case Later:
      MoveTopic(list, view.OrderChosenOption, 1, 10, view);
      break;
    case Page:
      ShowOrderPage(list, s.arg, 10, view);
      break;
    case Select:
      view.selectOrderRow(s.arg);
      break;
    }
    EXPECT_EQ(view.OrderCurrentView, s.page);
    EXPECT_EQ(view.OrderChosenOption, s.chosen);
    EXPECT_EQ(order(list), QLatin1String(s.order));
    EXPECT_EQ(view.label, QStringLiteral("%1/2").arg(s.page));
    // The page shown is the page of the list, and positions are 0..14 again.
    for (int k = 0; k < 10; ++k) {
      const int i = (s.page - 1) * 10 + k;
      EXPECT_EQ(view.shown[k], i < 15 ? list.OrderNames[i] : QString());
    }
    for (int i = 0; i < 15; ++i)
      ASSERT_EQ(list.OrderPositions[i], i);
    // Paths travel with their names.
    for (int i = 0; i < 15; ++i)
      ASSERT_EQ(list.OrderPaths[i], QStringLiteral("/d/%1.doc").arg(list.OrderNames[i].mid(1).toInt()));
  }
}

TEST(TopicOrderTest, SixRowsAPageForTheToolkit) {
  TopicOrderList list = listOf(7);
  RecordingView view(6);
  ShowOrderPage(list, 1, 6, view);
  EXPECT_EQ(view.label, QStringLiteral("1/2"));
  view.selectOrderRow(5);
  MoveTopic(list, view.OrderChosenOption, 1, 6, view);
  EXPECT_EQ(view.OrderCurrentView, 2);
  EXPECT_EQ(view.OrderChosenOption, 0);
  EXPECT_EQ(view.visibleRows(), QStringList{QStringLiteral("T06")});
  EXPECT_EQ(list.OrderNames[5], QStringLiteral("T07"));
}

} // namespace
