#pragma once
// The edit menu of the Product chosen on Edit1 (its name in Label2). Each of
// the twelve settings buttons sets its group's flag and opens the group's
// first page in edit mode; Back returns to Edit1, Finish and Exit to the main
// menu. The menu reads and writes nothing but the Product Settings page's key
// box.

#include "toolkit/shell/WizardPage.h"

class Edit2 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Edit2 &instance();

  void NextPage() override { ExitPage(); }

  // The settings buttons' actions.
  void OpenProductSettings();
  void OpenCoverPages();
  void OpenContentSummary();
  void OpenTableOfContents();
  void OpenConclusion();
  void OpenTopicOrder();
  void OpenTopics();
  void OpenDependencies();
  void OpenUserDefinedFields();
  void OpenSmartFields();
  void OpenDocumentControl();
  void OpenExportSettings();

  ImageButton *ProductSettingsBtn = nullptr, *CoverPagesBtn = nullptr, *ContentSummaryBtn = nullptr,
              *TableOfContentsBtn = nullptr, *ConclusionBtn = nullptr, *TopicOrderBtn = nullptr, *TopicsBtn = nullptr,
              *DependenciesBtn = nullptr, *UserDefinedFieldsBtn = nullptr, *SmartFieldsBtn = nullptr,
              *MiscellaneousSettingsBtn = nullptr, *ExportSettingsBtn = nullptr;

protected:
  Edit2();
  WizardPage *previousPage() override;
  void showEvent(QShowEvent *event) override;

private:
  // Steps 1 to 5 of opening a group: flag, leave, show, visible, init.
  void open(WizardPage &page);
};
