#pragma once
// The document control settings of a Product (the Document Control page,
// Create17): template, default output document and the two product-title
// flags; how the page reads them from a stored Product and saves them.

#include <QString>
#include <QStringList>

#include "settings/Settings.h"

namespace doccontrol {

struct Values {
  QString templatePath;
  QString outputFile;
  bool allowChangeCourseName = true;
  bool showCourseName = true;
};

// The two texts as an edit-mode init loaded them, kept so that a text
// written back unchanged keeps its stored form and type.
struct Loaded {
  StoredSetting templatePath;
  StoredSetting outputFile;
};

// The four value names in the order the save deletes and writes them.
const QStringList &savedValueNames();

// Reads a stored Product's values (productKeyPath: <ProductKey> or
// Toolkit\<ProductKey>). The texts come as stored, without expanding
// environment references; a flag is "1" or "0", anything else (missing
// included) is set, as the main program takes a missing one.
Values read(const QString &productKeyPath, Loaded *loaded = nullptr);

// Replaces the four values: all deleted, then all written, in the order of
// savedValueNames(). Run inside saveEditGroup().
void write(const QString &productKeyPath, const Values &values, const Loaded &loaded);

} // namespace doccontrol
