/*
 * Takes the Product picked in the list to the confirmation page and writes its name there after
 * entering that page; nothing is deleted at this point.
 */
#include "toolkit/shell/Delete1.h"

#include <QLabel>

#include "common/SingleWindow.h"
#include "toolkit/shell/Delete2.h"

Delete1 &Delete1::instance() { return singleWindow<Delete1>(); }

Delete1::Delete1()
    : ProductChoicePage(QStringLiteral("Delete1"), QStringLiteral("Delete An Existing Product"),
                        QStringLiteral("Please Select A Product To Delete:"), TitlePicture::Image1) {}

void Delete1::NextPage() {
  leave();
  Delete2 &confirm = Delete2::instance();
  enter(&confirm);
  confirm.DeleteProductTxt->setText(selectedName());
}
