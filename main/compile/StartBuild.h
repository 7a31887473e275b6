#pragma once
// The Build action of the main window: refuses without a ticked topic, else
// hands the screen to the chain of Build steps:
//
//   dependency check -> topic order -> SmartFields -> confirmation -> compile
//
// Each step's window is shown and its entry point run; a step that does not
// apply hides its window at once and starts the next from within its own
// entry point, so with every optional step skipped the compile runs inside
// this call. A step that waits for the person returns, and the chain goes on
// from that window's Next or Confirm. Every Cancel returns to a freshly
// loaded main window (ReturnToMainWindow).

void StartBuild();
