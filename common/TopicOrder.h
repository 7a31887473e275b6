#pragma once
// The topic order model: the topics of a list in the order a manual will take
// them, shown a page at a time on a column of option buttons, with the
// selected topic moved one place earlier or later.
//
// The main program orders the topics chosen for one Build (10 rows a page),
// the Toolkit the topics of a Product it creates or edits (6 rows a page).
// Both keep a TopicOrderList of their own and show it on a TopicOrderView of
// their own window; the procedures below are the same for both.
//
// Invariant between moves: OrderPositions[i] == i for every entry, and the
// index order of the lists is the order of the manual. A move gives two
// neighbouring entries each other's position; ReorderByPosition restores the
// invariant.

#include <QList>
#include <QString>
#include <QStringList>

struct TopicOrderList {
  QStringList OrderNames;    // the topics' names, the rows' captions
  QList<int> OrderPositions; // each entry's position number
  QStringList OrderPaths;    // the topics' documents
  QList<int> OrderIds;       // each entry's index when it was appended: which
                             // topic it is, also among topics of one name
  int OrderCount = 0;        // number of entries (CountOrderItems)
  int OrderPages = 0;        // pages at the current page size
  int OrderPageSize = 0;     // rows a page, set by every display

  void clear() {
    OrderNames.clear();
    OrderPositions.clear();
    OrderPaths.clear();
    OrderIds.clear();
    OrderCount = 0;
  }
  // Appends an entry at the next position; the caller counts afterwards.
  void append(const QString &name, const QString &path) {
    OrderPositions.append(int(OrderNames.size()));
    OrderIds.append(int(OrderNames.size()));
    OrderNames.append(name);
    OrderPaths.append(path);
  }
};

// The controls a topic order list is shown on, and the page and row they
// show. A window implements it with its option buttons, page arrows and page
// label.
class TopicOrderView {
public:
  virtual ~TopicOrderView() = default;

  // The page shown, counted from 1.
  int OrderCurrentView = 1;
  // The selected row (0 to rows a page - 1); the rows' click handling sets it.
  int OrderChosenOption = 0;

  // Number of rows of the view.
  virtual int orderRows() const = 0;
  virtual void hideOrderRow(int row) = 0;
  // Shows the row with that caption (given as stored: the view doubles an
  // ampersand where its control would take it for an access key).
  virtual void showOrderRow(int row, const QString &name) = 0;
  virtual void setPreviousPageEnabled(bool enabled) = 0;
  virtual void setNextPageEnabled(bool enabled) = 0;
  virtual void setPageNumber(const QString &text) = 0;
  // Selects a row as a click on it would, so OrderChosenOption follows.
  // A row outside the view is not selected.
  virtual void selectOrderRow(int row) = 0;
};

// Adds the number of entries of OrderNames to OrderCount (its caller sets
// OrderCount to 0 first).
void CountOrderItems(TopicOrderList &list);

// Shows page `page` at `pageSize` rows a page, by the paging rule of
// PagedList.h (a page out of range shows the nearest page); records the page
// in the view and selects row 0.
void ShowOrderPage(TopicOrderList &list, int page, int pageSize, TopicOrderView &view);

// Rebuilds the lists so that every entry stands at the index its position
// number gives, then shows the current page again.
void ReorderByPosition(TopicOrderList &list, int pageSize, TopicOrderView &view);

// Moves the entry shown in `row` of the current page one place later
// (direction 1) or earlier (any other direction), then shows the page that
// holds it with its row selected, so that the same move again moves it on.
void MoveTopic(TopicOrderList &list, int row, int direction, int pageSize, TopicOrderView &view);
