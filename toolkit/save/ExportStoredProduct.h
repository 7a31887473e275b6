#pragma once
// The settings file of one stored Product, installed or made with the
// Toolkit, read from the settings tree.
//
// Layout: "REGEDIT4"; the Product's own product list with its entry alone;
// the Product's key with CreationDate; Dependencies; IndexTable; Matrix;
// Topics; for an installed Product with Toolkit topics, Toolkit and
// Toolkit\Topics; Options, the stored ones other than the 18 document paths
// first, then the 18 paths by name; SmartFields. One empty line before every
// header, two between the last topic and Options when the Toolkit topics
// are not written, two at the end.

#include <QString>
#include <optional>

#include "common/SettingsFile.h"

// The Product chosen for editing.
struct StoredProductRef {
  QString productKey;
  bool isDeveloper = false; // made with the Toolkit: its keys are under Toolkit\<ProductKey>
  QString displayName;
};

// The lines of the file; no value when the Product cannot be found in the
// settings tree or the store cannot be read, with `error` saying so.
std::optional<SettingsFileWriter> composeStoredProductExport(const StoredProductRef &product, QString &error);

// Writes the file; an existing file is replaced only by a completely written
// one, and nothing is written for a Product that cannot be found.
WriteResult ExportStoredProduct(const QString &file, const StoredProductRef &product);
