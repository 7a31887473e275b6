// The Product Settings rename as a new user meets it: the edit menu, the
// page's own boxes and buttons found by name, a name far longer than the
// settings store holds, Finish.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "common/ImageButton.h"
#include "tests/support/Mouse.h"
#include "tests/support/ToolkitWindows.h"
#include "tests/toolkit/wizard/WizardFixture.h"
#include "toolkit/shell/Edit1.h"
#include "toolkit/shell/Edit2.h"

namespace {

class RenameAsANewUserTest : public ToolkitWindows {};

template <typename T> T *child(QWidget *window, const char *name) {
  T *w = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
  EXPECT_NE(w, nullptr) << name;
  return w;
}

TEST_F(RenameAsANewUserTest, AnOverLongNameGetsAMessageAndTheStoreIsUnchanged) {
  save(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
  save(QStringLiteral("DEMO"), QStringLiteral("CreationDate"), QStringLiteral("1/1/2020"));
  save(QStringLiteral("DEMO\\Options"), QStringLiteral("DefaultCourseName"), QStringLiteral("Course"));
  const QString before = storeDump();

  Edit1 &choice = Edit1::instance();
  WizardPage::enter(&choice);
  choice.initEdit1();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&choice));
  Mouse::click(child<ImageButton>(&choice, "NextBtn"));
  QWidget *menu = shownWindow();
  ASSERT_EQ(menu, &Edit2::instance());
  Mouse::click(child<ImageButton>(menu, "ProductSettingsBtn"));
  QWidget *page = shownWindow();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
  auto *name = child<QLineEdit>(page, "ProductName");
  ASSERT_EQ(name->text(), QStringLiteral("Demo"));
  name->selectAll();
  name->setText(QString(16383, QLatin1Char('x'))); // as pasted
  name->setFocus();
  name->end(false);
  QTest::keyClick(name, Qt::Key_Y); // and one more typed: 16,384 characters
  ASSERT_EQ(name->text().size(), 16384);
  Mouse::click(child<ImageButton>(page, "NextBtn"));

  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, QStringLiteral("Invalid Product Name"));
  EXPECT_TRUE(script.shown()[0].text.contains(QStringLiteral("16,384 characters long; at most 16,383 are allowed")))
      << script.shown()[0].text.toStdString();
  EXPECT_EQ(shownWindow(), page); // the page stays, the name as typed
  EXPECT_EQ(storeDump(), before);

  Mouse::click(child<ImageButton>(page, "BackBtn"));
  ASSERT_EQ(shownWindow(), menu);
  EXPECT_EQ(child<QLabel>(menu, "Label2")->text(), QStringLiteral("Demo"));
}

} // namespace
