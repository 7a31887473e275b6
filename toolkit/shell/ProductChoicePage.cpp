/*
 * Fills a combo box from the product lists in the shared toolkit state and reports the chosen row.
 * The rows go in in the order of displayNames, so an index in the box is also a position in the
 * lists, and the derived pages look up the key with it. Code that reads the lists anew must refill
 * the box as well.
 */
#include "toolkit/shell/ProductChoicePage.h"

#include <QComboBox>
#include <QLabel>

#include "common/Twips.h"
#include "toolkit/shell/ToolkitMain.h"

ProductChoicePage::ProductChoicePage(const QString &name, const QString &title, const QString &prompt,
                                     TitlePicture picture)
    : WizardPage(name, QStringLiteral("Select A Product"), PageRole(), picture) {
  Label1->setText(title);
  Label3 = new QLabel(Frame2);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setTextFormat(Qt::PlainText);
  Label3->setText(prompt);
  setTwipsGeometry(Label3, 1080, 960, 4215, 255);
  ProductList = new QComboBox(Frame2);
  ProductList->setObjectName(QStringLiteral("ProductList"));
  ProductList->setEditable(false);
  setTwipsGeometry(ProductList, 1080, 1320, 5295, 315);
}

void ProductChoicePage::init() {
  ProductList->clear();
  beforeRead();
  toolkit::ToolkitState &s = toolkit::state();
  s.lists = ReadProductLists(ProductRows::All);
  if (s.lists.ProductCount == 0) {
    leave();
    enter(&ToolkitMain::instance());
    return;
  }
  // Names go in as plain items; a combo box shows them as they stand.
  ProductList->addItems(s.lists.displayNames());
  ProductList->setCurrentIndex(0);
}

// Gives -1 while the box is empty, so callers test the position before using it.
int ProductChoicePage::selectedPosition() const { return ProductList->currentIndex(); }

QString ProductChoicePage::selectedName() const { return ProductList->currentText(); }

void ProductChoicePage::showEvent(QShowEvent *event) {
  // A Product renamed since the list was read shows its new name.
  const QStringList names = toolkit::state().lists.displayNames();
  // Texts are changed in place, which keeps the selected row. If the counts differ, rows and names
  // cannot be paired, and the box is left alone.
  if (names.size() == ProductList->count())
    for (int i = 0; i < names.size(); ++i)
      if (ProductList->itemText(i) != names[i])
        ProductList->setItemText(i, names[i]);
  WizardPage::showEvent(event);
}
