#pragma once
// The three "User Defined Fields Options" pages (Create14 to Create16): one
// check box per user-defined section, shown exactly when the section has a
// document and captioned with its name. Create14's boxes AllowNoUserDefined<N>
// say whether the end user may leave section N out, Create15's
// DefaultUserDef<N> whether it is ticked when the Product loads, Create16's
// ShowUserDefined<N> whether its box shows in Tovu.
//
// Create mode: the init unticks every box. Edit mode (the group's flag, held
// by Create10): the init shows the stored flags. Create16's Next saves the
// whole group in edit mode.

#include <QList>

#include "toolkit/shell/WizardPage.h"

class PlainCheckBox;

class SectionFlagsPage : public WizardPage {
  Q_OBJECT

public:
  // The page's init (initThis14 to initThis16).
  void init() override;
  // The box of section n (1 to 10), captioned with the section's name as
  // typed (an "&" in it is shown and makes no access key).
  PlainCheckBox *box(int n) const { return boxes_[n - 1]; }

  // Runs the three pages' inits, for a create road that skips them.
  static void resetAll();

protected:
  using StoredFlag = bool (*)(const QString &productKeyPath, int n);
  // `boxName` is the boxes' name without the section number; `stored` reads
  // section n's stored flag in edit mode.
  SectionFlagsPage(const QString &name, const QString &prompt, const QString &boxName, StoredFlag stored,
                   bool endsGroup);

private:
  StoredFlag stored_;
  QList<PlainCheckBox *> boxes_;
};
