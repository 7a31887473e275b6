#pragma once
// The SmartField texts of one Build: Replacements[j] (1 to SmartFieldCount)
// holds the text typed for the j-th SmartField of the Product; element 0 is
// never used, and an element never written reads as the empty text.

#include <QStringList>

namespace SmartFieldModule {

extern QStringList Replacements;
extern int SmartFieldCount;

// Every load of a Product starts afresh: two empty elements, 0 and 1.
void ResetReplacements();

} // namespace SmartFieldModule
