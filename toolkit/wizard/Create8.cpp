/*
 * Edits the topic list held in topics_ and derives everything else from it. Create, Update and
 * Delete change topics_, then call listChanged(), which rebuilds TopicNames, TopicPaths, i and the
 * drop-down, and finally empty the boxes. A drop-down row is also the index into topics_, so the
 * two must be rebuilt together. In edit mode tables_ holds the loaded tables, whose counts tell
 * standard topics from those added later, and saveGroup() passes the standard count on with the
 * list.
 */
#include "toolkit/wizard/Create8.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "common/ImageButton.h"
#include "common/SingleWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/Registry.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create20.h"
#include "toolkit/wizard/Create7.h"
#include "toolkit/wizard/Create9.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/PageControls.h"
#include "toolkit/wizard/ProductSetup.h"
#include "toolkit/wizard/TopicList.h"

Create8 &Create8::instance() { return singleWindow<Create8>(); }

Create8::Create8()
    : WizardPage(QStringLiteral("Create8"), QStringLiteral("Topics"),
                 {toolkit::Group::Topics, /*opensGroup=*/true, /*endsGroup=*/true}) {
  // Topics may be of any kind the Build takes; Word documents come first.
  CommonDialog1 = partDocumentDialog(this, QStringLiteral("Browse For Course Briefing"));
  Label5 = page::label(Frame2, QStringLiteral("Label5"), QStringLiteral("Topic:"), 1080, 360, 4935, 255);
  Topics = page::dropDown(Frame2, QStringLiteral("Topics"), 1080, 630, 4935);
  Label3 = page::label(Frame2, QStringLiteral("Label3"), QStringLiteral("Topic Name:"), 1080, 1200, 4935, 255);
  TopicName = page::textBox(Frame2, QStringLiteral("TopicName"), 1080, 1470, 4935);
  Label4 = page::label(Frame2, QStringLiteral("Label4"), QStringLiteral("Topic File:"), 1080, 2040, 4935, 255);
  TopicPath = page::textBox(Frame2, QStringLiteral("TopicPath"), 1080, 2310, 4935);
  Browse1Btn = page::button(this, Frame2, QStringLiteral("Browse1"), QStringLiteral("Browse"), 6240, 2280);
  CreateBtn = page::button(this, Frame2, QStringLiteral("Create"), QStringLiteral("Create"), 1080, 2940);
  UpdateBtn = page::button(this, Frame2, QStringLiteral("Update"), QStringLiteral("Update"), 2400, 2940);
  DeleteBtn = page::button(this, Frame2, QStringLiteral("Delete"), QStringLiteral("Delete"), 3720, 2940);
  new PathBrowser(Browse1Btn, CommonDialog1, TopicPath, this);
  connect(CreateBtn, &ImageButton::activated, this, &Create8::CreateTopic);
  connect(UpdateBtn, &ImageButton::activated, this, &Create8::UpdateTopic);
  connect(DeleteBtn, &ImageButton::activated, this, &Create8::DeleteTopic);
  // activated is emitted only when the user picks a row, so setting the index in listChanged()
  // does not fill the boxes.
  connect(Topics, &QComboBox::activated, this, &Create8::showTopic);
}

void Create8::init() {
  showMode();
  topics_.clear();
  // Both the list and the tables are reset first, so that creating a Product after editing another
  // starts without the old topics and counts.
  tables_ = TopicTables();
  if (edit()) {
    tables_ = ReadTopicLists(toolkit::state().ProductRegKey, toolkit::state().isDeveloper);
    topics_ = tables_.topics();
  }
  // The last topic is selected; for an empty list this is -1, which means no selection. The boxes
  // stay blank until the user picks a topic.
  listChanged(int(topics_.size()) - 1);
  clearBoxes();
}

void Create8::showTopic(int k) {
  if (k < 0 || k >= topics_.size())
    return;
  TopicName->setText(topics_[k].name);
  TopicPath->setText(topics_[k].path);
}

// Call this after every change to topics_. Other pages read the public lists and i, and would
// otherwise see the state before the change. `select` is the row to show afterwards, or -1 for
// none.
void Create8::listChanged(int select) {
  TopicNames.clear();
  TopicPaths.clear();
  for (const WizardTopic &t : topics_) {
    TopicNames << t.name;
    TopicPaths << t.path;
  }
  i = int(topics_.size());
  const QSignalBlocker block(Topics);
  Topics->clear();
  Topics->addItems(TopicNames);
  Topics->setCurrentIndex(select);
}

void Create8::clearBoxes() {
  TopicName->clear();
  TopicPath->clear();
}

bool Create8::acceptable(int self) {
  auto refuse = [this](const QString &title, const QString &text) {
    dialogs::message(title, text, dialogs::Buttons::Ok, this);
    return false;
  };
  // The checks stop at the first failure, so the user sees one message at a time and the boxes
  // keep their text for correction.
  if (TopicName->text().isEmpty())
    return refuse(QStringLiteral("Empty Topic Name"), QStringLiteral("You have not entered a name for your topic."));
  if (TopicPath->text().isEmpty())
    return refuse(QStringLiteral("Empty Topic Path"), QStringLiteral("You have not entered a path for your topic."));
  // The name becomes a value name of the topic and dependency keys.
  if (const QString why = reg::valueNameProblem(TopicName->text()); !why.isEmpty())
    return refuse(QStringLiteral("Invalid Topic Name"), unstorableName(QStringLiteral("topic name"), why));
  // Topic names are the value names of one key: no two may be alike. A
  // topic keeps the name it has, also one that a list loaded from an
  // imported file holds twice.
  const bool ownName = self >= 0 && topics_[self].name.compare(TopicName->text(), Qt::CaseInsensitive) == 0;
  // The comparison ignores case, so "Intro" and "INTRO" clash between two topics. Changing one
  // topic's own name from "Intro" to "INTRO" is accepted, because ownName skips the loop.
  for (int k = 0; k < topics_.size() && !ownName; ++k)
    if (k != self && topics_[k].name.compare(TopicName->text(), Qt::CaseInsensitive) == 0)
      return refuse(QStringLiteral("Duplicate Topic Name"),
                    QStringLiteral("Another topic already has this name. Please enter a different name for your topic."));
  return true;
}

void Create8::CreateTopic() {
  if (!acceptable(-1))
    return;
  WizardTopic t;
  t.name = TopicName->text();
  t.path = TopicPath->text();
  // New topics go to the end, which leaves the counts in tables_ correct for the loaded topics at
  // the head of the list.
  topics_.append(t);
  listChanged(int(topics_.size()) - 1);
  clearBoxes();
}

void Create8::UpdateTopic() {
  // The row is taken before listChanged() refills the drop-down, and it is used again to keep the
  // same topic selected.
  const int k = Topics->currentIndex();
  if (topics_.isEmpty() || k < 0)
    return;
  if (!acceptable(k))
    return;
  // Only the name and path are replaced. The rest of the entry stays, so the topic keeps its
  // identity through a rename.
  topics_[k].name = TopicName->text();
  topics_[k].path = TopicPath->text();
  listChanged(k);
  clearBoxes();
}

void Create8::DeleteTopic() {
  const int k = Topics->currentIndex();
  if (topics_.isEmpty() || k < 0)
    return;
  // The stronger warning is for a user who is not a developer and is about to delete a topic from
  // the standard head of the list. It must be decided before the counts below change.
  const bool standard = edit() && !toolkit::state().isDeveloper && k < tables_.standardCount();
  const QString text =
      standard ? QStringLiteral("This topic is part of the standard installation set for this product. If you delete it, "
                                "you will not be able to recreate this topic, except with a reinstallation of the "
                                "product. Are you sure you would like to continue?")
               : QStringLiteral("Are you sure you want to delete this topic?");
  if (dialogs::message(QStringLiteral("Confirm Deletion"), text, dialogs::Buttons::OkCancel, this) != dialogs::Answer::Ok) {
    clearBoxes();
    return;
  }
  // Keep the counts describing the head of the list: the standard topics
  // first, then those added with the Toolkit.
  if (edit() && k < tables_.TopicCount) {
    // Suppose standardCount() is 3, TopicCount 5 and ToolkitTopicCount 2. Deleting row 1 leaves 4
    // and 2; deleting row 4 leaves 4 and 1. Topics created since loading lie at row 5 or beyond
    // and change neither count.
    if (k < tables_.standardCount()) {
      --tables_.TopicCount;
    } else {
      --tables_.TopicCount;
      --tables_.ToolkitTopicCount;
    }
  }
  topics_.removeAt(k);
  listChanged(int(topics_.size()) - 1);
  clearBoxes();
}

void Create8::takeOrder(const QStringList &names, const QStringList &paths) {
  WizardTopicList ordered;
  for (int k = 0; k < names.size(); ++k) {
    WizardTopic t;
    // The old entry is looked up by its exact name to carry over its identity; a name without a
    // match becomes a fresh topic.
    for (const WizardTopic &old : topics_)
      if (old.name == names[k])
        t = old;
    t.name = names[k];
    // The path given with the new order wins. If paths is shorter than names, the topic keeps the
    // path it had.
    t.path = k < paths.size() ? paths[k] : t.path;
    ordered.append(t);
  }
  topics_ = ordered;
  listChanged(int(topics_.size()) - 1);
}

bool Create8::checkNext() {
  // Text typed but not yet added with Create or Update is dropped here, even when the page then
  // refuses to move on.
  clearBoxes();
  if (i == 0) {
    dialogs::message(QStringLiteral("Invalid Number Of Topics"),
                     QStringLiteral("You have not created any topics yet. Please create at least one topic before continuing"),
                     dialogs::Buttons::Ok, this);
    return false;
  }
  if (!edit()) {
    // nextPage() chooses the route from this number, so it must be set before the page changes.
    // With i = 1, Depends becomes two empty entries, which means no prerequisites.
    thisTopicCount = i;
    // With one topic the road passes the dependencies page: no choice of an
    // earlier run may stay behind for the save.
    if (i < 2)
      Create9::instance().Depends = QStringList(i + 1);
  }
  return true;
}

WizardPage *Create8::nextPage() {
  // An order can only be chosen for two or more topics; a single topic goes straight to Create10.
  if (thisTopicCount > 1)
    return &Create20::instance();
  return &Create10::instance();
}

WizardPage *Create8::previousPage() { return &Create7::instance(); }

void Create8::PreviousPage() {
  clearBoxes();
  WizardPage::PreviousPage();
}

bool Create8::saveGroup() {
  // The standard count is taken from tables_ when the save runs, so it reflects deletions made on
  // this page.
  const toolkit::ToolkitState &s = toolkit::state();
  return saveEditGroup([&] { RewriteTopicList(s.ProductRegKey, s.isDeveloper, tables_.standardCount(), topics_); },
                       this);
}
