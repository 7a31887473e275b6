#include "platform/richtext/RichTextViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextDocument>

namespace richtext {

LoadResult loadRtfFile(const QString &path, QTextDocument **document, QObject *parent) {
  *document = nullptr;
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists())
    return {LoadStatus::Unreadable, QStringLiteral("The document \"%1\" could not be found.").arg(path)};
  if (info.isDir())
    return {LoadStatus::Unreadable, QStringLiteral("\"%1\" is a folder, not a document.").arg(path)};
  if (info.size() > RichTextViewer::kMaxFileBytes)
    return {LoadStatus::TooLarge, QStringLiteral("The document \"%1\" is too large to show (%2 MB; the viewer takes "
                                                 "documents up to %3 MB).")
                                      .arg(path)
                                      .arg(info.size() / (1024 * 1024))
                                      .arg(RichTextViewer::kMaxFileBytes / (1024 * 1024))};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {LoadStatus::Unreadable,
            QStringLiteral("The document \"%1\" could not be read: %2.").arg(path, file.errorString())};
  // Read no more than the limit allows, whatever size the file claims.
  const QByteArray data = file.read(RichTextViewer::kMaxFileBytes + 1);
  if (data.size() > RichTextViewer::kMaxFileBytes)
    return {LoadStatus::TooLarge,
            QStringLiteral("The document \"%1\" is too large to show (the viewer takes documents up to %2 MB).")
                .arg(path)
                .arg(RichTextViewer::kMaxFileBytes / (1024 * 1024))};
  if (file.error() != QFileDevice::NoError)
    return {LoadStatus::Unreadable,
            QStringLiteral("The document \"%1\" could not be read: %2.").arg(path, file.errorString())};

  auto *doc = new QTextDocument(parent);
  const RtfResult r = readRtf(data, doc);
  switch (r.status) {
  case RtfStatus::NotRtf:
    delete doc;
    return {LoadStatus::NotRtf, QStringLiteral("The file \"%1\" is not a rich-text document.").arg(path)};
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
  setUndoRedoEnabled(false);
  setAcceptRichText(true);
  document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
}

LoadResult RichTextViewer::loadFile(const QString &path) {
  QTextDocument *doc = nullptr;
  const LoadResult result = loadRtfFile(path, &doc, this);
  if (!doc)
    return result;
  doc->setDefaultFont(document()->defaultFont());
  // The first document belongs to the editor, which drops it itself; the
  // documents loaded here belong to the viewer.
  QPointer<QTextDocument> old = document();
  setDocument(doc);
  if (old && old->parent() == this)
    delete old;
  return result;
}

void RichTextViewer::showText(const QString &text) { setPlainText(text); }

void RichTextViewer::clearText() { clear(); }

} // namespace richtext
