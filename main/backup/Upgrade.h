#pragma once
// Carrying earlier versions' per-user settings into the machine-wide settings
// tree.
//
// Earlier versions kept their settings in the per-user settings area, each
// under an app word of its own, with the tree's layout but their own names for
// the product lists, topic keys and the Toolkit prefix. A carry-over converts
// one such store in memory into a settings file under today's names, imports
// it in one transaction, and only then removes the old store's keys. When the
// conversion or the import fails, nothing of the store arrives in the tree and
// the store stays as it was, so that the next start tries again.
//
// What the old store lacks or holds empty is never written over a value the
// tree holds. A carry-over that ran to its end leaves no row in the old
// product lists, also where a list key has to stay (a key below it that the
// layout does not name), so it does not run again.

#include <QString>

// The words with which one earlier version named its settings.
struct OldSettingsStore {
  QString app;     // its key in the per-user area
  QString list;    // the product lists
  QString topics;  // the topic keys
  QString toolkit; // the prefix of the Toolkit's keys
};

// This product's own older versions.
const OldSettingsStore &ownOlderStore();          // Tovu, Products, Topics, Toolkit
// The earlier product generation.
const OldSettingsStore &previousGenerationStore(); // Gorvamet, Manuals, Modules, Developer

struct CarryOverResult {
  bool ok = false;       // imported and removed from the per-user area
  bool imported = false; // the settings arrived in the tree
  QString error;         // a sentence for the user; empty on success
};

// True while the store holds settings to carry over: a row in its product
// list, or in its Toolkit product list when that list would be carried. A
// carry-over that ran to its end removes both lists.
bool oldSettingsExist(const OldSettingsStore &store);

// The carry-over of one store.
CarryOverResult carryOverUserSettings(const OldSettingsStore &store);

// The start-up's tests and carry-overs: this product's older settings (carried
// over without asking) and the earlier generation's (after the user agreed).
bool OwnOlderSettingsExist();
bool PreviousVersionSettingsExist();
CarryOverResult MigrateUserSettings();
CarryOverResult UpgradePreviousVersion();
