#include "main/compile/DCEModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "main/compile/DCEWindow.h"
#include "main/compile/OfficeDriver.h"
#include "main/compile/SmartFieldModule.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"

namespace DCEModule {

std::unique_ptr<ManualDriver> WordApp;
Outcome LastOutcome;

namespace {

DriverFactory &gFactoryHolder() {
  static DriverFactory factory;
  return factory;
}

// Floor division: the progress arithmetic rounds towards minus infinity.
int floorDiv(int a, int b) { return int(std::floor(double(a) / double(b))); }

QString why(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The word processor's sentence begins with what failed ("Could not insert
// /a/b.doc: the file is empty"); beside a note that names that file
// already, the cause alone is said.
QString causeBeside(const QString &note, const QString &cause) {
  static const QString head = QStringLiteral("Could not ");
  const qsizetype verbEnd = cause.startsWith(head) ? cause.indexOf(QLatin1Char(' '), head.size()) : -1;
  if (verbEnd < 0)
    return cause;
  // The longest name first: a name may hold ": " itself.
  for (qsizetype at = cause.lastIndexOf(QStringLiteral(": ")); at > verbEnd;
       at = cause.lastIndexOf(QStringLiteral(": "), at - 1)) {
    const QString named = cause.mid(verbEnd + 1, at - verbEnd - 1);
    if (!named.isEmpty() && note.contains(named))
      return cause.mid(at + 2);
  }
  return cause;
}

void yield() { QCoreApplication::processEvents(); }

DCEWindow &window() { return DCEWindow::instance(); }
MainWindow &mainWindow() { return *MainWindow::instance(); }

void status(const QString &text) { window().Label1->setText(text); }
void fileLabel(const QString &text) { window().Label2->setText(text); }
int bar() { return window().ProgressBar1->value(); }
void setBar(int value) { window().ProgressBar1->setValue(std::clamp(value, 0, 100)); }
void advance(int step) { setBar(bar() + step); }

// Runs one step of the compile. A failure is noted under `what` (when one is
// given) and the compile goes on; a word processor that has gone ends the
// compile (WordProcessorGone goes through).
template <typename F> bool attempt(const QString &what, F &&f) {
  if (!WordApp)
    return false;
  try {
    f();
    return true;
  } catch (const WordProcessorGone &) {
    throw;
  } catch (const std::exception &e) {
    if (!what.isEmpty())
      LastOutcome.leftOut << QStringLiteral("%1: %2").arg(what, causeBeside(what, why(e)));
    return false;
  } catch (...) {
    if (!what.isEmpty())
      LastOutcome.leftOut << what;
    return false;
  }
}

// What a missing place leads to, by place.
QString missingPlaceNote(const QString &name) {
  const QString missing =
      QStringLiteral("The place \"%1\" is missing from the template or the inserted documents").arg(name);
  if (name == QLatin1String("Cover1"))
    return missing + QStringLiteral(", so the Product's name was written, and its page centred, where the previous "
                                    "step left off.");
  if (name == QLatin1String("Cover2"))
    return missing + QStringLiteral(", so the product title was written directly behind the Product's name.");
  if (name == QLatin1String("Summary") || name == QLatin1String("Conclusion"))
    return missing + QStringLiteral(", so the list of topics meant for it was written where the previous step left "
                                    "off.");
  return missing + QLatin1Char('.');
}

// A missing place is noted once; the text meant for it goes where the
// selection stands.
bool goToPlace(const QString &name) {
  if (!WordApp)
    return false;
  try {
    WordApp->goToPlace(name);
    return true;
  } catch (const WordProcessorGone &) {
    throw;
  } catch (...) {
    const QString note = missingPlaceNote(name);
    if (!LastOutcome.leftOut.contains(note))
      LastOutcome.leftOut << note;
    return false;
  }
}

constexpr word::BreakType kOddPage = word::BreakType::SectionOddPage;
constexpr word::BreakType kNextPage = word::BreakType::SectionNextPage;

const QString kEnd = QStringLiteral("End");

// The document whose insert was under way when the word processor went;
// empty when it went at any other step.
QString gGoneDuring;

// Documents during whose insert the word processor went, with why, by path:
// in this Build they are left out, their places left empty, so that it can
// be built without them.
QHash<QString, QString> gCostTheOffice;

// The SmartField whose replace was under way when the word processor went;
// empty when it went at any other step.
QString gGoneReplacing;

// SmartFields during whose replace the word processor went, with why: in
// this Build they are not replaced, so that it can be built without that.
QHash<QString, QString> gReplaceCostTheOffice;

template <typename F> bool insertDocument(const QString &path, const QString &what, F &&f) {
  if (const auto it = gCostTheOffice.constFind(path); it != gCostTheOffice.constEnd()) {
    LastOutcome.leftOut << QStringLiteral("%1: %2").arg(what, *it);
    return false;
  }
  try {
    return attempt(what, std::forward<F>(f));
  } catch (const WordProcessorGone &) {
    gGoneDuring = path;
    throw;
  }
}

// A new, empty outcome for a compile or its new start.
void startOutcome() {
  LastOutcome = Outcome();
  gGoneDuring.clear();
  gGoneReplacing.clear();
}

// Inserts a part at the selection and moves behind it: to its end, then to
// the "End" it brought. An "End" that an earlier part left in the manual does
// not count: the selection stays behind a part without one of its own (or
// one that did not go in), so every part keeps its place. A part without an
// "End" is whole in the manual, with what follows it directly behind it:
// nothing for the user to know.
void insertAndMoveBehind(const QString &path, const QString &what) {
  QStringList places;
  insertDocument(path, QStringLiteral("%1 (%2) was left out").arg(what, path),
                 [&] { places = WordApp->insertFile(path); });
  attempt(QString(), [] { WordApp->collapseToEnd(); });
  if (places.contains(kEnd))
    goToPlace(kEnd);
}

// Inserts a part and adds the section break behind it.
void insertPart(const QString &path, const QString &what, word::BreakType breakType) {
  insertAndMoveBehind(path, what);
  attempt(QString(), [&] { WordApp->insertBreak(breakType); });
}

// The chosen topics' names, one per line, in topic order.
void writeChosenTopics() {
  using MainWindowViewModule::TopicData;
  const int total = int(TopicData.ticked.count(1));
  int written = 0;
  for (int k = 0; k < TopicData.size() && k < TopicData.ticked.size(); ++k) {
    if (TopicData.ticked[k] != 1)
      continue;
    attempt(QString(), [&] { WordApp->insertAfter(TopicData.names[k]); });
    if (written < total - 1)
      attempt(QString(), [] { WordApp->insertAfter(QStringLiteral("\r\n")); });
    attempt(QString(), [] { WordApp->collapseToEnd(); });
    ++written;
  }
}

QString normalised(const QString &path) {
  if (path.isEmpty())
    return {};
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The documents the manual is made from; the output must be none of them.
QStringList sourceDocuments(const QStringList &files) {
  const ProductOptions &o = RegistryModule::Options;
  QStringList docs = files;
  docs << o.ProductTemplatePath << o.ProductTOCPath << o.ProductContentSummaryPath << o.ProductConclusionPath;
  for (const QString &c : o.CoverPaths)
    docs << c;
  for (int n = 1; n <= 10; ++n)
    docs << o.UserDefinedPaths[n];
  docs.removeAll(QString());
  return docs;
}

void build(const QStringList &files, const QString &outputName);

void fail(const QString &error) {
  LastOutcome.saved = false;
  LastOutcome.error = error;
  status(QStringLiteral("Failed"));
}

} // namespace

QString Outcome::message() const {
  const QString notes = leftOut.join(QStringLiteral("\r\n"));
  if (saved)
    return leftOut.isEmpty()
               ? QString()
               : QStringLiteral("The manual was saved, but not everything could be included:\r\n\r\n") + notes;
  // The notes go with the cause, so that a failed save still names what
  // the Build left out.
  return leftOut.isEmpty()
             ? error
             : error + QStringLiteral("\r\n\r\nNot everything could be included in this Build either:\r\n\r\n") +
                   notes;
}

void setDriverFactory(DriverFactory factory) {
  WordApp.reset();
  gFactoryHolder() = std::move(factory);
}

void InsertUserDefined(int position) {
  MainWindow &w = mainWindow();
  const ProductOptions &o = RegistryModule::Options;
  for (int k = 1; k <= 10; ++k) {
    if (!w.UserDef[k]->isChecked() || o.UserDefinedPositions[k] != position)
      continue;
    // A step that fails ends the call: this section gets no closing break
    // and the later sections of this position are not inserted.
    const QString name = w.UserDef[k]->text();
    if (position == 4 && !attempt(QStringLiteral("The section \"%1\" was left out").arg(name),
                                  [] { WordApp->insertBreak(kOddPage); }))
      return;
    if (!insertDocument(o.UserDefinedPaths[k],
                        QStringLiteral("The section \"%1\" (%2) was left out, and the sections after it at the "
                                       "same place with it")
                            .arg(name, o.UserDefinedPaths[k]),
                        [&] { WordApp->insertFile(o.UserDefinedPaths[k]); }))
      return;
    if (!attempt(QStringLiteral("The section \"%1\" was not closed").arg(name), [] { WordApp->collapseToEnd(); }))
      return;
    if (!attempt(QStringLiteral("The section \"%1\" was not closed").arg(name),
                 [&] { WordApp->insertBreak(position == 2 || position == 3 ? kNextPage : kOddPage); }))
      return;
  }
}

namespace {

// Replaces one SmartField throughout the manual; false when it could not be.
bool replaceEverywhere(const QString &token, const QString &replacement) {
  const QString what = QStringLiteral("The SmartField %1 could not be replaced").arg(token);
  if (const auto it = gReplaceCostTheOffice.constFind(token); it != gReplaceCostTheOffice.constEnd()) {
    LastOutcome.leftOut << QStringLiteral("%1: %2, so it is still in the manual.").arg(what, *it);
    return false;
  }
  try {
    return attempt(what, [&] { WordApp->replaceEverywhere(token, replacement); });
  } catch (const WordProcessorGone &) {
    gGoneReplacing = token;
    throw;
  }
}

// The kinds of story, in words, as a list: "the footnotes and the endnotes".
QString storiesInWords(const std::vector<word::StoryType> &kinds) {
  using word::StoryType;
  QStringList names;
  const auto name = [](StoryType t) {
    switch (t) {
    case StoryType::MainText: return QStringLiteral("the text");
    case StoryType::Footnotes: return QStringLiteral("the footnotes");
    case StoryType::Endnotes: return QStringLiteral("the endnotes");
    case StoryType::Comments: return QStringLiteral("the comments");
    case StoryType::TextFrame: return QStringLiteral("the text frames");
    default: return QStringLiteral("the headers and footers");
    }
  };
  for (StoryType t : kinds)
    if (!names.contains(name(t)))
      names << name(t);
  if (names.size() < 2)
    return names.join(QString());
  return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

} // namespace

void ReplaceEverywhere(const QString &token, const QString &replacement) { replaceEverywhere(token, replacement); }

void Compile(const QStringList &files, const QString &outputName) {
  startOutcome();
  status(QStringLiteral("Working..."));

  // Refuse an output name that would overwrite one of the Product's own
  // documents, before anything is written.
  if (outputName.trimmed().isEmpty()) {
    fail(QStringLiteral("No output document is named, so the manual was not built. Choose an output document on "
                        "the Options tab."));
    return;
  }
  const QString target = normalised(outputName);
  for (const QString &doc : sourceDocuments(files)) {
    if (normalised(doc) == target) {
      fail(QStringLiteral("The output document %1 is one of the documents the manual is made from, so the manual "
                          "was not built. Choose another output document.")
               .arg(QDir::toNativeSeparators(outputName)));
      return;
    }
  }

  // The word processor: our own running office, else a new one.
  const auto startWordProcessor = [] {
    WordApp.reset();
    try {
      auto &factory = gFactoryHolder();
      WordApp = factory ? factory() : std::make_unique<OfficeDriver>();
      WordApp->attachOrStart();
      return true;
    } catch (const std::exception &e) {
      WordApp.reset();
      fail(QStringLiteral("The word processor could not be started, so the manual was not built: %1").arg(why(e)));
      return false;
    }
  };
  // The office that copies parts for the inserts is ended with the Build.
  struct EndConverter {
    ~EndConverter() { word::endPartConverter(); }
  } endConverter;
  gCostTheOffice.clear();
  gReplaceCostTheOffice.clear();
  word::takeCopyNotes(); // an earlier Build's
  if (!startWordProcessor())
    return;
  // A name another program holds is refused before the compile, not after
  // it (the save asks again).
  {
    QString held;
    try {
      held = WordApp->heldBy(outputName);
    } catch (const std::exception &) {
      // not told: the save finds it
    }
    if (!held.isEmpty()) {
      fail(QStringLiteral("The manual was not built, as it could not be saved as %1: %2.")
               .arg(QDir::toNativeSeparators(outputName), held));
      return;
    }
  }
  // A word processor that goes while a document goes in is started afresh
  // and the manual built again from the start. A crash may be the office's
  // own: such a document is tried once more, and left out when the office
  // crashes on it again. One that makes the office stop answering, or loses
  // the connection to it, is left out at once. A crash at any other step
  // starts it afresh once. An office closed, killed or stopped from outside
  // ends the compile with that cause: no document is blamed for it.
  QSet<QString> crashedOnce, replaceCrashedOnce;
  bool crashedElsewhere = false;
  const auto startAgain = [&] {
    startOutcome();
    status(QStringLiteral("Working..."));
    setBar(0);
    return startWordProcessor();
  };
  for (;;) {
    try {
      build(files, outputName);
      return;
    } catch (const WordProcessorGone &e) {
      const QString inserting = std::exchange(gGoneDuring, QString());
      if (e.stoppedFromOutside()) {
        // Said whole: the step it was found at is not to blame.
        fail(QStringLiteral("The word processor was stopped from outside while the manual was being built (by a "
                            "signal, a debugger or a frozen control group), so it was ended and the manual was not "
                            "built. Build again to start it afresh."));
        return;
      }
      const QString replacing = std::exchange(gGoneReplacing, QString());
      const word::OfficeGoneCost &price = word::goneCost(e.cause());
      const bool ownFault = price.blamesTheWork;
      // What the office went on (a topic going in, a SmartField being
      // replaced) costs it once when it crashed: the manual is built again.
      // Should the office go on it again, or stop answering or lose the
      // connection on it, the manual is built without it.
      const auto goneOn = [&](const QString &what, QHash<QString, QString> &cost, QSet<QString> &crashedOn,
                              const QString &doing) {
        if (what.isEmpty() || !ownFault || cost.contains(what))
          return false;
        if (price.triedAgain && !crashedOn.contains(what))
          crashedOn.insert(what);
        else
          cost.insert(what, QString::fromUtf8(price.whileOn).arg(doing));
        return true;
      };
      if (goneOn(replacing, gReplaceCostTheOffice, replaceCrashedOnce, QStringLiteral("replacing")) ||
          goneOn(inserting, gCostTheOffice, crashedOnce, QStringLiteral("inserting"))) {
        if (!startAgain())
          return;
        continue;
      }
      if (inserting.isEmpty() && e.crashed() && !crashedElsewhere) {
        crashedElsewhere = true;
        if (!startAgain())
          return;
        continue;
      }
      if (e.connectionLost()) {
        fail(QStringLiteral("The connection to the word processor was lost while the manual was being built, so "
                            "the word processor was ended and the manual was not built. Build again to start it "
                            "afresh. (%1)")
                 .arg(why(e)));
        return;
      }
      fail(e.stoppedAnswering()
               ? QStringLiteral("The word processor stopped answering, so it was ended and the manual was not built. "
                                "Build again to start it afresh. (%1)")
                     .arg(why(e))
           : crashedElsewhere && e.crashed()
               ? QStringLiteral("The word processor closed twice while the manual was being built, so the manual "
                                "was not built. (%1)")
                     .arg(why(e))
               : QStringLiteral("The word processor closed while the manual was being built, so the manual was not "
                                "built. Build again to start it afresh. (%1)")
                     .arg(why(e)));
      return;
    }
  }
}

namespace {

// The compile once the word processor is there.
void build(const QStringList &files, const QString &outputName) {
  MainWindow &w = mainWindow();
  const ProductOptions &o = RegistryModule::Options;
  attempt(QString(), [] { WordApp->setVisible(false); });
  try {
    WordApp->createFromTemplate(o.ProductTemplatePath);
  } catch (const WordProcessorGone &) {
    throw;
  } catch (const std::exception &e) {
    fail(QStringLiteral("The manual could not be created from the template %1: %2")
             .arg(QDir::toNativeSeparators(o.ProductTemplatePath), why(e)));
    return;
  }

  const int n = window().selectedCount;
  int step = n > 0 ? 80 / n : 0;
  status(QStringLiteral("Creating Product..."));

  if (w.CoverPage->isChecked()) {
    const int index = w.CoverPageList->currentIndex();
    if (index >= 0 && index < 3) {
      insertPart(o.CoverPaths[index], QStringLiteral("The cover page"), kOddPage);
    } else {
      LastOutcome.leftOut << QStringLiteral("The cover page was left out: no cover page is selected.");
      attempt(QString(), [] { WordApp->collapseToEnd(); });
      attempt(QString(), [] { WordApp->insertBreak(kOddPage); });
    }
  }
  InsertUserDefined(0);
  yield();
  if (w.CourseBrief->isChecked())
    insertPart(o.ProductContentSummaryPath, QStringLiteral("The content summary"), kOddPage);
  InsertUserDefined(1);
  yield();
  if (w.TOC->isChecked())
    insertPart(o.ProductTOCPath, QStringLiteral("The table of contents"), kOddPage);
  InsertUserDefined(2);
  yield();

  setBar(5);
  for (const QString &f : files) {
    fileLabel(f);
    insertPart(f, QStringLiteral("The topic"), kNextPage);
    advance(step);
    yield();
  }
  InsertUserDefined(3);

  step = floorDiv(80 - bar(), 3);
  if (w.Conclusion->isChecked()) {
    insertAndMoveBehind(o.ProductConclusionPath, QStringLiteral("The conclusion"));
  }
  InsertUserDefined(4);
  advance(step);
  yield();
  fileLabel(QString());

  if (w.CoverPage->isChecked()) {
    status(QStringLiteral("Building Cover Page..."));
    goToPlace(QStringLiteral("Cover1"));
    attempt(QString(), [] { WordApp->centreSectionVertically(); });
    const QString productName = w.ProductList->currentText();
    attempt(QString(), [&] { WordApp->insertAfter(productName); });
    goToPlace(QStringLiteral("Cover2"));
    const QString title = w.CourseNameTxt->text();
    attempt(QString(), [&] { WordApp->insertAfter(title); });
  }
  advance(step);
  yield();

  if (w.CourseBrief->isChecked()) {
    status(QStringLiteral("Building Content Summary"));
    goToPlace(QStringLiteral("Summary"));
    writeChosenTopics();
  }
  advance(step);
  yield();

  if (w.Conclusion->isChecked()) {
    status(QStringLiteral("Building Conclusion"));
    goToPlace(QStringLiteral("Conclusion"));
    writeChosenTopics();
  }
  yield();
  setBar(80);

  if (w.SmartFieldChk->isChecked()) {
    status(QStringLiteral("Generating SmartFields..."));
    attempt(QString(), [] { WordApp->collapseToEnd(); });
    // What the replace did not reach, in whatever story, is named. A field
    // whose own text holds its token is not looked for; one whose token a
    // later field's text brings in again is looked for as soon as its own
    // replace is through, before that one's.
    struct Replaced {
      SmartFieldModule::SmartField field;
      bool looked = false;
      std::vector<word::StoryType> kinds; // where it is still, when looked for
    };
    std::vector<Replaced> replaced;
    const QList<SmartFieldModule::SmartField> &fields = SmartFieldModule::Fields;
    const auto lookFor = [](Replaced &r) {
      r.looked = attempt(QString(), [&] { r.kinds = WordApp->storiesHolding(r.field.token); });
    };
    for (qsizetype i = 0; i < fields.size(); ++i) {
      const SmartFieldModule::SmartField &field = fields[i];
      if (replaceEverywhere(field.token, field.text)) {
        replaced.push_back({field});
        if (!field.text.contains(field.token) &&
            std::any_of(fields.begin() + i + 1, fields.end(),
                        [&](const SmartFieldModule::SmartField &later) { return later.text.contains(field.token); }))
          lookFor(replaced.back());
      }
      yield();
    }
    for (Replaced &r : replaced) {
      if (r.field.text.contains(r.field.token))
        continue;
      if (!r.looked)
        lookFor(r);
      if (r.looked && !r.kinds.empty())
        LastOutcome.leftOut << QStringLiteral("The SmartField %1 is still in %2 of the manual: it could not be "
                                              "replaced there.")
                                   .arg(r.field.token, storiesInWords(r.kinds));
    }
    attempt(QString(), [] { WordApp->collapseToEnd(); });
    yield();
  }
  setBar(90);

  if (w.TOC->isChecked()) {
    status(QStringLiteral("Adding Table of Contents..."));
    goToPlace(QStringLiteral("TOC"));
    attempt(QStringLiteral("The table of contents could not be updated"),
            [] { WordApp->updateFirstTableOfContents(); });
  }
  attempt(QString(), [] { WordApp->goToStart(); });
  attempt(QString(), [] { WordApp->collapseToEnd(); });
  yield();

  LastOutcome.leftOut << word::takeCopyNotes();
  setBar(95);
  status(QStringLiteral("Saving..."));
  attempt(QString(), [&] { WordApp->closeOtherDocumentsNamed(outputName); });
  try {
    WordApp->saveAs(outputName);
  } catch (const WordProcessorGone &) {
    throw;
  } catch (const std::exception &e) {
    const QString what = QStringLiteral("The manual could not be saved as %1").arg(QDir::toNativeSeparators(outputName));
    fail(QStringLiteral("%1: %2").arg(what, causeBeside(what, why(e))));
    return;
  }
  LastOutcome.saved = true;
  setBar(100);
  status(QStringLiteral("Completed"));
}

} // namespace
} // namespace DCEModule
