/*
 * Checks the dialog layer without a person at the screen. A test creates a Script, queues answers
 * or file choices on it, and calls the same functions a program would; each call takes the next
 * queued entry, or falls back to a harmless default, and is recorded for script.shown(). The queue
 * and the record last as long as the Script, so it must be alive before the first dialog opens.
 * Two further tests cover the plain text helpers for extensions and filters, which need no Script.
 */
#include "platform/dialogs/Dialogs.h"

#include <gtest/gtest.h>

using namespace dialogs;

TEST(Dialogs, MessageBoxesTakeTheQueuedAnswersAndAreRecorded) {
  Script script;
  script.answer(Answer::Yes);
  script.answer(Answer::Cancel);
  EXPECT_EQ(message(QStringLiteral("Upgrade Settings"), QStringLiteral("Upgrade?"), Buttons::YesNo), Answer::Yes);
  EXPECT_EQ(message(QStringLiteral("Invalid Settings File"), QStringLiteral("No file."), Buttons::OkCancel),
            Answer::Cancel);
  // Both answers were taken, one per box and in the order queued.
  EXPECT_EQ(script.pendingAnswers(), 0);

  const QList<Shown> boxes = script.shown();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].kind, Kind::Message);
  EXPECT_EQ(boxes[0].title, QStringLiteral("Upgrade Settings"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Upgrade?"));
  EXPECT_EQ(boxes[0].buttons, Buttons::YesNo);
  EXPECT_EQ(boxes[0].answer, Answer::Yes);
  EXPECT_TRUE(boxes[0].scripted);
  EXPECT_EQ(boxes[1].answer, Answer::Cancel);
}

// The fallbacks are Ok for a lone OK button, Cancel for OkCancel and No for YesNo.
TEST(Dialogs, WithoutAQueuedAnswerABoxTakesTheAnswerThatChangesNothing) {
  const struct {
    Buttons buttons;
    Answer queued; // Answer::Ok with queue = false means nothing queued
    bool queue;
    Answer expected;
  } cases[] = {
      {Buttons::Ok, Answer::Ok, false, Answer::Ok},
      {Buttons::OkCancel, Answer::Ok, false, Answer::Cancel},
      {Buttons::YesNo, Answer::Ok, false, Answer::No},
      // an answer the box does not offer is used up and the default taken
      {Buttons::YesNo, Answer::Ok, true, Answer::No},
      {Buttons::Ok, Answer::Yes, true, Answer::Ok},
  };
  for (const auto &c : cases) {
    Script script;
    if (c.queue)
      script.answer(c.queued);
    EXPECT_EQ(message(QStringLiteral("T"), QStringLiteral("S"), c.buttons), c.expected);
    // A box counts as scripted only if the queued answer was really used, so a YesNo box given Ok
    // reports false here just like a box with nothing queued.
    EXPECT_FALSE(script.shown().value(0).scripted);
    EXPECT_EQ(script.pendingAnswers(), 0);
  }
}

// A single FileDialog is shown four times, because the name it holds passes from one showing to
// the next: a chosen path replaces it and becomes the next proposal, while Cancel leaves it alone.
TEST(Dialogs, AFileDialogRemembersTheLastNameAndKeepsItOnCancel) {
  Script script;
  FileDialog dialog;
  dialog.setTitle(QStringLiteral("Backup Settings"));
  dialog.setFilter(QStringLiteral("Gorvamet Settings File (*.gvs)|*.gvs"));
  dialog.setDefaultExtension(QStringLiteral(".gvs"));
  dialog.setFileName(QStringLiteral("export.gvs"));

  script.chooseFile(QStringLiteral("/tmp/backup")); // typed without extension
  script.cancelFile();
  script.chooseFile(QStringLiteral("/tmp/other.gvs"));

  EXPECT_EQ(dialog.showSave(), std::optional<QString>(QStringLiteral("/tmp/backup.gvs")));
  EXPECT_EQ(dialog.fileName(), QStringLiteral("/tmp/backup.gvs"));

  // Affects later showings only; the record of the save keeps the title it was shown with, as
  // seen[0] proves below.
  dialog.setTitle(QStringLiteral("Restore Settings"));
  EXPECT_EQ(dialog.showOpen(), std::nullopt);
  EXPECT_EQ(dialog.fileName(), QStringLiteral("/tmp/backup.gvs")); // kept after Cancel

  EXPECT_EQ(dialog.showOpen(), std::optional<QString>(QStringLiteral("/tmp/other.gvs")));
  EXPECT_EQ(dialog.showOpen(), std::nullopt); // nothing queued: Cancel

  const QList<Shown> seen = script.shown();
  ASSERT_EQ(seen.size(), 4);
  EXPECT_EQ(seen[0].kind, Kind::SaveFile);
  EXPECT_EQ(seen[0].title, QStringLiteral("Backup Settings"));
  EXPECT_EQ(seen[0].proposedName, QStringLiteral("export.gvs"));
  EXPECT_EQ(seen[0].filter, QStringLiteral("Gorvamet Settings File (*.gvs)|*.gvs"));
  EXPECT_EQ(seen[1].kind, Kind::OpenFile);
  EXPECT_EQ(seen[1].title, QStringLiteral("Restore Settings"));
  EXPECT_EQ(seen[1].proposedName, QStringLiteral("/tmp/backup.gvs")); // the restore proposes the backup's name
  EXPECT_EQ(seen[1].file, std::nullopt);
  EXPECT_EQ(seen[2].proposedName, QStringLiteral("/tmp/backup.gvs"));
  EXPECT_FALSE(seen[3].scripted);
}

// The free functions take all their settings from the options struct, and the chosen name still
// gets the default extension. The single queued choice goes to saveFile, so openFile finds nothing
// and returns no value.
TEST(Dialogs, OneOffDialogsPassTheirSettings) {
  Script script;
  script.chooseFile(QStringLiteral("/home/u/manual"));
  FileDialogOptions o;
  o.title = QStringLiteral("Output Document");
  o.filter = QStringLiteral("Word Documents (*.doc)|*.doc");
  o.defaultExtension = QStringLiteral(".doc");
  o.fileName = QStringLiteral("output.doc");
  o.initialFolder = QStringLiteral("/home/u");
  EXPECT_EQ(saveFile(o), std::optional<QString>(QStringLiteral("/home/u/manual.doc")));
  EXPECT_EQ(openFile(o), std::nullopt);
  const Shown s = script.shown().first();
  EXPECT_EQ(s.initialFolder, QStringLiteral("/home/u"));
  EXPECT_EQ(s.proposedName, QStringLiteral("output.doc"));
  EXPECT_EQ(s.defaultExtension, QStringLiteral(".doc"));
}

// Only the last part of the path counts, so the dot in the folder of "/a.d/b" is no extension and
// the result is "/a.d/b.doc". A trailing dot is not doubled, the extension may be given with or
// without its dot, and an empty name stays empty rather than becoming ".doc".
TEST(Dialogs, DefaultExtensionOnlyWhereTheNameHasNone) {
  const struct {
    const char *name, *ext, *out;
  } cases[] = {
      {"/a/b", ".gvs", "/a/b.gvs"},     {"/a/b", "gvs", "/a/b.gvs"},
      {"/a/b.gvs", ".gvs", "/a/b.gvs"}, {"/a/b.txt", ".gvs", "/a/b.txt"},
      {"/a.d/b", ".doc", "/a.d/b.doc"}, {"/a/b.", ".doc", "/a/b.doc"},
      {"/a/b", "", "/a/b"},             {"", ".doc", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(withDefaultExtension(QString::fromLatin1(c.name), QString::fromLatin1(c.ext)),
              QString::fromLatin1(c.out))
        << c.name << " " << c.ext;
}

// The input alternates label and patterns, split by "|". Patterns separated by ";" end up
// blank-separated in parentheses, and the pairs are joined by ";;", as Qt expects. A label that
// already shows its pattern is not given it twice.
TEST(Dialogs, FiltersBecomeTheFileDialogsNameFilters) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"Word Documents (*.doc)|*.doc", "Word Documents (*.doc)"},
      {"Word Templates|*.dot", "Word Templates (*.dot)"},
      {"Documents|*.doc;*.dot|All Files (*.*)|*.*", "Documents (*.doc *.dot);;All Files (*.*)"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(toNameFilters(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(Dialogs, NothingBlocksOnAScreenlessPlatformAndWithoutAScriptNothingIsKept) {
  // The tests run on the offscreen platform: boxes are answered at once.
  ASSERT_TRUE(scripted());
  for (int i = 0; i < 3; ++i) {
    // Without a buttons argument the box behaves as one with OK alone.
    EXPECT_EQ(message(QStringLiteral("Tovu Backup"), QStringLiteral("Tovu Backup Successful")), Answer::Ok);
    EXPECT_EQ(message(QStringLiteral("Upgrade Settings"), QStringLiteral("Upgrade?"), Buttons::YesNo), Answer::No);
    FileDialog d;
    EXPECT_EQ(d.showSave(), std::nullopt);
  }
  // A running program keeps no record of its boxes.
  EXPECT_TRUE(shown().isEmpty());

  // A script records from its start, and its end drops the record.
  {
    Script script;
    EXPECT_EQ(message(QStringLiteral("T"), QStringLiteral("S")), Answer::Ok);
    // Just the one box above: the nine dialogs of the loop ran before this Script and are not in
    // its record.
    EXPECT_EQ(script.shown().size(), 1);
  }
  EXPECT_TRUE(shown().isEmpty());
}
