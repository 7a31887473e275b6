/*
 * Holds a SmartField list as editable state and carries it between that state and a stored
 * Product. readStored and readByDefault fetch what load and byDefault take in. create, update and
 * remove then change the entries, working from the shared text box and selection. write replaces
 * the stored values with the result, then reads them back before the batch may stand. An entry
 * brings its stored value along until it is edited, when it gets an empty one.
 */
#include "toolkit/wizard/SmartFieldList.h"

#include "common/OptionValues.h"
#include "platform/registry/Registry.h"
#include "settings/SettingsTree.h"
#include "toolkit/wizard/EditedProduct.h"

namespace smartfields {

namespace {
const QString kDefaultSmartFields = QStringLiteral("DefaultSmartFields");
} // namespace

QString refusalTitle(Refusal r) {
  switch (r) {
  case Refusal::EmptyText:
    return QStringLiteral("Empty SmartField");
  case Refusal::NothingToDelete:
    return QStringLiteral("No SmartFields To Delete");
  case Refusal::None:
    break;
  }
  return QString();
}

QString refusalText(Refusal r) {
  switch (r) {
  case Refusal::EmptyText:
    return QStringLiteral("You have not entered a SmartField.");
  case Refusal::NothingToDelete:
    return QStringLiteral("No SmartFields to delete");
  case Refusal::None:
    break;
  }
  return QString();
}

QString textOf(const QString &token) {
  // A token too short to hold both markers (only a value changed outside the
  // programs) is shown whole.
  if (token.size() < 4)
    return token;
  // Two characters go at each end: of the ten in "<!Client!>" the six from index 2 stay, and a
  // bare "<!!>" gives an empty text.
  return token.mid(2, token.size() - 4);
}

QStringList SmartFieldList::tokens() const {
  QStringList out;
  for (const Entry &e : entries_)
    out << e.token;
  return out;
}

void SmartFieldList::clear() {
  entries_.clear();
  selected_ = -1;
}

// select() fills the text box from the first entry, so the box is cleared after it and not before.
// byDefault is left as it was.
void SmartFieldList::load(const QList<Entry> &entries) {
  entries_ = entries;
  selected_ = -1;
  if (!entries_.isEmpty())
    select(0);
  text.clear();
}

// An index out of range changes nothing, which keeps selected_ usable as an index. An entry with
// an empty token is selected but leaves the text box as it was.
void SmartFieldList::select(int k) {
  if (k < 0 || k >= count())
    return;
  selected_ = k;
  if (!entries_[k].token.isEmpty())
    text = textOf(entries_[k].token);
}

Refusal SmartFieldList::create() {
  if (text.isEmpty())
    return Refusal::EmptyText;
  entries_.append({tree::smartFieldToken(text), {}});
  selected_ = count() - 1;
  text.clear();
  byDefault = true;
  return Refusal::None;
}

Refusal SmartFieldList::update() {
  if (entries_.isEmpty())
    return Refusal::None;
  if (text.isEmpty())
    return Refusal::EmptyText;
  // The index is valid here because load, create and remove each leave a selection in a list that
  // is not empty. The whole entry is replaced, so the old token's stored value cannot be saved
  // with the new text.
  entries_[selected_] = {tree::smartFieldToken(text), {}};
  select(0);
  return Refusal::None;
}

Refusal SmartFieldList::remove() {
  if (entries_.isEmpty())
    return Refusal::NothingToDelete;
  entries_.removeAt(selected_);
  // Cleared before select(0), which fills the box again with the first entry's text; after the
  // last entry is gone it stays empty.
  text.clear();
  selected_ = -1;
  if (entries_.isEmpty())
    byDefault = false;
  else
    select(0);
  return Refusal::None;
}

QList<SmartFieldList::Entry> readStored(const QString &productKeyPath) {
  const QString section = edited::smartFieldsSection(productKeyPath);
  QList<SmartFieldList::Entry> out;
  for (const auto &row : GetAllStoredMachineSettings(tree::kApp, section))
    out.append({row.second.text, row.second});
  return out;
}

bool readByDefault(const QString &productKeyPath) {
  const QString text = GetMachineSetting(tree::kApp, edited::optionsSection(productKeyPath), kDefaultSmartFields, QString());
  return options::tickValue(text) != 0;
}

void write(const QString &productKeyPath, const SmartFieldList &list) {
  const QString fields = edited::smartFieldsSection(productKeyPath);
  const QString optionsKey = edited::optionsSection(productKeyPath);
  // Every old value goes, one by one: deleting the key alone leaves them all
  // when it has a subkey (only a key imported from a file has one).
  for (const auto &row : GetAllStoredMachineSettings(tree::kApp, fields))
    DeleteMachineSetting(tree::kApp, fields, row.first);
  DeleteMachineSetting(tree::kApp, fields, QString());
  DeleteMachineSetting(tree::kApp, optionsKey, kDefaultSmartFields);
  const QList<SmartFieldList::Entry> &entries = list.entries();
  // Value names count from 1 and entries from 0, so entries[0] is saved under
  // smartFieldValueName(1).
  for (int i = 0; i < entries.size(); ++i)
    SaveStoredMachineSetting(tree::kApp, fields, tree::smartFieldValueName(i + 1), entries[i].token, entries[i].stored);
  SaveMachineSetting(tree::kApp, optionsKey, kDefaultSmartFields, list.byDefault ? QStringLiteral("1") : QStringLiteral("0"));
  // The key must hold the list and nothing else; otherwise nothing is saved.
  const StoredSettingsTable now = GetAllStoredMachineSettings(tree::kApp, fields);
  // Three entries need exactly three rows, and row 0 must carry the first name and the first
  // token. Order is compared too, because readStored takes the list order from the enumeration.
  bool exact = now.size() == entries.size();
  for (int i = 0; exact && i < now.size(); ++i)
    exact = now[i].first == tree::smartFieldValueName(i + 1) && now[i].second.text == entries[i].token;
  if (!exact)
    reg::failBatch(reg::Root::LocalMachine);
}

} // namespace smartfields
