/*
 * Reads an RTF file from disk into a text document and swaps that document into a read-only text
 * widget. A load first checks the path by name, then opens it and checks the descriptor, reads a
 * bounded number of bytes and hands them to readRtf. The resulting document goes back through an
 * out parameter that stays null on refusal, and the widget changes what it shows only when it
 * receives one.
 */
#include "platform/richtext/RichTextViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace richtext {

namespace {

// Opens a regular file for reading. The file is opened without waiting (a
// named pipe would otherwise hold the opening until someone writes to it) and
// then checked as what was opened, so a name that changes in between cannot
// bring in a pipe or a device either.
bool openRegularFile(const QString &path, QFile &file, QString &why, bool &notRegular) {
  notRegular = false;
  // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
  // named by the path from becoming the controlling one.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    notRegular = true;
    return false;
  }
  // On success the descriptor belongs to the caller's QFile, which closes it.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    why = file.errorString();
    return false;
  }
  return true;
}

} // namespace

LoadResult loadRtfFile(const QString &path, QTextDocument **document, QObject *parent) {
  *document = nullptr;
  // These checks by name give the precise messages; the file can still change before it is opened,
  // so openRegularFile and the bounded read test type and size again.
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists())
    return {LoadStatus::Unreadable, QStringLiteral("The document \"%1\" could not be found.").arg(path)};
  if (info.isDir())
    return {LoadStatus::Unreadable, QStringLiteral("\"%1\" is a folder, not a document.").arg(path)};
  const QString notAFile = QStringLiteral("\"%1\" is not a document file (it is a pipe, a device or the like).").arg(path);
  if (!info.isFile())
    return {LoadStatus::Unreadable, notAFile};
  if (info.size() > RichTextViewer::kMaxFileBytes)
    return {LoadStatus::TooLarge, QStringLiteral("The document \"%1\" is too large to show (%2 MB; the viewer takes "
                                                 "documents up to %3 MB).")
                                      .arg(path)
                                      .arg(info.size() / (1024 * 1024))
                                      .arg(RichTextViewer::kMaxFileBytes / (1024 * 1024))};
  QFile file;
  QString why;
  bool notRegular = false;
  if (!openRegularFile(path, file, why, notRegular))
    return {LoadStatus::Unreadable,
            notRegular ? notAFile : QStringLiteral("The document \"%1\" could not be read: %2.").arg(path, why)};
  // Read no more than the limit allows, whatever size the file claims.
  const QByteArray data = file.read(RichTextViewer::kMaxFileBytes + 1);
  // The one byte asked for beyond the limit tells a file of exactly 32 MB, which passes, from a
  // longer one.
  if (data.size() > RichTextViewer::kMaxFileBytes)
    return {LoadStatus::TooLarge,
            QStringLiteral("The document \"%1\" is too large to show (the viewer takes documents up to %2 MB).")
                .arg(path)
                .arg(RichTextViewer::kMaxFileBytes / (1024 * 1024))};
  if (file.error() != QFileDevice::NoError)
    return {LoadStatus::Unreadable,
            QStringLiteral("The document \"%1\" could not be read: %2.").arg(path, file.errorString())};

  // The parent owns the document from here on, so the refusing cases delete it themselves rather
  // than leave it with the parent.
  auto *doc = new QTextDocument(parent);
  const RtfResult r = readRtf(data, doc);
  switch (r.status) {
  case RtfStatus::NotRtf:
    delete doc;
    return {LoadStatus::NotRtf, QStringLiteral("The file \"%1\" is not a rich-text document.").arg(path)};
  case RtfStatus::TooLong:
    delete doc;
    return {LoadStatus::TooLarge, QStringLiteral("The document \"%1\" cannot be shown. %2").arg(path, r.message)};
  case RtfStatus::Damaged:
    *document = doc;
    return {LoadStatus::Damaged, QStringLiteral("\"%1\": %2").arg(path, r.message)};
  case RtfStatus::Ok:
  default:
    *document = doc;
    return {LoadStatus::Loaded, QString()};
  }
}

RichTextViewer::RichTextViewer(QWidget *parent) : QTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Covers only the document in place now; readRtf turns undo off in each one it fills.
  setUndoRedoEnabled(false);
  setAcceptRichText(true);
  document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
}

LoadResult RichTextViewer::loadFile(const QString &path) {
  QTextDocument *doc = nullptr;
  const LoadResult result = loadRtfFile(path, &doc, this);
  if (!doc)
    return result;
  // The reader sets font sizes but no family, so the family shown comes from this default.
  doc->setDefaultFont(document()->defaultFont());
  // The first document belongs to the editor, which drops it itself; the
  // documents loaded here belong to the viewer.
  QPointer<QTextDocument> old = document();
  setDocument(doc);
  // The pointer is null if setDocument already deleted the editor's own document. Deleting comes
  // after the swap, so the editor never refers to a deleted document.
  if (old && old->parent() == this)
    delete old;
  return result;
}

void RichTextViewer::showText(const QString &text) { setPlainText(text); }

void RichTextViewer::clearText() { clear(); }

} // namespace richtext
