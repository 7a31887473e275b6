/*
 * Starts a Build if at least one topic is ticked, and otherwise asks the user to select one and
 * leaves the main window showing.
 */
#include "main/compile/StartBuild.h"

#include "main/compile/DependenciesModule.h"
#include "main/compile/DependenciesWindow.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"
#include "platform/dialogs/Dialogs.h"

void StartBuild() {
  using namespace MainWindowViewModule;
  MainWindow *main = MainWindow::instance();
  if (!main)
    return;
  bool anyTicked = false;
  // Bounded by both the count and the length of the list, so a count larger than the list cannot
  // read past its end.
  for (int i = 0; i < TopicDataCount && i < TopicData.ticked.size(); ++i)
    anyTicked = anyTicked || TopicData.ticked[i] == 1;
  if (!anyTicked) {
    dialogs::message(QStringLiteral("Please Select Topics"),
                     QStringLiteral("You have not chosen any topics to compile. Please select at least one before "
                                    "continuing."),
                     dialogs::Buttons::Ok, main);
    return;
  }
  main->ShowNext = true;
  main->hide();
  DependenciesWindow &first = DependenciesWindow::instance();
  // Shown before its entry point runs, since a step that skips itself hides its window there and a
  // later show() would bring it back.
  first.show();
  DependenciesModule::CheckDependencies();
  first.InitDependenciesModule();
}
