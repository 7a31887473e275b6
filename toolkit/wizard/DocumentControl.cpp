/*
 * Reads and writes four document options of a Product as one set. read() returns plain values for
 * editing and can also hand out the two texts as they were stored; write() takes these back, so
 * the Loaded from read() should accompany the edited Values. Both go through the same section and
 * value names.
 */
#include "toolkit/wizard/DocumentControl.h"

#include "common/OptionValues.h"
#include "toolkit/wizard/EditedProduct.h"
#include "settings/SettingsTree.h"

namespace doccontrol {

namespace {

const QString kTemplatePath = QStringLiteral("TemplatePath");
const QString kDefaultOutputFile = QStringLiteral("DefaultOutputFile");
const QString kAllowChangeCourseName = QStringLiteral("AllowChangeCourseName");
const QString kShowCourseName = QStringLiteral("ShowCourseName");

} // namespace

const QStringList &savedValueNames() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const QStringList names{kTemplatePath, kDefaultOutputFile, kAllowChangeCourseName, kShowCourseName};
  return names;
}

Values read(const QString &productKeyPath, Loaded *loaded) {
  const QString section = edited::optionsSection(productKeyPath);
  Loaded texts;
  texts.templatePath = GetStoredMachineSetting(tree::kApp, section, kTemplatePath);
  texts.outputFile = GetStoredMachineSetting(tree::kApp, section, kDefaultOutputFile);
  Values v;
  v.templatePath = texts.templatePath.text;
  v.outputFile = texts.outputFile.text;
  v.allowChangeCourseName = options::flagSet(GetMachineSetting(tree::kApp, section, kAllowChangeCourseName, QString()));
  v.showCourseName = options::flagSet(GetMachineSetting(tree::kApp, section, kShowCourseName, QString()));
  // `loaded` may be null for callers that only need the values; those who will call write() pass
  // it.
  if (loaded)
    *loaded = texts;
  return v;
}

void write(const QString &productKeyPath, const Values &values, const Loaded &loaded) {
  const QString section = edited::optionsSection(productKeyPath);
  auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  // All four values are removed before being written again. A name added to savedValueNames() also
  // needs a save line below, or writing would merely delete its value.
  for (const QString &name : savedValueNames())
    DeleteMachineSetting(tree::kApp, section, name);
  SaveStoredMachineSetting(tree::kApp, section, kTemplatePath, values.templatePath, loaded.templatePath);
  SaveStoredMachineSetting(tree::kApp, section, kDefaultOutputFile, values.outputFile, loaded.outputFile);
  // Flags are stored as "1" or "0" even if they were missing before, so a default assumed by
  // read() becomes an explicit value.
  SaveMachineSetting(tree::kApp, section, kAllowChangeCourseName, flag(values.allowChangeCourseName));
  SaveMachineSetting(tree::kApp, section, kShowCourseName, flag(values.showCourseName));
}

} // namespace doccontrol
