/*
 * Runs a group of setting writes as one batch and tells the user when the batch was not stored;
 * single options can be rewritten inside such a batch.
 */
#include "toolkit/wizard/EditSave.h"

#include "platform/dialogs/Dialogs.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

bool saveEditGroup(const std::function<void()> &writes, QWidget *parent) {
  bool stored = false;
  {
    // The inner block destroys the batch before the message box opens, so it does not stay alive
    // while the user reads.
    MachineSettingsBatch batch;
    writes();
    stored = batch.commit();
  }
  if (!stored)
    dialogs::message(QStringLiteral("Save Failed"),
                     QStringLiteral("The settings could not be saved, and nothing has been changed. Please try again."),
                     dialogs::Buttons::Ok, parent);
  return stored;
}

void rewriteOption(const QString &section, const QString &name, const QString &text, const StoredSetting &stored) {
  DeleteMachineSetting(tree::kApp, section, name);
  SaveStoredMachineSetting(tree::kApp, section, name, text, stored);
}
