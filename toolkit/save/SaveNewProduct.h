#pragma once
// Writes a new Product into the settings tree under Toolkit\<ProductKey> and
// lists it in Toolkit\Products.
//
// The whole Product is one transaction: either every value is stored or none
// is. Before the first write the save checks once more what the wizard's
// pages checked, against the store as it stands at that moment (another
// program may have written meanwhile): the key is usable and used by no other
// Product, the name is not listed yet, and there is at least one topic, each
// with a name of its own. A refused or failed save changes nothing and says
// why, with the title and sentence of a message box.

#include <QDateTime>
#include <QString>

#include "toolkit/save/NewProduct.h"

struct SaveResult {
  bool ok = false;
  QString creationTime; // the stored CreationDate, for the export that follows
  QString title;        // on failure: the message box's title and sentence
  QString error;
};

SaveResult SaveNewProduct(const NewProduct &product, const QDateTime &now = QDateTime::currentDateTime());
