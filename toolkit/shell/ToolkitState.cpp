#include "toolkit/shell/ToolkitState.h"

#include <algorithm>

namespace toolkit {

bool ToolkitState::anyEdit() const { return std::any_of(edit_.begin(), edit_.end(), [](bool on) { return on; }); }

void ToolkitState::renameProduct(const QString &newName) {
  const QString oldName = ProductName;
  ProductName = newName;
  // The row of the edited Product in the lists as they were read.
  SettingsTable &table = isDeveloper ? lists.ToolkitProductTable : lists.ProductTable;
  for (auto &row : table)
    if (row.first.compare(oldName, Qt::CaseInsensitive) == 0 && row.second.compare(ProductKey, Qt::CaseInsensitive) == 0) {
      row.first = newName;
      break;
    }
}

ToolkitState &state() {
  static ToolkitState s;
  return s;
}

} // namespace toolkit
