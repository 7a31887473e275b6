// The platform's real message box and file dialog, answered from a timer as a
// person would answer them: a click on a button by its caption, Escape,
// Return, the title bar's close, a typed name.
#include "platform/dialogs/PlatformDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace dialogs;

namespace {

// Runs `act` on the modal dialog once it shows. Should the dialog still be
// open a while after that, it is closed by force, so that no test blocks, and
// the test fails.
class Answerer {
public:
  explicit Answerer(std::function<void(QWidget *)> act) : act_(std::move(act)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }
  ~Answerer() { EXPECT_FALSE(forced_) << "the dialog did not close on its answer"; }
  // What the dialog looked like when it was answered.
  QWidget *seen() const { return seen_; }

private:
  void tick() {
    QWidget *modal = QApplication::activeModalWidget();
    if (!acted_) {
      if (!modal || !modal->isVisible())
        return;
      acted_ = true;
      seen_ = modal;
      act_(modal);
      return;
    }
    if (modal && ++waited_ > 300) {
      forced_ = true;
      if (auto *d = qobject_cast<QDialog *>(modal))
        d->done(QDialog::Rejected);
    }
    if (!modal)
      timer_.stop();
  }

  std::function<void(QWidget *)> act_;
  QTimer timer_;
  bool acted_ = false, forced_ = false;
  int waited_ = 0;
  QWidget *seen_ = nullptr;
};

QString caption(QAbstractButton *b) { return b->text().remove(QLatin1Char('&')); }

// The box's buttons by their captions, sorted.
QStringList captions(QWidget *box) {
  QStringList out;
  for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
    out << caption(b);
  out.sort();
  return out;
}

void clickCaption(QWidget *w, const QString &text) {
  for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
    if (b->isVisible() && caption(b) == text) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "no button " << text.toStdString();
}

} // namespace

TEST(RealDialogs, MessageBoxButtonsEscapeAndCloseGiveTheirAnswers) {
  enum Act { Click, Escape, Return, Close };
  const struct {
    Buttons buttons;
    Act act;
    const char *button;
    Answer expected;
  } cases[] = {
      {Buttons::Ok, Click, "OK", Answer::Ok},
      {Buttons::Ok, Escape, "", Answer::Ok},
      {Buttons::Ok, Close, "", Answer::Ok},
      {Buttons::OkCancel, Click, "OK", Answer::Ok},
      {Buttons::OkCancel, Click, "Cancel", Answer::Cancel},
      {Buttons::OkCancel, Escape, "", Answer::Cancel},
      {Buttons::OkCancel, Return, "", Answer::Ok},
      {Buttons::OkCancel, Close, "", Answer::Cancel},
      {Buttons::YesNo, Click, "Yes", Answer::Yes},
      {Buttons::YesNo, Click, "No", Answer::No},
      {Buttons::YesNo, Escape, "", Answer::No},
      {Buttons::YesNo, Return, "", Answer::Yes},
      {Buttons::YesNo, Close, "", Answer::No},
  };
  const QStringList offered[] = {{"OK"}, {"Cancel", "OK"}, {"No", "Yes"}};
  for (const auto &c : cases) {
    const std::string what = std::to_string(int(c.buttons)) + "/" + std::to_string(int(c.act)) + " " + c.button;
    QStringList buttonsSeen;
    QString titleSeen, textSeen;
    bool plain = false, noIcon = false;
    Answerer answerer([&](QWidget *w) {
      auto *box = qobject_cast<QDialog *>(w);
      ASSERT_NE(box, nullptr);
      buttonsSeen = captions(box);
      titleSeen = box->windowTitle();
      auto *shownText = box->findChild<QTextEdit *>(QStringLiteral("MessageText"));
      ASSERT_NE(shownText, nullptr);
      textSeen = shownText->toPlainText();
      plain = !shownText->acceptRichText();
      noIcon = box->findChildren<QLabel *>().isEmpty();
      switch (c.act) {
      case Click:
        clickCaption(box, QString::fromLatin1(c.button));
        break;
      case Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
      case Return:
        QTest::keyClick(box, Qt::Key_Return);
        break;
      case Close:
        box->close(); // as the title bar's close button does
        break;
      }
    });
    EXPECT_EQ(real::messageBox(QStringLiteral("Upgrade Settings"), QStringLiteral("<b>Old</b> settings"), c.buttons,
                               nullptr),
              c.expected)
        << what;
    EXPECT_EQ(buttonsSeen, offered[int(c.buttons)]) << what;
    EXPECT_EQ(titleSeen, QStringLiteral("Upgrade Settings")) << what;
    EXPECT_EQ(textSeen, QStringLiteral("<b>Old</b> settings")) << what;
    EXPECT_TRUE(plain && noIcon) << what;
  }
}

// A message of 200 lines (the notes of a long Build) fits the screen: its
// text scrolls and its OK button is on the screen, and answers.
TEST(RealDialogs, AVeryLongMessageFitsTheScreenAndScrolls) {
  QStringList lines;
  for (int k = 1; k <= 200; ++k)
    lines << QStringLiteral("The topic (/home/user/Documents/topics/topic-%1.doc) was left out: the file is damaged.")
                 .arg(k);
  QWidget owner; // as the compiling window stands
  owner.resize(400, 160);
  owner.show();
  QRect area, frame, ok;
  int scrollRange = -1;
  {
  Answerer answerer([&](QWidget *w) {
    area = w->screen()->availableGeometry();
    frame = w->frameGeometry();
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
      if (caption(b) == QStringLiteral("OK"))
        ok = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    if (auto *text = w->findChild<QTextEdit *>())
      scrollRange = text->verticalScrollBar()->maximum();
    clickCaption(w, QStringLiteral("OK"));
  });
  EXPECT_EQ(real::messageBox(QStringLiteral("Compiling Product"), lines.join(QStringLiteral("\r\n")), Buttons::Ok,
                             &owner),
            Answer::Ok);
  }
  ASSERT_FALSE(area.isEmpty());
  EXPECT_TRUE(area.contains(frame)) << "the box " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                    << frame.height() << " on " << area.width() << "x" << area.height();
  EXPECT_FALSE(ok.isEmpty());
  EXPECT_TRUE(area.contains(ok)) << "OK at " << ok.x() << "," << ok.y();
  EXPECT_GT(scrollRange, 0) << "the text scrolls";

  // A short message is not cut: nothing to scroll.
  scrollRange = -1;
  Answerer again([&](QWidget *w) {
    if (auto *text = w->findChild<QTextEdit *>())
      scrollRange = text->verticalScrollBar()->maximum();
    clickCaption(w, QStringLiteral("OK"));
  });
  real::messageBox(QStringLiteral("Compiling Product"), lines.first(), Buttons::Ok, &owner);
  EXPECT_EQ(scrollRange, 0);
}

// The Build's closing box over the small compiling window: its whole text
// shows, down to its last line, with nothing to scroll, and a long name that
// has no blank to break at wraps within the box rather than running out of
// it.
TEST(RealDialogs, TheBuildsClosingBoxShowsItsWholeText) {
  const QString longName = QStringLiteral("/home/user/Documents/Manuals/Brewmaster-3000/topics/") +
                           QString(90, QLatin1Char('x')) + QStringLiteral("-cleaning-the-kettle.docx");
  const QString text = QStringLiteral("The manual was saved, but not everything could be included:\r\n\r\n"
                                      "The topic (%1) was left out: the file does not exist\r\n"
                                      "The section \"Warranty\" was left out: the file does not exist")
                           .arg(longName);
  QWidget owner; // as the compiling window stands
  owner.resize(400, 160);
  owner.show();
  int scrollRange = -1;
  QSize shown;
  qreal textHeight = 0, widestLine = 0;
  QString textSeen;
  Answerer answerer([&](QWidget *w) {
    if (auto *shownText = w->findChild<QTextEdit *>()) {
      scrollRange = shownText->verticalScrollBar()->maximum();
      shown = shownText->viewport()->size();
      // The text laid out as the box shows it: its height, and its widest line.
      textHeight = shownText->document()->size().height();
      widestLine = shownText->document()->idealWidth();
      textSeen = shownText->toPlainText();
    }
    clickCaption(w, QStringLiteral("OK"));
  });
  real::messageBox(QStringLiteral("Compiling Product"), text, Buttons::Ok, &owner);
  EXPECT_EQ(scrollRange, 0) << "the text scrolls";
  EXPECT_LE(textHeight, shown.height()) << "the last line is cut off";
  EXPECT_LE(widestLine, shown.width()) << "a line runs out of the box";
  EXPECT_EQ(textSeen, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST(RealDialogs, FileDialogsProposeTheNameAndGiveTheChosenPathOrNothing) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  enum Act { Type, CancelButton, Escape };
  const struct {
    Mode mode;
    Act act;
    const char *typed;
    const char *expected; // below the folder; empty: no value
  } cases[] = {
      {Mode::Save, Type, "manual", "manual.doc"},  // the default extension added
      {Mode::Save, Type, "manual.txt", "manual.txt"},
      {Mode::Save, CancelButton, "", ""},
      {Mode::Save, Escape, "", ""},
      {Mode::Open, Type, "manual", "manual.doc"},
      {Mode::Open, CancelButton, "", ""},
  };
  for (const auto &c : cases) {
    const std::string what = std::to_string(int(c.mode)) + "/" + std::to_string(int(c.act)) + " " + c.typed;
    QString proposedSeen, folderSeen, titleSeen;
    Answerer answerer([&](QWidget *w) {
      auto *dlg = qobject_cast<QFileDialog *>(w);
      ASSERT_NE(dlg, nullptr);
      titleSeen = dlg->windowTitle();
      folderSeen = dlg->directory().absolutePath();
      auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      proposedSeen = edit->text();
      switch (c.act) {
      case Type:
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        break;
      case CancelButton:
        clickCaption(dlg, QStringLiteral("Cancel"));
        break;
      case Escape:
        QTest::keyClick(dlg, Qt::Key_Escape);
        break;
      }
    });
    const std::optional<QString> got =
        real::fileDialog(c.mode, QStringLiteral("Output Document"), QStringLiteral("Word Documents (*.doc)|*.doc"),
                         QStringLiteral(".doc"), folder + QStringLiteral("/output.doc"), QString(), false, nullptr);
    if (*c.expected)
      EXPECT_EQ(got, std::optional<QString>(folder + QLatin1Char('/') + QString::fromLatin1(c.expected))) << what;
    else
      EXPECT_EQ(got, std::nullopt) << what;
    EXPECT_EQ(titleSeen, QStringLiteral("Output Document")) << what;
    EXPECT_EQ(folderSeen, folder) << what;
    EXPECT_EQ(proposedSeen, QStringLiteral("output.doc")) << what;
  }
}
