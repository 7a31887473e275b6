/*
 * Checks how a Product's four document settings are read from its Options key and written back.
 * The first test fills a temporary store with one table row at a time and compares what read
 * returns. The second passes the Loaded record that read filled on to write, inside saveEditGroup,
 * and compares the stored lines, so order and value type count as well as text. It ends with a
 * save that fails partway.
 */
#include "toolkit/wizard/DocumentControl.h"

#include <gtest/gtest.h>
#include <map>

#include "tests/toolkit/wizard/WizardFixture.h"
#include "tests/support/RefusingStore.h"
#include "toolkit/wizard/EditSave.h"
#include "tests/support/TempRegistry.h"

namespace {

const QString kProduct = QStringLiteral("Toolkit\\Demo");
const QString kOptions = QStringLiteral("Toolkit\\Demo\\Options");

QStringList optionsDump() { return storedLines(kOptions); }

TEST(DocumentControl, LoadsStoredValues) {
  // The variable has a real value, so a read that expanded references would return
  // "/expanded/t.dot" and fail the row that expects the raw text.
  qputenv("TOVU_DC_HOME", "/expanded");
  const struct {
    const char *what;
    std::map<QString, QString> stored;
    doccontrol::Values expected;
  } cases[] = {
      {"nothing stored: empty boxes, both flags ticked", {}, {QString(), QString(), true, true}},
      {"as stored",
       {{"TemplatePath", "/t.dot"}, {"DefaultOutputFile", ""}, {"AllowChangeCourseName", "0"}, {"ShowCourseName", "1"}},
       {QStringLiteral("/t.dot"), QString(), false, true}},
      {"references stay unexpanded",
       {{"TemplatePath", "%TOVU_DC_HOME%/t.dot"}, {"DefaultOutputFile", "%TOVU_DC_HOME%/out.doc"}},
       {QStringLiteral("%TOVU_DC_HOME%/t.dot"), QStringLiteral("%TOVU_DC_HOME%/out.doc"), true, true}},
      // As Tovu reads them: a number other than 1 is not set, a text that is
      // no number is.
      {"flags read as Tovu reads them",
       {{"AllowChangeCourseName", "2"}, {"ShowCourseName", "no"}},
       {QString(), QString(), false, true}},
      {"flags with blanks", {{"AllowChangeCourseName", " 1"}, {"ShowCourseName", "2"}}, {QString(), QString(), true, false}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A store of its own for each row, so a flag stored by one case cannot hide the default
    // expected in the next.
    TempRegistry store;
    for (const auto &[name, text] : c.stored)
      SaveMachineSetting(QStringLiteral("Tovu"), kOptions, name, text);
    const doccontrol::Values v = doccontrol::read(kProduct);
    EXPECT_EQ(v.templatePath, c.expected.templatePath);
    EXPECT_EQ(v.outputFile, c.expected.outputFile);
    EXPECT_EQ(v.allowChangeCourseName, c.expected.allowChangeCourseName);
    EXPECT_EQ(v.showCourseName, c.expected.showCourseName);
  }
  qunsetenv("TOVU_DC_HOME");
}

TEST(DocumentControl, SaveRewritesTheFourValuesAndKeepsStoredForms) {
  TempRegistry store;
  SaveMachineSetting(QStringLiteral("Tovu"), kOptions, QStringLiteral("TemplatePath"), QStringLiteral("%HOME%/t.dot"));
  SaveMachineSetting(QStringLiteral("Tovu"), kOptions, QStringLiteral("ShowTOC"), QStringLiteral("0"));
  // A plain text that looks like a reference stays plain.
  reg::Key k;
  ASSERT_EQ(reg::createKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\") + kOptions, k), reg::Status::Ok);
  // Written through the registry calls so that the type is plain text although "%20%" has the form
  // of a reference. The terminating zero is appended because the size of the array is the size
  // stored.
  QByteArray plain("%20%/out.doc");
  plain.append('\0');
  ASSERT_EQ(reg::setValue(k, QStringLiteral("DefaultOutputFile"), reg::TypeSz, plain), reg::Status::Ok);
  reg::closeKey(k);

  doccontrol::Loaded loaded;
  doccontrol::Values v = doccontrol::read(kProduct, &loaded);
  v.showCourseName = false;
  ASSERT_TRUE(saveEditGroup([&] { doccontrol::write(kProduct, v, loaded); }));
  // ShowTOC was stored after TemplatePath yet comes first here: the four values are rewritten at
  // the end, in a fixed order. AllowChangeCourseName was not stored at all, so its default,
  // ticked, is written as 1.
  EXPECT_EQ(optionsDump(), (QStringList{"ShowTOC=0", "TemplatePath=%HOME%/t.dot(expandable)", "DefaultOutputFile=%20%/out.doc",
                                        "AllowChangeCourseName=1", "ShowCourseName=0"}));

  // A failed save changes nothing.
  RefusingStore refuse(QStringLiteral("ShowCourseName"));
  const QString before = storeDump();
  v.templatePath = QStringLiteral("/other.dot");
  // ShowCourseName is the last of the four to be written, so the new template path comes before
  // the refusal. The equal dump shows that the earlier writes are undone too.
  EXPECT_FALSE(saveEditGroup([&] { doccontrol::write(kProduct, v, loaded); }));
  EXPECT_EQ(storeDump(), before);
}

} // namespace
