#pragma once
// A read-only viewer of rich-text documents: it loads an .rtf file through
// our reader, or shows a plain text (such as a wait text). A load that fails
// leaves the viewer as it was and says why; a damaged document shows what
// could be read. Only a regular file is read (a pipe or device is refused
// without waiting on it), and a document beyond what the viewer can lay out
// at once is refused (see RtfReader.h), so a load never holds the window up.

#include <QString>
#include <QTextEdit>

#include "platform/richtext/RtfReader.h"

namespace richtext {

enum class LoadStatus {
  Loaded,     // the whole document shows
  Damaged,    // the readable part shows; message() says what was wrong
  Unreadable, // no such file, or it could not be read; the viewer is unchanged
  NotRtf,     // the file is no rich-text document; the viewer is unchanged
  TooLarge,   // the file is beyond the size the viewer takes, or holds more than it can lay
              // out at once; the viewer is unchanged
};

struct LoadResult {
  LoadStatus status = LoadStatus::Loaded;
  QString message; // a sentence naming the file and the cause; empty when Loaded
  // True when the viewer now shows the file (whole or in part).
  bool shown() const { return status == LoadStatus::Loaded || status == LoadStatus::Damaged; }
};

class RichTextViewer : public QTextEdit {
  Q_OBJECT

public:
  explicit RichTextViewer(QWidget *parent = nullptr);

  // Files above this size are refused.
  static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

  // Loads a rich-text file; it replaces what the viewer held, unless the load fails.
  LoadResult loadFile(const QString &path);
  // Shows `text` as plain text, in place of what the viewer held.
  void showText(const QString &text);
  // Empties the viewer.
  void clearText();
};

// Reads a rich-text file into a new document owned by `parent`; null unless
// the result is shown().
LoadResult loadRtfFile(const QString &path, QTextDocument **document, QObject *parent);

} // namespace richtext
