#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "common/ImageButton.h"
#include "platform/registry/Registry.h"
#include "tests/support/Mouse.h"
#include "tests/support/ToolkitWindows.h"
#include "toolkit/shell/Delete1.h"
#include "toolkit/shell/Delete2.h"
#include "toolkit/shell/Edit1.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/shell/ProductDeletion.h"
#include "toolkit/shell/ToolkitMain.h"

namespace {

using toolkit::state;

// Two installed Products (one listed with an empty key), a Toolkit Product
// named like an installed one, and one listed with a key that cannot be a key.
class ProductChoiceTest : public ToolkitWindows {
protected:
  void SetUp() override {
    ToolkitWindows::SetUp();
    // The rows are expected in the order they are saved here, not by name: Demo comes before
    // Blank.
    save(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
    save(QStringLiteral("Products"), QStringLiteral("Blank"), QString());
    // The two Products named Shared have different keys, so a test can tell which of them was
    // used.
    save(QStringLiteral("Products"), QStringLiteral("Shared"), QStringLiteral("SHAREDI"));
    save(QStringLiteral("Toolkit\\Products"), QStringLiteral("Shared"), QStringLiteral("SHAREDT"));
    save(QStringLiteral("Toolkit\\Products"), QStringLiteral("Nested"), QStringLiteral("A\\B"));
    // "A\B" is no single key name but a path of two keys. Settings exist at that path both with
    // and without the Toolkit's prefix, so a deletion that followed the key would be noticed.
    for (const char *key : {"DEMO", "SHAREDI", "Toolkit\\SHAREDT", "A\\B", "Toolkit\\A\\B"})
      save(QString::fromLatin1(key), QStringLiteral("CreationDate"), QStringLiteral("d"));
    // Nested keys below DEMO, so deleting the Product has to remove a whole tree.
    save(QStringLiteral("DEMO\\Options"), QStringLiteral("DefaultCourseName"), QStringLiteral("x"));
    save(QStringLiteral("DEMO\\Toolkit\\Topics"), QStringLiteral("T"), QStringLiteral("t.doc"));
    save(QStringLiteral("DEMO\\Dependencies\\Matrix"), QStringLiteral("0"), QString());
  }

  static QStringList entries(ProductChoicePage &page) {
    QStringList names;
    for (int i = 0; i < page.ProductList->count(); ++i)
      names << page.ProductList->itemText(i);
    return names;
  }
  // The path is relative to Software\Tovu. Only Ok counts as found, so a key that cannot be opened
  // for another reason is reported as absent too.
  static bool keyExists(const QString &path) {
    reg::Key k;
    const bool found = reg::openKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\") + path, k) == reg::Status::Ok;
    reg::closeKey(k);
    return found;
  }
  // The default tells a missing row from one that is there with an empty value, as Blank is.
  static QString listed(const QString &list, const QString &name) {
    return GetMachineSetting(QStringLiteral("Tovu"), list, name, QStringLiteral("<none>"));
  }
  // Stops on the choice page with the row selected, so a test can still change the store before it
  // clicks Next. The list has to be filled before a position can be chosen.
  void startEdit(int position) {
    Edit1 &page = Edit1::instance();
    WizardPage::enter(&page);
    page.initEdit1();
    page.ProductList->setCurrentIndex(position);
  }
  // Goes one step further than startEdit(): the click on Next leaves Delete2 showing the chosen
  // Product.
  void startDelete(int position) {
    Delete1 &page = Delete1::instance();
    WizardPage::enter(&page);
    page.initDelete1();
    page.ProductList->setCurrentIndex(position);
    Mouse::click(page.NextBtn);
  }
};

TEST_F(ProductChoiceTest, BothPagesListEveryRowInstalledFirst) {
  const QStringList expected{"Demo", "Blank", "Shared", "Shared", "Nested"};
  for (ProductChoicePage *page : {static_cast<ProductChoicePage *>(&Edit1::instance()),
                                  static_cast<ProductChoicePage *>(&Delete1::instance())}) {
    WizardPage::enter(page);
    page->init();
    EXPECT_EQ(entries(*page), expected);
    EXPECT_EQ(page->ProductList->currentIndex(), 0);
    // ProductCount covers both lists, so the Toolkit's rows start at 5 - 2 = 3.
    EXPECT_EQ(state().lists.ProductCount, 5);
    EXPECT_EQ(state().lists.ToolkitProductCount, 2);
    Mouse::click(page->BackBtn);
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&ToolkitMain::instance()});
  }
}

TEST_F(ProductChoiceTest, EditNextRecordsTheChosenProductsKey) {
  // Position 3 is the first Toolkit row, so its registry key gets the prefix while its plain key
  // does not. Positions 2 and 3 have the same name, which shows that the choice goes by position.
  const struct {
    int position;
    const char *regKey, *key;
    bool developer;
  } cases[] = {{0, "DEMO", "DEMO", false}, {2, "SHAREDI", "SHAREDI", false}, {3, "Toolkit\\SHAREDT", "SHAREDT", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.position);
    startEdit(c.position);
    // Selecting a row records nothing; the key is set by Next.
    EXPECT_TRUE(state().ProductRegKey.isEmpty());
    Mouse::click(Edit1::instance().NextBtn);
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
    EXPECT_EQ(Edit2::instance().Label2->text(), Edit1::instance().selectedName());
    EXPECT_EQ(state().ProductRegKey, c.regKey);
    EXPECT_EQ(state().ProductKey, c.key);
    EXPECT_EQ(state().isDeveloper, c.developer);
    Edit2::instance().leave();
  }
}

TEST_F(ProductChoiceTest, EditRefusesARowWithoutAUsableKeyAndReadsTheListsAgain) {
  // Position 1 has an empty key, position 4 a key with a backslash.
  for (int position : {1, 4}) {
    SCOPED_TRACE(position);
    startEdit(position);
    // Saved after the page has read the lists, so the row can only appear as the last entry if the
    // refusal reads them again.
    save(QStringLiteral("Toolkit\\Products"), QStringLiteral("New %1").arg(position), QStringLiteral("NEW"));
    // Forgets earlier messages, so the count below is that of this click alone.
    dialogs::clearShown();
    Mouse::click(Edit1::instance().NextBtn);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Invalid Product");
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit1::instance()});
    EXPECT_TRUE(state().ProductRegKey.isEmpty());
    EXPECT_EQ(entries(Edit1::instance()).last(), QStringLiteral("New %1").arg(position));
  }
}

// A listed Product whose settings key is gone is refused as an unusable key
// is: no page opens on it, so no Finish can make a partial key of it.
TEST_F(ProductChoiceTest, EditRefusesARowWhoseSettingsDoNotExist) {
  save(QStringLiteral("Toolkit\\Products"), QStringLiteral("Gone"), QStringLiteral("GONE"));
  // As an installed row its key means SHAREDT itself, so the settings under Toolkit\SHAREDT do not
  // count for it.
  save(QStringLiteral("Products"), QStringLiteral("Lost"), QStringLiteral("SHAREDT")); // exists only under Toolkit
  for (const char *name : {"Gone", "Lost"}) {
    SCOPED_TRACE(name);
    startEdit(0);
    Edit1 &page = Edit1::instance();
    // Chosen by name because the new rows shift the positions: Lost joins the installed rows and
    // moves the Toolkit's rows down by one.
    page.ProductList->setCurrentIndex(page.ProductList->findText(QString::fromLatin1(name)));
    dialogs::clearShown();
    Mouse::click(page.NextBtn);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Invalid Product");
    EXPECT_TRUE(script.shown()[0].text.contains("do not exist")) << script.shown()[0].text.toStdString();
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&page});
    EXPECT_TRUE(state().ProductRegKey.isEmpty());
  }
  // The refusal must not create the missing keys while looking for them.
  EXPECT_FALSE(keyExists(QStringLiteral("Toolkit\\GONE")));
  EXPECT_FALSE(keyExists(QStringLiteral("SHAREDT")));
}

// Two rows naming one key: deleting either removes its row alone while the
// other still names the settings; deleting the last one removes them.
TEST_F(ProductChoiceTest, SettingsNamedByAnotherRowStayUntilTheLastRowGoes) {
  auto deleteNamed = [this](const char *name) {
    // Entering Delete1 fills its list, and Back returns to it from Delete2; only then can the
    // wanted name be looked up.
    startDelete(0);
    Mouse::click(Delete2::instance().BackBtn);
    Delete1 &choice = Delete1::instance();
    choice.ProductList->setCurrentIndex(choice.ProductList->findText(QString::fromLatin1(name))); // the first of a name
    Mouse::click(choice.NextBtn);
    ASSERT_EQ(Delete2::instance().DeleteProductTxt->text(), QString::fromLatin1(name));
    Mouse::click(Delete2::instance().NextBtn);
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&ToolkitMain::instance()});
  };
  save(QStringLiteral("Products"), QStringLiteral("Demo Copy"), QStringLiteral("demo")); // same key, other case
  deleteNamed("Demo");
  EXPECT_EQ(listed(QStringLiteral("Products"), QStringLiteral("Demo")), "<none>");
  EXPECT_EQ(listed(QStringLiteral("Products"), QStringLiteral("Demo Copy")), "demo");
  EXPECT_TRUE(keyExists(QStringLiteral("DEMO\\Toolkit\\Topics")));
  deleteNamed("Demo Copy");
  EXPECT_EQ(listed(QStringLiteral("Products"), QStringLiteral("Demo Copy")), "<none>");
  EXPECT_FALSE(keyExists(QStringLiteral("DEMO")));

  // The same key in the other list names another key path: no sharing.
  save(QStringLiteral("Toolkit\\Products"), QStringLiteral("Alias"), QStringLiteral("SHAREDI"));
  deleteNamed("Shared"); // the installed one, SHAREDI
  EXPECT_FALSE(keyExists(QStringLiteral("SHAREDI")));
  EXPECT_EQ(listed(QStringLiteral("Toolkit\\Products"), QStringLiteral("Alias")), "SHAREDI");
}

TEST_F(ProductChoiceTest, ARenamedProductShowsItsNewNameOnBothPages) {
  startEdit(3);
  Mouse::click(Edit1::instance().NextBtn);
  Edit2 &menu = Edit2::instance();
  // The Product Settings page saved a new display name and returns.
  menu.leave();
  state().renameProduct(QStringLiteral("Renamed"));
  WizardPage::enter(&menu);
  EXPECT_EQ(menu.Label2->text(), "Renamed");
  Mouse::click(menu.BackBtn);
  // The new name goes to the row that was chosen, at position 3. The installed Product that had
  // the same name keeps it at position 2.
  EXPECT_EQ(Edit1::instance().ProductList->itemText(3), "Renamed");
  EXPECT_EQ(Edit1::instance().ProductList->itemText(2), "Shared");
  Mouse::click(Edit1::instance().NextBtn);
  // Only the display name has changed, so the same row still leads to the same key.
  EXPECT_EQ(state().ProductRegKey, "Toolkit\\SHAREDT");
}

TEST_F(ProductChoiceTest, DeletingRemovesTheChosenProductWhole) {
  startDelete(0);
  EXPECT_EQ(Delete2::instance().DeleteProductTxt->text(), "Demo");
  Mouse::click(Delete2::instance().NextBtn);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&ToolkitMain::instance()});
  EXPECT_FALSE(keyExists(QStringLiteral("DEMO")));
  EXPECT_EQ(listed(QStringLiteral("Products"), QStringLiteral("Demo")), "<none>");

  // Of two Products of one name, the chosen one goes (the lists are read
  // again: Demo is gone).
  startDelete(2);
  // With Demo gone the rows are Blank, Shared, Shared, Nested, so position 2 is now the Toolkit's
  // Shared.
  Mouse::click(Delete2::instance().NextBtn);
  EXPECT_FALSE(keyExists(QStringLiteral("Toolkit\\SHAREDT")));
  EXPECT_EQ(listed(QStringLiteral("Toolkit\\Products"), QStringLiteral("Shared")), "<none>");
  EXPECT_TRUE(keyExists(QStringLiteral("SHAREDI")));
  EXPECT_EQ(listed(QStringLiteral("Products"), QStringLiteral("Shared")), "SHAREDI");
}

TEST_F(ProductChoiceTest, ARowWithoutAUsableKeyLosesItsListValueAlone) {
  startDelete(3); // after Back, the row "Nested" with the key A\B
  Mouse::click(Delete2::instance().BackBtn);
  // The choice changes after Back, so the next click must use the new row and not the one
  // confirmed before.
  Delete1::instance().ProductList->setCurrentIndex(4);
  Mouse::click(Delete1::instance().NextBtn);
  EXPECT_EQ(Delete2::instance().DeleteProductTxt->text(), "Nested");
  Mouse::click(Delete2::instance().NextBtn);
  EXPECT_EQ(listed(QStringLiteral("Toolkit\\Products"), QStringLiteral("Nested")), "<none>");
  // Neither reading of the key may be followed: both paths, and the parent Toolkit\A, stay.
  EXPECT_TRUE(keyExists(QStringLiteral("A\\B")));
  EXPECT_TRUE(keyExists(QStringLiteral("Toolkit\\A\\B")));
  EXPECT_TRUE(keyExists(QStringLiteral("Toolkit\\A")));

  startDelete(1); // "Blank", empty key
  Mouse::click(Delete2::instance().NextBtn);
  EXPECT_EQ(listed(QStringLiteral("Products"), QStringLiteral("Blank")), "<none>");
  // Of Demo, Blank and Shared, two rows are left.
  EXPECT_EQ(GetAllMachineSettings(QStringLiteral("Tovu"), QStringLiteral("Products")).size(), 2);
}

TEST_F(ProductChoiceTest, ADeletionThatCannotCompleteKeepsEverythingAndSaysWhy) {
  // Another program holds the store's write lock.
  reg::resetConnections();
  QProcess holder;
  holder.start(QStringLiteral(TOVU_BIN_DIR "/registry_holder_child"), QStringList());
  // Waits for the child's first output, so the deletion is not tried before the child is running.
  ASSERT_TRUE(holder.waitForReadyRead(30000));
  const int before = reg::writeWait();
  // A short wait makes the blocked deletion give up soon. The former value is put back right after
  // the click, for the tests that follow.
  reg::setWriteWait(200);
  startDelete(0);
  dialogs::clearShown();
  Mouse::click(Delete2::instance().NextBtn);
  reg::setWriteWait(before);
  // The line of input lets the child finish, and with it goes the lock.
  holder.write("\n");
  holder.waitForFinished(30000);

  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, "Product Not Deleted");
  EXPECT_TRUE(script.shown()[0].text.contains("busy")) << script.shown()[0].text.toStdString();
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Delete2::instance()});
  // Both halves of the deletion have to fail together: the list row is still there and so are the
  // settings it names.
  EXPECT_EQ(listed(QStringLiteral("Products"), QStringLiteral("Demo")), "DEMO");
  EXPECT_TRUE(keyExists(QStringLiteral("DEMO\\Toolkit\\Topics")));
}

} // namespace
