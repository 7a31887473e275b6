#pragma once
// The update tool's only window: Backup writes every Product into one
// settings file, Restore loads a settings file into the store and ends the
// tool. One file dialog serves both and keeps the name chosen last.
//
// The window is placed where the system places new windows; closing it ends
// the program, and so does every Restore, whether or not a file was chosen.

#include <QWidget>
#include <functional>

#include "common/ImageButton.h"
#include "platform/dialogs/Dialogs.h"

class UpdateToolMain : public QWidget {
  Q_OBJECT

public:
  UpdateToolMain();
  // The program's one window.
  static UpdateToolMain &instance();

  // Asks for a file ("Backup Settings") and writes every Product into it.
  // Cancel writes nothing; a backup that fails says why and leaves any file
  // of that name as it was; success shows nothing.
  void BackupAllProducts();
  // Asks for a file ("Restore Settings"), loads it whole or, when it cannot
  // be loaded, not at all and says why; then ends the program.
  void RestoreFromBackup();

  // What ending the program does (by default, leaving the event loop); tests
  // put their own.
  static void setProgramEnder(std::function<void()> ender);

  ImageButton *BackupBtn = nullptr;
  ImageButton *RestoreBtn = nullptr;
  dialogs::FileDialog CommonDialog1;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  // Both buttons back to their normal picture, Backup first.
  void ResetButtons();
  void EndProgram();
};
