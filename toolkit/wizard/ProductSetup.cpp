/*
 * Checks the key and name entered for a Product and returns the first refusal found, with the
 * texts for its message box. It only reads the settings and shows nothing itself. Input that
 * passes gives a default ProductSetupRefusal, whose refused is false.
 */
#include "toolkit/wizard/ProductSetup.h"

#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace {

ProductSetupRefusal refuse(const QString &title, const QString &text, bool clearKey = false) {
  return {true, title, text, clearKey};
}

const QString kInvalidKey = QStringLiteral("Invalid Product Key");
const QString kInvalidName = QStringLiteral("Invalid Product Name");

bool keyInUse(const QString &key) {
  if (!GetMachineSetting(tree::kApp, key, tree::kCreationDate, QString()).isEmpty())
    return true;
  return MachineKeyExists(tree::kApp, tree::productKeyPath(key, true));
}

// Passing over ownName lets an edited Product keep its name or change just its letter case, as
// from "Intro" to "INTRO". An empty ownName, as for a new Product, makes every match a clash.
bool nameTaken(const QString &list, const QString &name, const QString &ownName) {
  for (const auto &row : GetAllMachineSettings(tree::kApp, list)) {
    if (row.first.compare(name, Qt::CaseInsensitive) != 0)
      continue;
    if (ownName.isEmpty() || row.first.compare(ownName, Qt::CaseInsensitive) != 0)
      return true;
  }
  return false;
}

} // namespace

QString unstorableName(const QString &what, const QString &why) {
  return QStringLiteral("This %1 cannot be stored: %2. Please enter a shorter name.").arg(what, why);
}

ProductSetupRefusal checkProductSetup(const ProductSetupInput &in) {
  if (in.productKey.isEmpty())
    return refuse(kInvalidKey, QStringLiteral("Please enter a Product key for the Product settings to be stored under."));
  if (in.productName.isEmpty())
    return refuse(kInvalidName, QStringLiteral("Please enter a Product name."));
  // The name is the value name of the Product's list entry.
  if (const QString why = reg::valueNameProblem(in.productName); !why.isEmpty())
    return refuse(kInvalidName, unstorableName(QStringLiteral("Product name"), why));
  // An edited Product's key is already in the store, so keyInUse() would refuse it; the key checks
  // are for new Products. The form of the key is checked first, so the lookup only gets keys that
  // passed.
  if (!in.edit) {
    const tree::ProductKeyProblem problem = tree::checkProductKey(in.productKey);
    if (problem != tree::ProductKeyProblem::None)
      return refuse(kInvalidKey, tree::describeProductKeyProblem(problem));
    if (keyInUse(in.productKey))
      return refuse(kInvalidKey, QStringLiteral("Sorry - this Product key already exists. Please enter another, unique, key."),
                    true);
  }
  // Only an edited, installed Product is looked up in Products; a new one goes to the Toolkit list
  // whatever isDeveloper says.
  const QString list = in.edit && !in.isDeveloper ? tree::kProducts : tree::kToolkitProducts;
  if (nameTaken(list, in.productName, in.edit ? in.currentName : QString()))
    return refuse(kInvalidName,
                  QStringLiteral("Another Product already has this name. Please enter another, unique, name."));
  return {};
}
