#pragma once
// What the Toolkit's windows share while the program runs: the edit-mode
// flag of each edit group, the Product chosen on Edit1 for editing, and the
// product lists as Edit1 or Delete1 last read them. Nothing here is stored;
// it lives for one run of the program.

#include <QString>
#include <array>

#include "common/ProductLists.h"

namespace toolkit {

// The edit groups that Edit2 opens, each with one flag. The first page of a
// group holds the flag (WizardPage::edit() of that page); the other pages of
// the group read the same flag.
enum class Group {
  None,              // Create1, Delete1, Delete2, Edit1, Edit2: one mode only
  ProductSettings,   // Create2
  CoverPages,        // Create3, Create4
  ContentSummary,    // Create5
  TableOfContents,   // Create6
  Conclusion,        // Create7
  Topics,            // Create8
  Dependencies,      // Create9
  UserDefinedFields, // Create10 to Create16
  DocumentControl,   // Create17
  ExportSettings,    // Create18
  SmartFields,       // Create19
  TopicOrder,        // Create20
};
inline constexpr int kGroupCount = int(Group::TopicOrder) + 1;

struct ToolkitState {
  // Edit-mode flags, all False at start. Group::None is always False.
  bool edit(Group group) const { return group != Group::None && edit_[std::size_t(group)]; }
  void setEdit(Group group, bool on) {
    if (group != Group::None)
      edit_[std::size_t(group)] = on;
  }
  // True while any group is open in edit mode.
  bool anyEdit() const;

  // The Product being edited, recorded by Edit1's Next and left as it is
  // until the next Next of Edit1 (Edit1's init empties ProductRegKey).
  QString ProductRegKey;   // its path below the tree: <ProductKey> or Toolkit\<ProductKey>
  QString ProductKey;      // its key name alone
  bool isDeveloper = false; // made with the Toolkit (listed in Toolkit\Products)
  QString ProductName;     // its display name, as its list entry names it

  // The product lists as the last init of Edit1 or Delete1 read them (every
  // row, also rows whose key is empty or unusable).
  ProductLists lists;

  // A page that renamed the edited Product (its display name, saved by the
  // Product Settings page) reports it here, so that Edit1 and Edit2 show the
  // new name.
  void renameProduct(const QString &newName);

private:
  std::array<bool, kGroupCount> edit_{};
};

// The one state of the program.
ToolkitState &state();

} // namespace toolkit
