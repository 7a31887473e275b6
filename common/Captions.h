#pragma once
// Captions built from stored names.

#include <QString>

// Doubles every "&" of a text, so that a check box or button caption shows the
// ampersand itself instead of taking it as the mark of an access key.
QString DoubleAmpersands(const QString &text);
