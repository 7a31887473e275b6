#include "toolkit/save/ProductChecks.h"

#include <QSet>

#include "platform/registry/Registry.h"
#include "settings/Settings.h"

namespace {

const QString kInvalidKey = QStringLiteral("Invalid Product Key");
const QString kInvalidName = QStringLiteral("Invalid Product Name");

QString sub(const QString &path, const QString &child) { return path + QLatin1Char('\\') + child; }

QString storePath(const QString &treePath) {
  return QStringLiteral("Software\\") + tree::kApp + QLatin1Char('\\') + treePath;
}

// True when the key exists and holds a value or a subkey.
bool keyInUse(const QString &treePath) {
  reg::Key key;
  if (reg::openKey(reg::Root::LocalMachine, storePath(treePath), key) != reg::Status::Ok)
    return false;
  QString name;
  const bool used = reg::enumValue(key, 0, name) == reg::Status::Ok || reg::enumKey(key, 0, name) == reg::Status::Ok;
  reg::closeKey(key);
  return used;
}

bool listed(const SettingsTable &list, int column, const QString &text) {
  for (const auto &row : list)
    if ((column == 0 ? row.first : row.second).compare(text, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

} // namespace

std::optional<Refusal> checkNewProduct(const NewProduct &p) {
  if (p.productKey.isEmpty())
    return Refusal{kInvalidKey, QStringLiteral("Please enter a Product key for the Product settings to be stored under.")};
  if (p.productName.isEmpty())
    return Refusal{kInvalidName, QStringLiteral("Please enter a Product name.")};
  if (const tree::ProductKeyProblem problem = tree::checkProductKey(p.productKey);
      problem != tree::ProductKeyProblem::None)
    return Refusal{kInvalidKey, tree::describeProductKeyProblem(problem)};
  // The store's own limits: a name it refuses would be missing from the
  // Product without failing the transaction.
  if (const QString why = reg::keyPathProblem(storePath(sub(tree::productKeyPath(p.productKey, true), tree::kIndexTable)));
      !why.isEmpty())
    return Refusal{kInvalidKey, why};
  if (const QString why = reg::valueNameProblem(p.productName); !why.isEmpty())
    return Refusal{kInvalidName, why};

  const SettingsTable toolkitList = GetAllMachineSettings(tree::kApp, tree::kToolkitProducts);
  if (!GetMachineSetting(tree::kApp, p.productKey, tree::kCreationDate, QString()).isEmpty() ||
      keyInUse(tree::productKeyPath(p.productKey, true)) || listed(toolkitList, 1, p.productKey))
    return Refusal{kInvalidKey, QStringLiteral("Sorry - this Product key already exists. Please enter another, unique, key.")};
  if (listed(toolkitList, 0, p.productName) ||
      listed(GetAllMachineSettings(tree::kApp, tree::kProducts), 0, p.productName))
    return Refusal{kInvalidName,
                   QStringLiteral("Sorry - this Product name already exists. Please enter another, unique, name.")};

  if (p.topics.isEmpty())
    return Refusal{QStringLiteral("Invalid Number Of Topics"),
                   QStringLiteral("You have not created any topics yet. Please create at least one topic before continuing")};
  QSet<QString> seen;
  for (const NewProductTopic &topic : p.topics) {
    if (topic.name.isEmpty())
      return Refusal{QStringLiteral("Empty Topic Name"), QStringLiteral("You have not entered a name for your topic.")};
    if (const QString why = reg::valueNameProblem(topic.name); !why.isEmpty())
      return Refusal{QStringLiteral("Invalid Topic Name"), why};
    const QString folded = topic.name.toCaseFolded();
    if (seen.contains(folded))
      return Refusal{QStringLiteral("Duplicate Topic Name"),
                     QStringLiteral("The topic name \"%1\" is used twice. Please give every topic a name of its own.")
                         .arg(topic.name)};
    seen.insert(folded);
  }
  return std::nullopt;
}
