#pragma once
// The settings file of a Product just made with the wizard: its entry of
// Toolkit\Products, then its keys, with every value taken from the wizard (the
// settings tree is not read). A document path holding an environment
// reference is written as the save stores it, an expandable text (hex(2):).
//
// Layout: "REGEDIT4"; the Toolkit product list with this Product's entry
// alone; the Product's key with CreationDate; Dependencies; IndexTable;
// Matrix (a Product of one topic has the single row "0" with no data);
// Topics; Options, all 88 in their own order with DefaultSmartFields after
// DefaultTOC; SmartFields, whose header stands even when there are none. One
// empty line before every header, two at the end.

#include <QString>

#include "common/SettingsFile.h"
#include "toolkit/save/NewProduct.h"

SettingsFileWriter composeNewProductExport(const NewProduct &product, const QString &creationTime);

// Writes the file; an existing file is replaced only by a completely written
// one, and on failure the result's error says why.
WriteResult ExportNewProduct(const QString &file, const NewProduct &product, const QString &creationTime);
