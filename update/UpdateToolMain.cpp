/*
 * Builds the update tool's window and runs the backup and the restore behind its two buttons. Both
 * actions share one file dialog, which each retitles before opening, and both report through a
 * message box. A backup returns to the window, while a restore and a closed window both go on to
 * EndProgram, which calls the function set by setProgramEnder or else leaves the event loop.
 */
#include "update/UpdateToolMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPalette>

#include "common/Pictures.h"
#include "common/SettingsBackup.h"
#include "common/SingleWindow.h"
#include "common/Twips.h"
#include "platform/registry/Import.h"
#include "settings/SettingsTree.h"

namespace {

// Empty until setProgramEnder is called. EndProgram tests it first, because calling an empty
// std::function throws; setting an empty one brings the default exit back.
std::function<void()> gEnder;

const QString kCaption = QStringLiteral("Gorvamet Update Tool");

ImageButton *button(QWidget *parent, const QString &name, const QString &caption, int top) {
  auto *b = new ImageButton(ImageButton::Variant::Plain, name, parent);
  b->setCaption(caption);
  b->setTwipsGeometry(360, top, 3330, 345);
  // The caption is placed from the same origin as the button, so its top includes the button's:
  // 1150 for a button at 1080.
  b->setCaptionTwipsGeometry(360, top + 70, 3300, 195);
  return b;
}

} // namespace

UpdateToolMain::UpdateToolMain() {
  setObjectName(QStringLiteral("UpdateToolMain"));
  setWindowTitle(kCaption);
  setWindowIcon(QIcon(pictures::logo(QSize(32, 32))));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xF4, 0xF3, 0xEE));
  setPalette(pal);
  setAutoFillBackground(true);
  setTwipsClientSize(this, 4020, 1605);

  BackupBtn = button(this, QStringLiteral("Backup"), QStringLiteral("Backup"), 120);
  RestoreBtn = button(this, QStringLiteral("Restore"), QStringLiteral("Restore"), 1080);
  connect(BackupBtn, &ImageButton::activated, this, &UpdateToolMain::BackupAllProducts);
  connect(RestoreBtn, &ImageButton::activated, this, &UpdateToolMain::RestoreFromBackup);
  resetOnMouseMove(this, [this] { ResetButtons(); });

  CommonDialog1.setObjectName(QStringLiteral("CommonDialog1"));
  // Each action sets its own title before it opens the dialog, so this one does not show in a
  // backup or a restore.
  CommonDialog1.setTitle(QStringLiteral("Export Settings"));
  CommonDialog1.setFilter(QStringLiteral("Gorvamet Settings File (*.gvs)|*.gvs"));
  CommonDialog1.setDefaultExtension(QStringLiteral(".gvs"));
  CommonDialog1.setFileName(QStringLiteral("export.gvs"));
  CommonDialog1.setFileMustExist(true); // restored from an existing file; saving takes any name
}

UpdateToolMain &UpdateToolMain::instance() { return singleWindow<UpdateToolMain>(); }

void UpdateToolMain::setProgramEnder(std::function<void()> ender) { gEnder = std::move(ender); }

void UpdateToolMain::ResetButtons() { resetButtons({BackupBtn, RestoreBtn}); }

void UpdateToolMain::BackupAllProducts() {
  CommonDialog1.setTitle(QStringLiteral("Backup Settings"));
  const auto chosen = CommonDialog1.showSave(this);
  // A cancelled dialog and a name that settingsFileFromName turns into nothing both end as an
  // empty text, so the one test below stops either before a backup is composed.
  const QString file = chosen ? settingsFileFromName(*chosen) : QString();
  if (file.isEmpty())
    return;
  QStringList leftOut;
  // Composing fills leftOut before save() runs, while r tells only how the save went.
  const WriteResult r = composeSettingsBackup(SettingsSource::machine(tree::kApp),
                                              BackupWords{tree::kProducts, tree::kTopics, tree::kToolkit}, &leftOut)
                            .save(file);
  // A Product left out is never left out unsaid.
  const QString told = r.ok ? leftOutOfBackup(leftOut) : r.error;
  if (!told.isEmpty())
    dialogs::message(QStringLiteral("Backup Settings"), told, dialogs::Buttons::Ok, this);
}

void UpdateToolMain::RestoreFromBackup() {
  CommonDialog1.setTitle(QStringLiteral("Restore Settings"));
  const auto file = CommonDialog1.showOpen(this);
  if (file && !file->isEmpty()) {
    const reg::ImportResult r = reg::importSettingsFile(*file);
    // How the file was read is said whether it loaded or not.
    const QString said = reg::importReport(r, QStringLiteral("The settings file was restored."),
                                           QStringLiteral("The settings file could not be restored."));
    if (!said.isEmpty())
      dialogs::message(QStringLiteral("Restore Settings"), said, dialogs::Buttons::Ok, this);
  }
  // Stands outside the test, so a cancelled dialog and a failed import end the program too. The
  // report has to come first, since EndProgram hides the window that is the message's parent.
  EndProgram();
}

// Hiding the window would not end the program by itself, because main turns off quitting on the
// last closed window. The default exit(0) makes app.exec() in main return 0.
void UpdateToolMain::EndProgram() {
  hide();
  if (gEnder)
    gEnder();
  else
    QCoreApplication::exit(0);
}

// Accepting the event only lets the window close; the event loop would run on without the call to
// EndProgram.
void UpdateToolMain::closeEvent(QCloseEvent *event) {
  event->accept();
  EndProgram();
}
