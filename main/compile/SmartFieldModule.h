#pragma once
// The SmartField texts of one Build.
//
// The SmartField step reads the Product's SmartField list once, when it
// starts, and keeps each SmartField's token with the text typed for it in
// Fields; the confirmation and the compile use those pairs, so all three
// always agree on which text belongs to which SmartField.
//
// Replacements[j] (1 to SmartFieldCount) is the text typed for the j-th
// SmartField; element 0 is never used, and an element never written reads
// as the empty text.

#include <QList>
#include <QString>
#include <QStringList>

namespace SmartFieldModule {

struct SmartField {
  QString token; // "<!" + name + "!>", as stored
  QString text;  // the text typed for it
};

extern QStringList Replacements;
extern int SmartFieldCount;
extern QList<SmartField> Fields;

// Every load of a Product starts afresh: two empty elements, 0 and 1, and no
// SmartField pairs.
void ResetReplacements();

// The start of the SmartField step: reads the SmartField list of the Product
// at `productKeyPath` (its <ProductKeyPath>\SmartFields values, in order)
// into Fields, each with the text already held for it in Replacements, sets
// SmartFieldCount and sizes Replacements to 0 .. SmartFieldCount.
void ReadFields(const QString &productKeyPath);

} // namespace SmartFieldModule
