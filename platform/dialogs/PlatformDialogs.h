#pragma once
// The platform's own message box and file dialog, shown modally: what
// dialogs::message() and the file dialogs run when no script answers them.
// Apart from those, only tests call these, answering the real dialog from a
// timer.

#include "platform/dialogs/Dialogs.h"



namespace dialogs::real {

// Title, plain text, no icon, the buttons asked for. Escape and the title
// bar's close count as Cancel, No, or OK for a box with OK alone. The box
// never outgrows the screen: a long text scrolls, the buttons stay in reach.
Answer messageBox(const QString &title, const QString &text, Buttons buttons, QWidget *parent);

// Opens in the proposed name's folder (else in `folder`) with the name
// proposed; the chosen path with the default extension added where it has
// none, or no value after Cancel.
std::optional<QString> fileDialog(Mode mode, const QString &title, const QString &filter, const QString &ext,
                                  const QString &proposed, const QString &folder, bool mustExist, QWidget *parent);

} // namespace dialogs::real
