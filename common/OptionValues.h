#pragma once
// How stored option values read: the main program's rules for flags and
// positions, which the Toolkit's edit pages follow so that a page shows what
// Tovu would use (and a save that changes nothing on the page changes
// nothing Tovu does), and the strict reading of stored numbers (topic
// numbers, list positions).

#include <QString>
#include <optional>

namespace options {

// Allow/Show rule: set for "1" and for a text that is no number (a missing
// value included); a number other than 1 is not set.
bool flagSet(const QString &text);
// Default rule: 1 for ticked, 0 for unticked, -1 when the text is neither.
int tickValue(const QString &text);
// Position rule (a user-defined section's place, the default cover page):
// the whole number the text holds, blanks around it, a sign and leading
// zeros allowed ("03" and " 3" are 3); 0 for a text that holds none (a
// missing value included). The caller decides what a number out of its
// range means.
int position(const QString &text);

// A stored whole number: decimal digits only, no sign, no blank, no leading
// zero (except "0" itself), and below `limit`. Anything else gives no value.
std::optional<int> parseNumber(const QString &text, int limit);

} // namespace options
