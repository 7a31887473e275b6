#pragma once
// The SmartField list of the SmartFields page (Create19) as plain state: the
// tokens in list order, the selected entry, the text box and the "updated by
// default" box, with the page's Create, Update and Delete rules, and how a
// stored Product's list is read and saved.

#include <QList>
#include <QString>
#include <QStringList>

#include "settings/Settings.h"

namespace smartfields {

// What an action refused; the page shows the matching message.
enum class Refusal { None, EmptyText, NothingToDelete };
// Title and sentence of the message for a refusal (empty for None).
QString refusalTitle(Refusal r);
QString refusalText(Refusal r);

// The text between the markers of a token ("<!Client!>" gives "Client").
QString textOf(const QString &token);

class SmartFieldList {
public:
  // An entry: its token and, for one loaded from a stored Product and not
  // changed since, the value as it was stored.
  struct Entry {
    QString token;
    StoredSetting stored;
  };

  // SmartFieldCount and the tokens of SmartFieldList, entries 0 to count - 1.
  int count() const { return int(entries_.size()); }
  QStringList tokens() const;
  const QList<Entry> &entries() const { return entries_; }
  // The selected entry; -1 only while the list is empty.
  int selected() const { return selected_; }

  // The text box (SmartFieldText) and the box SmartFieldsDefault.
  QString text;
  bool byDefault = false;

  // Empties the list.
  void clear();
  // Replaces the list by stored entries, selects the first one and empties
  // the text box.
  void load(const QList<Entry> &entries);
  // Selects entry k and shows its text in the text box.
  void select(int k);

  // Appends the token of the text, selects it, empties the text box and
  // ticks the default box. An empty text is refused and changes nothing.
  Refusal create();
  // Replaces the selected entry by the token of the text and selects the
  // first entry. An empty text is refused and changes nothing; on an empty
  // list nothing happens.
  Refusal update();
  // Removes the selected entry, empties the text box and selects the first
  // entry; the last one gone, the default box is unticked. Refused on an
  // empty list.
  Refusal remove();

private:
  QList<Entry> entries_;
  int selected_ = -1;
};

// A stored Product's SmartFields, values in enumeration order, exactly as
// stored; and its DefaultSmartFields tick ("1" or "0"; missing or unreadable
// counts as ticked, as the main program reads it).
QList<SmartFieldList::Entry> readStored(const QString &productKeyPath);
bool readByDefault(const QString &productKeyPath);

// Replaces the Product's SmartFields key by SmartField1 to SmartField<count>
// in list order, and rewrites DefaultSmartFields. Run inside saveEditGroup().
void write(const QString &productKeyPath, const SmartFieldList &list);

} // namespace smartfields
