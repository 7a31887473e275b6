#pragma once
// The topic list of the Product being edited, as stored: the values of
// <ProductKeyPath>\Topics and, for an installed Product, those of
// <ProductKeyPath>\Toolkit\Topics (the topics added with the Toolkit),
// value name = topic name, data = the topic's document. The list is the
// first key's topics followed by the second's; the first standardCount()
// topics of an installed Product are its standard installation set.
//
// Paths are kept as stored (unexpanded, with their type), so that an edit
// page writes back exactly what it read.

#include <QList>
#include <QString>

#include "settings/Settings.h"

// One topic of a list the wizard edits. `storedPosition` is the topic's
// position in the stored list when it was loaded (-1 for a topic made on the
// page): it is the topic's identity until the list is stored again, also
// when its name changes or other topics move or go.
struct WizardTopic {
  QString name;
  QString path;
  int storedPosition = -1;
  QString storedName;        // its name in the store (empty for a new topic)
  StoredSetting storedPath;  // its document as stored
};
using WizardTopicList = QList<WizardTopic>;

struct TopicTables {
  StoredSettingsTable TopicTable;
  StoredSettingsTable ToolkitTopicTable;
  bool ToolkitTopicsExist = false;
  int TopicCount = 0;
  int ToolkitTopicCount = 0;

  int standardCount() const { return TopicCount - ToolkitTopicCount; }
  // The topic list in order, each topic carrying its stored identity.
  WizardTopicList topics() const;
};

// Reads the topic list of the Product at `productRegKey`; `isDeveloper` is
// true for a Product made with the Toolkit, whose topics all lie under
// Topics (a Toolkit\Topics key under it is never read).
TopicTables ReadTopicLists(const QString &productRegKey, bool isDeveloper);
