#pragma once
// The "Topic Dependencies" page: for each topic, the other topics it needs
// (its prerequisites), chosen in a list that allows several selections.
// Creating a Product, the choices stay in Depends for the save; editing one,
// Finish replaces the Product's dependency tables with one row per topic.

#include <QStringList>

#include "toolkit/shell/WizardPage.h"

class QComboBox;
class QLabel;
class QListWidget;

class Create9 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create9 &instance();
  void init() override; // initThis9

  // Entry t: the numbers of topic t's prerequisites, ascending, separated by
  // single blanks (empty: none). One entry more than there are topics.
  QStringList Depends;
  // Edit mode: the names of the Product's topics by number.
  QStringList EditTopicNames;

  QLabel *Label3 = nullptr;
  QComboBox *Topics = nullptr;
  // Every topic but the shown one, by number; each item's data is its number.
  QListWidget *DependsList = nullptr;

  // Refills DependsList for topic t and selects its prerequisites.
  void FillDependsList(int t);

protected:
  Create9();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool saveGroup() override;
  bool runsInitOnLoad() const override { return false; }

private:
  const QStringList &names() const;
  void selectionChanged();
};
