/*
 * Runs checkProductSetup over a table of inputs and compares each refusal with the expected one.
 * The fixture's store is filled first with an installed Product, a Toolkit Product and a Product
 * listed without a CreationDate, and the same three serve every row. Two builders make the inputs,
 * one for a new Product and one for an edited one, and the names at the length limit are set by
 * hand. The checks are given the input alone, so what a row expects depends on that input and the
 * stored Products.
 */
#include "toolkit/wizard/ProductSetup.h"

#include "tests/toolkit/wizard/WizardFixture.h"

namespace {

// Compared in full, as the same message must answer both an installed key and a Toolkit key.
const char *kKeyExists = "Sorry - this Product key already exists. Please enter another, unique, key.";

// Leaves edit, isDeveloper and currentName at the struct's own defaults, which stand for a new
// Product.
ProductSetupInput creating(const char *key, const char *name) {
  ProductSetupInput in;
  in.productKey = QString::fromUtf8(key);
  in.productName = QString::fromUtf8(name);
  return in;
}

// currentName is the name the Product had before the edit. A row that keeps it, also in another
// case, must pass although that name is already listed.
ProductSetupInput editing(const char *key, const char *name, bool isDeveloper, const char *currentName) {
  ProductSetupInput in = creating(key, name);
  in.edit = true;
  in.isDeveloper = isDeveloper;
  in.currentName = QString::fromUtf8(currentName);
  return in;
}

// An empty title also means that refused must be false, so a row has no field of its own for that.
struct SetupCase {
  const char *what;
  ProductSetupInput input;
  const char *title; // empty: the checks pass
  const char *text;  // empty: any text
  bool clearKey;
};

// The order shows in the first row: key and name are both empty, and the refusal is about the key.
TEST_F(WizardTest, ProductSetupChecksRunInOrder) {
  // An installed Product "Demo" (key DEMO), a Toolkit Product "Mine" (key MINE).
  put("Products", "Demo", "DEMO");
  // The CreationDate is what makes DEMO a taken key. BARE has none, so a new Product may use that
  // key although it is listed.
  put("DEMO", "CreationDate", "1/1/2020");
  put("Toolkit\\Products", "Mine", "MINE");
  put("Toolkit\\MINE\\Options", "DefaultCourseName", "t");
  put("Products", "Bare", "BARE"); // listed, without a CreationDate

  // One character over the limit of 16,383. The builder takes a literal, so the name is set
  // afterwards.
  ProductSetupInput longName = editing("DEMO", "", false, "Demo");
  longName.productName = QString(16384, QLatin1Char('N'));
  ProductSetupInput longNewName = creating("New", "");
  longNewName.productName = longName.productName;
  // chop(1) takes the 16,384 characters to 16,383, the longest name that passes.
  ProductSetupInput limitName = longName;
  limitName.productName.chop(1);

  const QList<SetupCase> cases = {
      {"all empty", creating("", ""), "Invalid Product Key",
       "Please enter a Product key for the Product settings to be stored under.", false},
      {"no name", creating("K", ""), "Invalid Product Name", "Please enter a Product name.", false},
      {"a blank key", creating(" ", " "), "Invalid Product Key", "", false},
      {"free key", creating("New", "New"), "", "", false},
      {"installed key", creating("DEMO", "Other"), "Invalid Product Key", kKeyExists, true},
      {"installed key, other case", creating("demo", "Other"), "Invalid Product Key", kKeyExists, true},
      {"Toolkit key, other case", creating("mine", "Other"), "Invalid Product Key", kKeyExists, true},
      {"key without CreationDate", creating("BARE", "Other"), "", "", false},
      {"key with a backslash", creating("A\\B", "Other"), "Invalid Product Key", "", false},
      {"reserved key", creating("products", "Other"), "Invalid Product Key", "", false},
      {"name of a Toolkit Product", creating("New", "MINE"), "Invalid Product Name", "", false},
      {"name of an installed Product", creating("New", "Demo"), "", "", false},
      {"edit: own name kept", editing("MINE", "Mine", true, "Mine"), "", "", false},
      {"edit: own name, other case", editing("MINE", "mine", true, "Mine"), "", "", false},
      {"edit: another's name", editing("DEMO", "bare", false, "Demo"), "Invalid Product Name", "", false},
      {"edit: name from the other list", editing("DEMO", "Mine", false, "Demo"), "", "", false},
      {"edit: existing key is no refusal", editing("DEMO", "Renamed", false, "Demo"), "", "", false},
      {"edit: empty key", editing("", "Demo", false, "Demo"), "Invalid Product Key", "", false},
      {"edit: a name the store cannot hold", longName, "Invalid Product Name",
       "This Product name cannot be stored: the value name \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\u2026\" is 16,384 "
       "characters long; at most 16,383 are allowed. Please enter a shorter name.",
       false},
      {"new: a name the store cannot hold", longNewName, "Invalid Product Name", "", false},
      {"edit: the longest name the store holds", limitName, "", "", false},
  };
  for (const SetupCase &c : cases) {
    SCOPED_TRACE(c.what);
    const ProductSetupRefusal r = checkProductSetup(c.input);
    EXPECT_EQ(r.refused, *c.title != 0);
    EXPECT_EQ(r.title, QString::fromUtf8(c.title));
    // Rows with an empty text check the title but leave the wording open.
    if (*c.text) {
      EXPECT_EQ(r.text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(r.clearKey, c.clearKey);
  }
}

} // namespace
