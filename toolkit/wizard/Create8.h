#pragma once
// The "Topics" page: the Product's topic list, each topic a name and the
// path of its document, in the order the manual offers them.
//
// Creating a Product, the list lives in TopicNames, TopicPaths and i, which
// the topic order page, the dependencies page and the save read; Next goes
// to the topic order page with two or more topics, else past the order and
// dependency pages. Editing one, the page loads the stored topics (each
// keeping its identity, see WizardTopic) and Finish stores the list with its
// dependency tables.

#include <QStringList>

#include "toolkit/shell/WizardPage.h"
#include "toolkit/wizard/ProductReg.h"

class ImageButton;
class QComboBox;
class QLabel;
class QLineEdit;

namespace dialogs {
class FileDialog;
}

class Create8 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create8 &instance();
  void init() override; // initThis8

  // The list: entries 0 to i - 1.
  QStringList TopicNames;
  QStringList TopicPaths;
  int i = 0;
  // Set by Next when creating a Product: the number of topics.
  int thisTopicCount = 0;

  QLabel *Label3 = nullptr;
  QLabel *Label4 = nullptr;
  QLabel *Label5 = nullptr;
  QComboBox *Topics = nullptr;
  QLineEdit *TopicName = nullptr;
  QLineEdit *TopicPath = nullptr;
  ImageButton *Browse1Btn = nullptr;
  ImageButton *CreateBtn = nullptr;
  ImageButton *UpdateBtn = nullptr;
  ImageButton *DeleteBtn = nullptr;
  dialogs::FileDialog *CommonDialog1 = nullptr;

  // The actions of Create, Update and Delete.
  void CreateTopic();
  void UpdateTopic();
  void DeleteTopic();

  // The topics with their identity, in list order.
  const WizardTopicList &topics() const { return topics_; }
  // Edit mode: the stored tables as loaded, with the counts kept in step
  // with deletions.
  const TopicTables &tables() const { return tables_; }
  // Takes a new order of the same topics (the topic order page's Next).
  void takeOrder(const QStringList &names, const QStringList &paths);

  void PreviousPage() override;

protected:
  Create8();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool checkNext() override;
  bool saveGroup() override;

private:
  void showTopic(int k);
  void listChanged(int select);
  // The check of Create and Update: a name and a path, and a name no other
  // topic has; `self` is the topic being changed (-1 for a new one).
  bool acceptable(int self);
  void clearBoxes();

  WizardTopicList topics_;
  TopicTables tables_;
};
