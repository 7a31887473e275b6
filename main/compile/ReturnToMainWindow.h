#pragma once
// The way back from every Build step to the main window: hides the step's
// window, shows the main window and reloads it as at start-up, with the
// first Product loaded and nothing ticked.

class QWidget;

void ReturnToMainWindow(QWidget *stepWindow);
