#pragma once
// The page that lists every Product for a choice: Edit1 before an edit,
// Delete1 before a deletion. Its init reads both product lists (every row,
// also one whose key is empty or unusable, so that it can be seen and
// deleted), lists the installed Products and then the Toolkit's, and selects
// the first; with no Product at all it goes back to the main menu. Back and
// Exit both return to the main menu.

#include "toolkit/shell/WizardPage.h"

class QComboBox;

class ProductChoicePage : public WizardPage {
  Q_OBJECT

public:
  void init() override;
  void PreviousPage() override { ExitPage(); }

  // The chosen row: its position in the lists, its display name.
  int selectedPosition() const;
  QString selectedName() const;

  QLabel *Label3 = nullptr;
  QComboBox *ProductList = nullptr;

protected:
  ProductChoicePage(const QString &name, const QString &title, const QString &prompt, TitlePicture picture);
  void showEvent(QShowEvent *event) override;
  // Runs at the start of init, before the lists are read.
  virtual void beforeRead() {}
};
