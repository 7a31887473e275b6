#pragma once
// Saving one edit group of an existing Product: every value of the group is
// written, or none.
//
//   if (!saveEditGroup([&] { DeleteMachineSetting(...); SaveMachineSetting(...); }, this))
//     return; // the message has been shown; the page stays
//
// The writes run inside one transaction of the settings store. When the
// store refuses any of them, nothing of the group is kept, the message
// "Save Failed" says so, and the function returns false.

#include <QString>
#include <functional>

#include "settings/Settings.h"

class QWidget;

bool saveEditGroup(const std::function<void()> &writes, QWidget *parent = nullptr);

// Writes one option as the edit pages do: delete the value, then write it
// again (so a rewritten value follows the others of its key). `section` is
// the Product's key path followed by "\Options". A text that is still the
// one `stored` holds keeps its stored form (an unexpanded "%NAME%" stays an
// expandable text).
void rewriteOption(const QString &section, const QString &name, const QString &text,
                   const StoredSetting &stored = StoredSetting());
