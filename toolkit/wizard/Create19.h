#pragma once
// "SmartFields": the Product's SmartField list, kept with Create, Update and
// Delete, and whether the SmartField step starts ticked in Tovu. In create
// mode the page only holds the list for the save of the new Product; in edit
// mode its Next ("Finish") rewrites the stored list.

#include "toolkit/shell/WizardPage.h"
#include "toolkit/wizard/SmartFieldList.h"

class ImageButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

class Create19 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create19 &instance();

  // initThis19.
  void init() override;

  // The list as the save of a new Product reads it: SmartFieldCount and
  // entries 0 to SmartFieldCount - 1 of SmartFieldList, each a token
  // "<!text!>".
  int SmartFieldCount() const { return list_.count(); }
  QStringList SmartFieldList() const { return list_.tokens(); }

  // The button actions.
  void CreateSmartField();
  void UpdateSmartField();
  void DeleteSmartField();

  QComboBox *SmartFields = nullptr;
  QLineEdit *SmartFieldText = nullptr;
  QCheckBox *SmartFieldsDefault = nullptr;
  ImageButton *CreateBtn = nullptr;
  ImageButton *UpdateBtn = nullptr;
  ImageButton *DeleteBtn = nullptr;

protected:
  Create19();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool saveGroup() override;
  // The first showing runs the init only in create mode; Edit2's opener
  // runs it in edit mode.
  bool runsInitOnLoad() const override { return !edit(); }

private:
  // Takes the text box and the default box into the list, runs an action
  // and shows the list again, with the message of a refusal.
  void act(smartfields::Refusal (smartfields::SmartFieldList::*action)());
  void showList();

  smartfields::SmartFieldList list_;
};
