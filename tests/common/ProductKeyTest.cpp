/*
 * Runs a table of keys through the check and compares the problem it reports, the yes-or-no answer
 * and the description, which all have to agree on whether a key can be used.
 */
#include "common/ProductKey.h"

#include <gtest/gtest.h>

namespace {

// The rows sit at the edges of each rule. 255 characters pass and 256 do not; blanks are refused
// only at the ends, a no-break space included; "." and ".." are refused but "..." is not. Reserved
// names match in any letter case but only as a whole, so "toolkit" is refused and "Products2"
// passes.
TEST(ProductKey, OneRuleForEveryKey) {
  const struct {
    QString key;
    ProductKeyProblem expected;
  } cases[] = {
      {QStringLiteral("Demo"), ProductKeyProblem::None},
      {QStringLiteral("Demo Manual 2"), ProductKeyProblem::None},
      {QStringLiteral("Products2"), ProductKeyProblem::None},
      {QStringLiteral("Café [draft"), ProductKeyProblem::None},
      {QString(255, QLatin1Char('k')), ProductKeyProblem::None},
      {QString(256, QLatin1Char('k')), ProductKeyProblem::TooLong},
      {QString(), ProductKeyProblem::Empty},
      {QStringLiteral("a\\b"), ProductKeyProblem::Separator},
      {QStringLiteral("a/b"), ProductKeyProblem::Separator},
      {QStringLiteral("a]b"), ProductKeyProblem::None},
      {QStringLiteral("Coffee]"), ProductKeyProblem::None},
      {QStringLiteral("a\tb"), ProductKeyProblem::ControlChar},
      {QStringLiteral("a\nb"), ProductKeyProblem::ControlChar},
      {QStringLiteral("a\rb"), ProductKeyProblem::ControlChar},
      {QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b"), ProductKeyProblem::ControlChar},
      {QStringLiteral(" Demo"), ProductKeyProblem::EdgeBlank},
      {QStringLiteral("Demo "), ProductKeyProblem::EdgeBlank},
      {QStringLiteral("Demo") + QChar(0xa0), ProductKeyProblem::EdgeBlank},
      {QStringLiteral("."), ProductKeyProblem::DotName},
      {QStringLiteral(".."), ProductKeyProblem::DotName},
      {QStringLiteral("..."), ProductKeyProblem::None},
      {QStringLiteral("Products"), ProductKeyProblem::Reserved},
      {QStringLiteral("toolkit"), ProductKeyProblem::Reserved},
      {QStringLiteral("REGISTRATION"), ProductKeyProblem::Reserved},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_EQ(checkProductKey(c.key), c.expected);
    EXPECT_EQ(isUsableProductKey(c.key), c.expected == ProductKeyProblem::None);
    // The description is empty for None and must have text for every problem in the table.
    EXPECT_EQ(describeProductKeyProblem(c.expected).isEmpty(), c.expected == ProductKeyProblem::None);
  }
}

} // namespace
