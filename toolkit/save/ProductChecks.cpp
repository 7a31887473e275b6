/*
 * Runs a new Product through its checks and returns the first refusal, so later checks can rely on
 * the earlier ones having passed. The setup check and the key path come first, then the topics one
 * by one in list order. Nothing is written here.
 */
#include "toolkit/save/ProductChecks.h"

#include <QSet>

#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "toolkit/wizard/ProductSetup.h"

std::optional<Refusal> checkNewProduct(const NewProduct &p) {
  // The product setup page's checks, against the store as it is now.
  const ProductSetupRefusal setup = checkProductSetup({.edit = false, .productKey = p.productKey, .productName = p.productName});
  if (setup.refused)
    return Refusal{setup.title, setup.text};
  // The store's own limits, said before the save would fail on them.
  const QString deepest = SettingsKeyPath(SettingsArea::Machine, tree::kApp,
                                          tree::subkey(tree::productKeyPath(p.productKey, true), tree::kIndexTable));
  // The path tested is that of the IndexTable key under the Product's key, so the Product key is
  // judged at the full length and depth it will have there.
  if (const QString why = reg::keyPathProblem(deepest); !why.isEmpty())
    return Refusal{QStringLiteral("Invalid Product Key"), why};

  if (p.topics.isEmpty())
    return Refusal{QStringLiteral("Invalid Number Of Topics"),
                   QStringLiteral("You have not created any topics yet. Please create at least one topic before continuing")};
  QSet<QString> seen;
  for (const NewProductTopic &topic : p.topics) {
    if (topic.name.isEmpty())
      return Refusal{QStringLiteral("Empty Topic Name"), QStringLiteral("You have not entered a name for your topic.")};
    if (const QString why = reg::valueNameProblem(topic.name); !why.isEmpty())
      return Refusal{QStringLiteral("Invalid Topic Name"), unstorableName(QStringLiteral("topic name"), why)};
    // Names differing only in case count as the same: after "Intro", a topic "INTRO" is refused,
    // and the message quotes the later spelling.
    const QString folded = topic.name.toCaseFolded();
    if (seen.contains(folded))
      return Refusal{QStringLiteral("Duplicate Topic Name"),
                     QStringLiteral("The topic name \"%1\" is used twice. Please give every topic a name of its own.")
                         .arg(topic.name)};
    seen.insert(folded);
  }
  return std::nullopt;
}
