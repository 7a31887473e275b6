/*
 * Keeps a Product's SmartFields in list_ and shows them in the controls. Each button takes the
 * controls into the list, runs one list action and shows the result through showList. Choosing an
 * entry in the drop-down goes the other way, from the list to the text box. Nothing is stored
 * until saveGroup writes the whole list.
 */
#include "toolkit/wizard/Create19.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "common/ImageButton.h"
#include "common/SingleWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "toolkit/wizard/Create16.h"
#include "toolkit/wizard/Create17.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/PageControls.h"

Create19 &Create19::instance() { return singleWindow<Create19>(); }

Create19::Create19()
    : WizardPage(QStringLiteral("Create19"), QStringLiteral("SmartFields"),
                 {toolkit::Group::SmartFields, /*opensGroup=*/true, /*endsGroup=*/true}) {
  page::label(Frame2, QStringLiteral("Label5"), QStringLiteral("SmartFields:"), 1080, 600, 1335, 255);
  SmartFields = page::dropDown(Frame2, QStringLiteral("SmartFields"), 1440, 840, 5055);
  page::label(Frame2, QStringLiteral("Label3"), QStringLiteral("SmartField Text:"), 1080, 1440, 2175, 255);
  page::label(Frame2, QStringLiteral("Label4"), QStringLiteral("<!"), 1200, 1725, 255, 255);
  SmartFieldText = page::textBox(Frame2, QStringLiteral("SmartFieldText"), 1440, 1680, 5055);
  page::label(Frame2, QStringLiteral("Label6"), QStringLiteral("!>"), 6600, 1725, 255, 255);
  CreateBtn = page::button(this, Frame2, QStringLiteral("Create"), QStringLiteral("Create"), 1800, 2280);
  UpdateBtn = page::button(this, Frame2, QStringLiteral("Update"), QStringLiteral("Update"), 3360, 2280);
  DeleteBtn = page::button(this, Frame2, QStringLiteral("Delete"), QStringLiteral("Delete"), 4920, 2280);
  SmartFieldsDefault = page::checkBox(Frame2, QStringLiteral("SmartFieldsDefault"),
                                      QStringLiteral("SmartFields Updated By Default"), 1440, 3000, 3975);
  setTabOrder(SmartFields, SmartFieldText);
  setTabOrder(SmartFieldText, SmartFieldsDefault);

  connect(SmartFields, &QComboBox::currentIndexChanged, this, [this](int k) {
    // select comes first because the text shown is the one the list holds after the choice.
    list_.select(k);
    SmartFieldText->setText(list_.text);
  });
  connect(CreateBtn, &ImageButton::activated, this, &Create19::CreateSmartField);
  connect(UpdateBtn, &ImageButton::activated, this, &Create19::UpdateSmartField);
  connect(DeleteBtn, &ImageButton::activated, this, &Create19::DeleteSmartField);
}

void Create19::init() {
  showMode();
  if (edit()) {
    const QString key = toolkit::state().ProductRegKey;
    list_.load(smartfields::readStored(key));
    list_.byDefault = smartfields::readByDefault(key);
  } else {
    // The text and the default flag are reset beside the entries, as showList puts all three on
    // the page and an earlier Product's could otherwise reappear.
    list_.clear();
    list_.text.clear();
    list_.byDefault = false;
  }
  showList();
}

void Create19::CreateSmartField() { act(&smartfields::SmartFieldList::create); }
void Create19::UpdateSmartField() { act(&smartfields::SmartFieldList::update); }
void Create19::DeleteSmartField() { act(&smartfields::SmartFieldList::remove); }

void Create19::act(smartfields::Refusal (smartfields::SmartFieldList::*action)()) {
  // Both boxes are taken in before the action: it works on the typed text, and showList later
  // writes both back, so a tick not taken in here would be lost.
  list_.text = SmartFieldText->text();
  list_.byDefault = SmartFieldsDefault->isChecked();
  const smartfields::Refusal refusal = (list_.*action)();
  // A refusal returns before showList, which leaves the typed text in the box to be corrected.
  if (refusal != smartfields::Refusal::None) {
    dialogs::message(smartfields::refusalTitle(refusal), smartfields::refusalText(refusal), dialogs::Buttons::Ok, this);
    return;
  }
  showList();
}

void Create19::showList() {
  // Refilling a drop-down changes its index: clear gives -1, and the first item added gives 0.
  // Unblocked, each change would call list_.select. With entry 2 selected, the refill would select
  // entry 0 before setCurrentIndex asks for the selection.
  const QSignalBlocker blocker(SmartFields);
  SmartFields->clear();
  SmartFields->addItems(list_.tokens());
  SmartFields->setCurrentIndex(list_.selected());
  // With the signals blocked, the drop-down's handler doesn't fill the text box, so it is done
  // here.
  SmartFieldText->setText(list_.text);
  SmartFieldsDefault->setChecked(list_.byDefault);
}

WizardPage *Create19::nextPage() { return &Create17::instance(); }

// Create mode only: in edit mode Back returns to Edit2.
WizardPage *Create19::previousPage() { return &Create16::instance(); }

bool Create19::saveGroup() {
  // The tick box has no handler of its own, so a tick made after the last button action is picked
  // up here. Text typed without Create or Update is not taken into the list.
  list_.byDefault = SmartFieldsDefault->isChecked();
  const QString key = toolkit::state().ProductRegKey;
  return saveEditGroup([&] { smartfields::write(key, list_); }, this);
}
