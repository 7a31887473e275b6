#include "main/compile/ReturnToMainWindow.h"

#include <QComboBox>

#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"

void ReturnToMainWindow(QWidget *stepWindow) {
  if (stepWindow)
    stepWindow->hide();
  MainWindow *w = MainWindow::instance();
  if (!w)
    return;
  w->show();
  // The product tables are read again, and the list with them, so that every
  // entry names the Product it loads.
  w->ReadProductListsAndFill();
  // Entry 0 chosen as a click would choose it: that loads Product 0 when
  // another one was loaded.
  if (w->ProductList->count() > 0) {
    {
      const QSignalBlocker block(w->ProductList);
      w->ProductList->setCurrentIndex(0);
    }
    w->ProductListClick();
  }
  w->CurProduct = 0;
  w->LoadProduct(0);
  MainWindowViewModule::TopicDataCount = 0;
  MainWindowViewModule::CountTopics();
  w->CurrentView = 1;
  w->ShowTopicPage(1);
  w->CurrentTab = 1;
  w->ShowNext = false;
  w->DoSelectAll = true;
  w->DoingSelectAll = false;
}
