#pragma once
// Carrying earlier versions' per-user settings into the machine-wide settings
// tree.
//
// Earlier versions kept their settings in the per-user settings area, each
// under an app word of its own, with the tree's layout but their own names for
// the product lists, topic keys and the Toolkit prefix. A carry-over converts
// one such store in memory into a settings file under today's names, imports
// it in one transaction, and only then removes from the old store what the
// file carried.
//
// Each Product is carried whole or not at all. A Product whose ProductKey the
// key rule refuses, or one with a list row or value that no settings-file line
// can hold, is left behind: its list rows and keys stay untouched in the old
// store, it gets no row in the tree, and the result names it with its reason.
// When the conversion or the import fails, nothing of the store arrives in the
// tree and the store stays as it was, so that the next start tries again.
//
// Removal takes away exactly what the file carried: the carried Products'
// list rows and values, then each of their keys (and the list keys, the
// Toolkit key and the store's own key) that is left with no value and no
// subkey. A value the layout does not carry keeps its key, and the keys above
// it, in place.
//
// Old settings exist while a listed Product can be carried whole. A store that
// holds only Products left behind does not count: the start-up neither asks
// nor carries over again, and they stay in the per-user area untouched.
//
// What the old store lacks or holds empty is never written over a value the
// tree holds.

#include <QString>
#include <QStringList>

#include "common/SettingsFile.h"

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
  bool ok = false;       // what could be carried was imported and removed from the per-user area
  bool imported = false; // the settings arrived in the tree
  QString error;         // a sentence for the user; empty on success
  // The Products left behind in the per-user area, each as one sentence with
  // its display name, its key and the reason.
  QStringList leftBehind;
  QString app; // the old store's app word

  // What the user is told: the error, or the Products left behind; empty
  // when everything was carried over.
  QString message() const;
};

// True while the store holds a Product that can be carried whole: in its
// product list, or in its Toolkit product list when that list would be
// carried.
bool oldSettingsExist(const OldSettingsStore &store);

// The carry-over of one store.
CarryOverResult carryOverUserSettings(const OldSettingsStore &store);

// The settings file that a carry-over of `store` imports: the backup's
// layout under today's names, of the Products it carries, without the
// values that hold nothing where the tree holds a filled one.
SettingsFileWriter convertedSettings(const OldSettingsStore &store);

// The start-up's tests and carry-overs: this product's older settings (carried
// over without asking) and the earlier generation's (after the user agreed).
bool OwnOlderSettingsExist();
bool PreviousVersionSettingsExist();
CarryOverResult MigrateUserSettings();
CarryOverResult UpgradePreviousVersion();
