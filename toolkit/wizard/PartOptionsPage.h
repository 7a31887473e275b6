#pragma once
// The options page of one document part around the topics (content
// summary, table of contents, conclusion): the part's document and whether
// the end user sees it, has it selected by default and may leave it out.
// Create5, Create6 and Create7 are this page with their own names.
//
// Path rule: whenever the path changes by typing or Browse and is then not
// empty, the three boxes are ticked (Allow-No, Show, Default); loading a
// stored path does not tick them.

#include "settings/Settings.h"
#include "toolkit/shell/WizardPage.h"

class ImageButton;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace dialogs {
class FileDialog;
}

// What one part's page is called and stores.
struct PartOptions {
  const char *window;   // Create5
  toolkit::Group group;
  const char *title;    // Label2
  const char *pathLabel;
  const char *showBox, *showCaption, *showValue;
  const char *defaultBox, *defaultCaption, *defaultValue;
  const char *allowNoBox, *allowNoCaption, *allowNoValue;
  const char *pathBox, *pathValue;
  // The main program ticks this part by default when the stored default is
  // missing or unreadable and the user may leave it out (the table of
  // contents); other parts are then not ticked.
  bool defaultTickedWhenAllowed = false;
};

class PartOptionsPage : public WizardPage {
  Q_OBJECT

public:
  void init() override; // initThis5, initThis6, initThis7

  QLabel *Label3 = nullptr;
  QCheckBox *showBox = nullptr;
  QCheckBox *defaultBox = nullptr;
  QCheckBox *allowNoBox = nullptr;
  QLineEdit *pathBox = nullptr;
  ImageButton *Browse1Btn = nullptr;
  dialogs::FileDialog *CommonDialog1 = nullptr;

  const PartOptions &part() const { return part_; }

protected:
  explicit PartOptionsPage(const PartOptions &part);
  bool saveGroup() override;

private:
  void pathRule();

  const PartOptions &part_;
  StoredSetting storedPath_;
};

// The parts, in the wizard's order.
extern const PartOptions kContentSummaryOptions;
extern const PartOptions kTableOfContentsOptions;
extern const PartOptions kConclusionOptions;
