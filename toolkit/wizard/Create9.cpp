/*
 * Lets the user pick prerequisites per topic and keeps them as text in Depends, one entry per
 * topic number. init() loads the names and choices, FillDependsList() turns an entry into selected
 * rows, and selectionChanged() turns the selection back into the entry at once, so changing topic
 * needs no separate store step. The topic number is the position in names(), and it links the
 * drop-down, Depends and the data of the list items.
 */
#include "toolkit/wizard/Create9.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

#include "common/SingleWindow.h"
#include "common/Twips.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create20.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/PageControls.h"
#include "toolkit/wizard/ProductReg.h"
#include "toolkit/wizard/TopicList.h"

Create9 &Create9::instance() { return singleWindow<Create9>(); }

Create9::Create9()
    : WizardPage(QStringLiteral("Create9"), QStringLiteral("Topic Dependencies"),
                 {toolkit::Group::Dependencies, /*opensGroup=*/true, /*endsGroup=*/true}) {
  Label3 = page::label(Frame2, QStringLiteral("Label3"), QStringLiteral("Topic:"), 1080, 240, 4935, 255);
  Topics = page::dropDown(Frame2, QStringLiteral("Topics"), 1080, 510, 5415);
  DependsList = new QListWidget(Frame2);
  DependsList->setObjectName(QStringLiteral("DependsList"));
  DependsList->setSelectionMode(QAbstractItemView::MultiSelection);
  setTwipsGeometry(DependsList, 1080, 1020, 5415, 2655);
  connect(Topics, &QComboBox::activated, this, &Create9::FillDependsList);
  connect(DependsList, &QListWidget::itemSelectionChanged, this, &Create9::selectionChanged);
}

// Edit mode works on the names that init() has just read from the registry; otherwise the list
// still being built on Create8 is used. In edit mode init() must therefore fill EditTopicNames
// before calling this.
const QStringList &Create9::names() const { return edit() ? EditTopicNames : Create8::instance().TopicNames; }

void Create9::init() {
  showMode();
  {
    // Clearing must not reach selectionChanged(), which would write to Depends while the page
    // still holds the previous topic.
    const QSignalBlocker block(DependsList);
    DependsList->clear();
  }
  Topics->clear();
  int count = 0;
  if (edit()) {
    const toolkit::ToolkitState &s = toolkit::state();
    const TopicTables tables = ReadTopicLists(s.ProductRegKey, s.isDeveloper);
    const WizardTopicList topics = tables.topics();
    EditTopicNames.clear();
    for (const WizardTopic &t : topics)
      EditTopicNames << t.name;
    count = int(topics.size());
    const QList<QList<int>> prerequisites = StoredDependencies::read(s.ProductRegKey, s.isDeveloper).prerequisites(topics);
    // If topic 2 needs topics 0 and 1, Depends[2] becomes "0 1". The extra last entry stays empty.
    Depends = QStringList(count + 1);
    for (int t = 0; t < count; ++t)
      Depends[t] = joinTopicNumbers(prerequisites[t]);
  } else {
    count = Create8::instance().i;
    // Entering the page for a new Product discards earlier choices, since their numbers may no
    // longer fit the topic list.
    Depends = QStringList(count + 1);
  }
  Topics->addItems(names().mid(0, count));
  Topics->setCurrentIndex(0);
  // Setting the index from code does not emit activated, so the list for the first topic is filled
  // explicitly.
  FillDependsList(0);
}

void Create9::FillDependsList(int t) {
  // Rows are selected one at a time. Unblocked, each step would call selectionChanged() and
  // overwrite Depends[t] with a half-restored selection.
  const QSignalBlocker block(DependsList);
  DependsList->clear();
  const int count = Topics->count();
  for (int j = 0; j < count; ++j) {
    if (j == t)
      continue;
    auto *item = new QListWidgetItem(names().value(j), DependsList);
    // Leaving out topic t shifts the rows after it. For t = 1 of 4 topics, rows 0, 1 and 2 carry
    // the numbers 0, 2 and 3, so an entry "0 3" selects rows 0 and 2.
    item->setData(Qt::UserRole, j);
  }
  if (t < 0 || t >= Depends.size())
    return;
  const QList<int> selected = parseTopicNumbers(Depends[t], count);
  for (int row = 0; row < DependsList->count(); ++row)
    DependsList->item(row)->setSelected(selected.contains(DependsList->item(row)->data(Qt::UserRole).toInt()));
}

void Create9::selectionChanged() {
  const int t = Topics->currentIndex();
  if (t < 0 || t >= Depends.size())
    return;
  // Rows are visited from top to bottom and their numbers rise with them, so the joined text is
  // ascending without sorting.
  QList<int> numbers;
  for (int row = 0; row < DependsList->count(); ++row)
    if (DependsList->item(row)->isSelected())
      numbers << DependsList->item(row)->data(Qt::UserRole).toInt();
  Depends[t] = joinTopicNumbers(numbers);
}

WizardPage *Create9::nextPage() { return &Create10::instance(); }

WizardPage *Create9::previousPage() { return &Create20::instance(); }

bool Create9::saveGroup() {
  if (EditTopicNames.isEmpty())
    return true; // a Product without topics has no dependencies to store
  QList<QList<int>> prerequisites;
  // The loop is bounded by the names, so the spare last entry of Depends is not saved, and
  // value(t) gives an empty string should an entry be absent.
  for (int t = 0; t < EditTopicNames.size(); ++t)
    prerequisites << parseTopicNumbers(Depends.value(t), int(EditTopicNames.size()));
  return saveEditGroup([&] { WriteDependencyTables(toolkit::state().ProductRegKey, EditTopicNames, prerequisites); },
                       this);
}
