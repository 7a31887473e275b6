/*
 * Lets the user reorder topics page by page on a working copy, order. InitTopicOrder fills the
 * copy from the stored tables or from the topics page, and the buttons change it through the
 * shared topic order functions, which get this page as their controls. The result leaves the page
 * in one of two ways: checkNext gives it to Create8 when creating, and saveGroup rewrites the
 * stored list when editing.
 */
#include "toolkit/wizard/Create20.h"

#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

#include "common/Captions.h"
#include "common/ImageButton.h"
#include "common/SingleWindow.h"
#include "common/Twips.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create9.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/TopicList.h"

Create20 &Create20::instance() { return singleWindow<Create20>(); }

Create20::Create20()
    : WizardPage(QStringLiteral("Create20"), QStringLiteral("Reorder Topics"),
                 {toolkit::Group::TopicOrder, /*opensGroup=*/true, /*endsGroup=*/true}) {
  for (int k = 0; k < kOrderPageSize; ++k) {
    auto *o = new QRadioButton(Frame2);
    o->setObjectName(QStringLiteral("OrderOption(%1)").arg(k));
    // Rows are 420 twips apart: row 0 starts at 360 and row 5 at 2460. They begin hidden, since no
    // topics are loaded yet.
    setTwipsGeometry(o, 1080, 360 + k * 420, 4335, 315);
    o->hide();
    // toggled also fires for the button that goes off, so only the one going on records its row.
    connect(o, &QRadioButton::toggled, this, [this, k](bool on) {
      if (on)
        OrderChosenOption = k;
    });
    OrderOption[k] = o;
  }
  auto plain = [this](const QString &name, const QString &caption, int top) {
    auto *b = new ImageButton(ImageButton::Variant::Plain, name, Frame2);
    b->setCaption(caption);
    b->setTwipsGeometry(5760, top, 720, 480);
    return b;
  };
  MoveDownBtn = plain(QStringLiteral("MoveDown"), QStringLiteral("-"), 960);
  MoveUpBtn = plain(QStringLiteral("MoveUp"), QStringLiteral("+"), 1560);
  connect(MoveDownBtn, &ImageButton::activated, this, &Create20::MoveTopicDown);
  connect(MoveUpBtn, &ImageButton::activated, this, &Create20::MoveTopicUp);

  PageDownBtn = new ImageButton(ImageButton::Variant::PageArrow, QStringLiteral("PageDown"), Frame2, ImageButton::Caption::None);
  PageDownBtn->setArrow(pictures::Arrow::Left);
  PageDownBtn->setTwipsGeometry(1560, 2940, 450, 390);
  PageUpBtn = new ImageButton(ImageButton::Variant::PageArrow, QStringLiteral("PageUp"), Frame2, ImageButton::Caption::None);
  PageUpBtn->setArrow(pictures::Arrow::Right);
  PageUpBtn->setTwipsGeometry(3630, 2940, 450, 390);
  PageDownBtn->disable();
  PageUpBtn->disable();
  connect(PageDownBtn, &ImageButton::activated, this, &Create20::PreviousTopicPage);
  connect(PageUpBtn, &ImageButton::activated, this, &Create20::NextTopicPage);
  PageNum = new QLabel(Frame2);
  PageNum->setObjectName(QStringLiteral("PageNum"));
  PageNum->setTextFormat(Qt::PlainText);
  PageNum->setAlignment(Qt::AlignCenter);
  setTwipsGeometry(PageNum, 2010, 3360, 1620, 255);
}

void Create20::init() {
  showMode();
  InitTopicOrder();
}

void Create20::InitTopicOrder() {
  ordermodulecount = 0;
  order = TopicOrderList();
  // Tables from an earlier edit are dropped, so in create mode they stay empty.
  tables_ = TopicTables();
  if (edit()) {
    // The tables are kept after the list is filled because saveGroup looks up each topic in them
    // by its id.
    tables_ = ReadTopicLists(toolkit::state().ProductRegKey, toolkit::state().isDeveloper);
    for (const WizardTopic &t : tables_.topics())
      order.append(t.name, t.path);
  } else {
    // The names and paths are copied, so moves here don't reach the topics page until checkNext
    // hands the order over.
    const Create8 &topics = Create8::instance();
    for (int k = 0; k < topics.i; ++k)
      order.append(topics.TopicNames[k], topics.TopicPaths[k]);
  }
  order.OrderCount = 0;
  // Counting follows the appends so that it covers the whole list, and comes before the first page
  // is shown.
  CountOrderItems(order);
  ShowOrderPage(1);
  // Gives the move buttons a row to act on before the user has clicked one.
  OrderChosenOption = 0;
}

// The leading :: picks the free function. Without it the name would find this member, which takes
// only a page number. MoveTopic below needs it for the same reason.
void Create20::ShowOrderPage(int page) { ::ShowOrderPage(order, page, kOrderPageSize, *this); }

void Create20::MoveTopic(int row, int direction) { ::MoveTopic(order, row, direction, kOrderPageSize, *this); }

void Create20::PreviousTopicPage() {
  // Page 1 is the lower limit; there the same page is simply shown again.
  if (OrderCurrentView != 1)
    --OrderCurrentView;
  ShowOrderPage(OrderCurrentView);
}

void Create20::NextTopicPage() {
  // The last page, OrderPages, is the upper limit in the same way.
  if (OrderCurrentView != order.OrderPages)
    ++OrderCurrentView;
  ShowOrderPage(OrderCurrentView);
}

// The chosen option is a row on the page shown, not a place in the list: with six rows, row 0 of
// page 2 is the seventh topic. The last argument is the direction, 0 for earlier and 1 for later.
void Create20::MoveTopicDown() { MoveTopic(OrderChosenOption, 0); }

void Create20::MoveTopicUp() { MoveTopic(OrderChosenOption, 1); }

bool Create20::checkNext() {
  // Creating a Product, the order goes back to the topics page.
  if (!edit())
    Create8::instance().takeOrder(order.OrderNames.mid(0, order.OrderCount), order.OrderPaths.mid(0, order.OrderCount));
  return true;
}

WizardPage *Create20::nextPage() { return &Create9::instance(); }

WizardPage *Create20::previousPage() { return &Create8::instance(); }

bool Create20::saveGroup() {
  if (order.OrderCount == 0)
    return true; // a Product without topics has no order to store
  // The stored topics in their new order, each with its identity: an entry
  // is the topic it was loaded as, also where two topics share a name.
  const WizardTopicList loaded = tables_.topics();
  // Ids are places in the list as loaded. If topics A, B, C are reordered so that the ids read 0,
  // 2, 1, this builds A, C, B.
  WizardTopicList ordered;
  for (int k = 0; k < order.OrderCount; ++k)
    ordered.append(loaded.at(order.OrderIds.at(k)));
  const toolkit::ToolkitState &s = toolkit::state();
  // The standard count is passed on as it was loaded, since reordering neither adds nor removes
  // topics.
  return saveEditGroup([&] { RewriteTopicList(s.ProductRegKey, s.isDeveloper, tables_.standardCount(), ordered); },
                       this);
}
