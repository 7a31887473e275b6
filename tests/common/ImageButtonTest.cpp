/*
 * Sends simulated mouse events to image buttons and checks which pictures they show, how often
 * their action runs and whether the window's reset routine ran. Picture sets are written as
 * strings of digits: 0 is the normal look, 1 hover, 2 pressed and 3 disabled. The variant tests
 * are tables of rows that play() runs one by one, each in a new Host holding the window, the
 * button and the counters. The other tests cover what a single event cannot show, such as drags,
 * double clicks, clicks during an action, neighbouring buttons and resets from the window's
 * background.
 */
#include "common/ImageButton.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/Mouse.h"

namespace {

// A window with one button (and an option button for the option-bound one).
struct Host {
  // The lambdas below keep this, so a Host has to stay where it was built and must not be copied
  // or moved. The button is bound to the option for every variant, though the tables switch the
  // option off only for OptionBound.
  explicit Host(ImageButton::Variant variant) {
    window.resize(400, 200);
    option = new QRadioButton(QStringLiteral("Save As..."), &window);
    option->setGeometry(10, 150, 150, 20);
    button = new ImageButton(variant, QStringLiteral("Import"), &window);
    button->setTwipsGeometry(120, 360, 1725, 345);
    button->setCaption(QStringLiteral("Import Product"));
    // Plays the part of a window's own reset routine: it counts the call and puts the button back
    // to its normal look.
    button->setResetRoutine([this] {
      ++resets;
      button->reset();
    });
    button->bindToOption(option);
    // Notes the pictures while the action runs, so a test can tell whether they changed before the
    // signal or after it.
    QObject::connect(button, &ImageButton::activated, [this] {
      ++actions;
      seenAtAction = button->visiblePictures();
    });
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // A point on the pictures, clear of the caption label, and the label's middle.
  QPoint onPicture() const { return button->pictureRect().topLeft() + QPoint(4, 1); }
  QLabel *label() const { return button->captionLabel(); }
  QPoint onLabel() const { return label()->rect().center(); }
  // A point on the window's background, right of the option button, given in the button's
  // coordinates because the mouse events are sent to the button.
  QPoint farAway() const { return button->mapFrom(&window, QPoint(380, 180)); }

  // Sets every picture, so those not named are hidden: "02" on a four-picture button shows 0 and 2
  // and hides 1 and 3. One character per picture is enough for the three or four pictures a button
  // has here. A digit beyond the button's last picture has no effect.
  void setVisible(const QString &pictures) {
    for (int i = 0; i < button->pictureCount(); ++i)
      button->setPictureVisible(i, pictures.contains(QChar('0' + i)));
  }
  // The reverse of setVisible(). Digits come in the order visiblePictures() gives, and the tables
  // expect them ascending.
  QString visible() const {
    QString s;
    for (int i : button->visiblePictures())
      s += QChar('0' + i);
    return s;
  }

  QWidget window;
  // Both widgets are children of window, which deletes them.
  QRadioButton *option;
  ImageButton *button;
  int actions = 0;
  int resets = 0;
  // Holds the pictures of the latest action only, as each action overwrites it.
  QList<int> seenAtAction;
};

enum class Ev { PicPress, PicMove, PicRelease, LblPress, LblMove, LblRelease };

const char *name(Ev e) {
  // Indexed by the value of Ev, so the names must stay in the order of the enumerators.
  static const char *names[] = {"picture press", "picture move", "picture release",
                                "label press",   "label move",   "label release"};
  return names[int(e)];
}

// One event and its expected outcome. The option defaults to selected, so only rows that need it
// off give a sixth value.
struct Row {
  Ev event;
  const char *before; // visible pictures before the event
  const char *after;  // visible pictures after it
  bool acted;         // the action ran
  bool reset;         // the window's reset routine ran
  bool option = true; // the option button is selected
};

// Each row gets its own Host, so neither pictures nor counters nor a pressed button carry over
// from the row before.
void play(ImageButton::Variant variant, const std::vector<Row> &rows) {
  for (const Row &r : rows) {
    Host h(variant);
    // A new option button starts unselected, so rows that rely on a selected option need this
    // before any event is sent.
    h.option->setChecked(r.option);
    SCOPED_TRACE(testing::Message() << name(r.event) << " with " << r.before << (r.option ? "" : ", option off"));
    const bool onLabel = r.event == Ev::LblPress || r.event == Ev::LblMove || r.event == Ev::LblRelease;
    // The point has to be in the coordinates of the widget that receives the event, so target and
    // p are chosen together.
    QWidget *target = onLabel ? static_cast<QWidget *>(h.label()) : h.button;
    const QPoint p = onLabel ? h.onLabel() : h.onPicture();
    // The pointer comes from the window's background. A press or release
    // happens where the pointer already is (the window system moves it there
    // first), and a release ends a press on the same part; only then are the
    // pictures set to those the row starts from.
    Mouse::move(h.button, h.farAway());
    // For a move row the pointer stays on the background, which makes the tested move the one that
    // enters the button.
    if (r.event != Ev::PicMove && r.event != Ev::LblMove)
      Mouse::move(target, p);
    if (r.event == Ev::PicRelease || r.event == Ev::LblRelease)
      Mouse::press(target, p);
    h.setVisible(QString::fromLatin1(r.before));
    // The preparing moves can already have run the reset routine, as hovering over a guarded
    // button does. The actions need no such clearing, since nothing has been released yet.
    h.resets = 0;
    switch (r.event) {
    case Ev::PicPress:
    case Ev::LblPress:
      Mouse::press(target, p);
      break;
    case Ev::PicMove:
    case Ev::LblMove:
      Mouse::move(target, p);
      break;
    case Ev::PicRelease:
    case Ev::LblRelease:
      Mouse::release(target, p);
      break;
    }
    EXPECT_EQ(h.visible(), QString::fromLatin1(r.after));
    EXPECT_EQ(h.actions, r.acted ? 1 : 0);
    // Only whether a reset ran matters here, not how often, while the action above must run
    // exactly once.
    EXPECT_EQ(h.resets > 0, r.reset);
    // This release can run the action as well, so it has to come after the checks.
    if (r.event == Ev::PicPress || r.event == Ev::LblPress)
      Mouse::release(target, p); // leave no button held for the next row
  }
}

} // namespace

// A press shows 2 and hides 1 but leaves 0 alone, so "0" becomes "02" and "1" becomes "2". A
// release swaps 2 for 1 and acts. Picture and label differ on a move: over the pictures nothing
// changes once 1 or 2 is visible, while over the label 0 gives way to 1 even when 2 is showing, so
// "02" becomes "12".
TEST(ImageButton, PlainVariant) {
  play(ImageButton::Variant::Plain, {
                                        {Ev::PicPress, "0", "02", false, false},
                                        {Ev::PicPress, "1", "2", false, false},
                                        {Ev::PicMove, "0", "1", false, false},
                                        {Ev::PicMove, "1", "1", false, false},
                                        {Ev::PicMove, "02", "02", false, false},
                                        {Ev::PicMove, "01", "01", false, false},
                                        {Ev::PicRelease, "2", "1", true, false},
                                        {Ev::PicRelease, "02", "01", true, false},
                                        {Ev::LblPress, "1", "2", false, false},
                                        {Ev::LblPress, "0", "02", false, false},
                                        {Ev::LblMove, "0", "1", false, false},
                                        {Ev::LblMove, "02", "12", false, false},
                                        {Ev::LblMove, "1", "1", false, false},
                                        {Ev::LblRelease, "2", "1", true, false},
                                    });
}

// While 3 is visible, no event changes the pictures, acts or resets. A move that brings up the
// hover look runs the reset routine first: "02" is reset to "0" and then becomes "1". With 1
// already visible a move does not reset again.
TEST(ImageButton, GuardedVariant) {
  play(ImageButton::Variant::Guarded, {
                                          {Ev::PicPress, "1", "2", false, false},
                                          {Ev::PicPress, "3", "3", false, false},
                                          {Ev::PicMove, "0", "1", false, true},
                                          {Ev::PicMove, "1", "1", false, false},
                                          {Ev::PicMove, "3", "3", false, false},
                                          {Ev::PicRelease, "2", "1", true, false},
                                          {Ev::PicRelease, "3", "3", false, false},
                                          {Ev::LblPress, "1", "2", false, false},
                                          {Ev::LblPress, "3", "3", false, false},
                                          {Ev::LblMove, "0", "1", false, true},
                                          {Ev::LblMove, "02", "1", false, true}, // the reset hides 2
                                          {Ev::LblMove, "1", "1", false, false},
                                          {Ev::LblMove, "3", "3", false, false},
                                          {Ev::LblRelease, "2", "1", true, false},
                                          {Ev::LblRelease, "3", "3", false, false},
                                      });
}

// There are no label rows because this variant has no caption label. Picture 3 blocks events as on
// a guarded button, but a move to the hover look runs no reset.
TEST(ImageButton, PageArrowVariant) {
  play(ImageButton::Variant::PageArrow, {
                                            {Ev::PicPress, "0", "02", false, false},
                                            {Ev::PicPress, "3", "3", false, false},
                                            {Ev::PicMove, "0", "1", false, false},
                                            {Ev::PicMove, "2", "2", false, false},
                                            {Ev::PicMove, "3", "3", false, false},
                                            {Ev::PicRelease, "2", "1", true, false},
                                            {Ev::PicRelease, "3", "3", false, false},
                                        });
}

// The last six rows have the option off: the pictures stay as they were and a release does not
// act. With the option selected, the same six kinds of event change the pictures, and the releases
// act.
TEST(ImageButton, OptionBoundVariant) {
  play(ImageButton::Variant::OptionBound, {
                                              {Ev::PicPress, "0", "02", false, false},
                                              {Ev::PicMove, "0", "1", false, false},
                                              {Ev::PicRelease, "2", "1", true, false},
                                              {Ev::LblPress, "1", "2", false, false},
                                              {Ev::LblMove, "0", "1", false, false},
                                              {Ev::LblRelease, "2", "1", true, false},
                                              {Ev::PicPress, "0", "0", false, false, false},
                                              {Ev::PicMove, "0", "0", false, false, false},
                                              {Ev::PicRelease, "2", "2", false, false, false},
                                              {Ev::LblPress, "1", "1", false, false, false},
                                              {Ev::LblMove, "0", "0", false, false, false},
                                              {Ev::LblRelease, "2", "2", false, false, false},
                                          });
}

// Covers the calls a window makes itself, without the mouse. They set the pictures from whatever
// mix was visible before, which is why the starting sets are combinations the mouse may not
// produce.
TEST(ImageButton, ResetDisableAndEnable) {
  Host plain(ImageButton::Variant::Plain);
  plain.setVisible("12");
  plain.button->reset();
  EXPECT_EQ(plain.visible(), "0");
  plain.button->disable(); // three pictures: no disabled look
  EXPECT_EQ(plain.visible(), "0");

  Host arrow(ImageButton::Variant::PageArrow);
  arrow.setVisible("1");
  arrow.button->disable();
  EXPECT_EQ(arrow.visible(), "3");
  EXPECT_TRUE(arrow.button->isDisabled());
  arrow.button->reset(); // a disabled button stays disabled
  EXPECT_EQ(arrow.visible(), "3");
  arrow.setVisible("123");
  // By default enable() only swaps 3 for 0, so "123" becomes "012". The form used further down
  // also clears 1 and 2 and leaves just "0".
  arrow.button->enable(); // hover and pressed are left as they are
  EXPECT_EQ(arrow.visible(), "012");
  arrow.button->disable();
  arrow.setVisible("123");
  arrow.button->enable(ImageButton::EnableForm::HideHoverAndPressed);
  EXPECT_EQ(arrow.visible(), "0");

  // The option-bound button is reset whether or not its option is selected.
  Host bound(ImageButton::Variant::OptionBound);
  bound.option->setChecked(false);
  bound.setVisible("1");
  bound.button->reset();
  EXPECT_EQ(bound.visible(), "0");
}

// Qt keeps sending mouse events to the widget that was pressed until the release, so the release
// reaches the label or button although the pointer is over the background. It counts as a click
// all the same. The target points are mapped from the window into the receiving widget.
TEST(ImageButton, PressOnCaptionDragAwayAndReleaseElsewhereActs) {
  Host h(ImageButton::Variant::Plain);
  Mouse::press(h.label(), h.onLabel());
  Mouse::move(h.label(), h.label()->mapFrom(&h.window, QPoint(380, 180)));
  Mouse::release(h.label(), h.label()->mapFrom(&h.window, QPoint(380, 180)));
  EXPECT_EQ(h.actions, 1);

  Mouse::press(h.button, h.onPicture());
  Mouse::move(h.button, h.farAway());
  Mouse::release(h.button, h.farAway());
  EXPECT_EQ(h.actions, 2);
}

// Each mouse button clicks once on the pictures and once on the label, hence two actions per Host.
TEST(ImageButton, EveryMouseButtonActs) {
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    Host h(ImageButton::Variant::Guarded);
    Mouse::press(h.button, h.onPicture(), b);
    Mouse::release(h.button, h.onPicture(), b);
    Mouse::press(h.label(), h.onLabel(), b);
    Mouse::release(h.label(), h.onLabel(), b);
    EXPECT_EQ(h.actions, 2) << b;
  }
}

TEST(ImageButton, TheActionRunsOnceAfterThePicturesChanged) {
  Host h(ImageButton::Variant::Plain);
  Mouse::move(h.button, h.onPicture());
  Mouse::press(h.button, h.onPicture());
  Mouse::release(h.button, h.onPicture());
  // Picture 1 alone means the pressed look had already gone back to hover when the signal was
  // sent.
  EXPECT_EQ(h.seenAtAction, QList<int>({1}));

  // A double click is one action, on the pictures and on the label alike.
  h.actions = 0;
  // Qt reports a double click as press, release, double-click and release. Two releases must still
  // give one action.
  Mouse::doubleClick(h.button, h.onPicture());
  EXPECT_EQ(h.actions, 1);
  h.actions = 0;
  Mouse::doubleClick(h.label(), h.onLabel());
  EXPECT_EQ(h.actions, 1);
  EXPECT_EQ(h.visible(), "1");
}

TEST(ImageButton, AReleaseWhileTheActionRunsDoesNotRunItAgain) {
  Host h(ImageButton::Variant::Plain);
  int runs = 0;
  QObject::connect(h.button, &ImageButton::activated, [&] {
    // This handler clicks the button from inside its own signal. If the inner release acted too,
    // the handler would call itself again and again, so runs must stay at 1.
    ++runs;
    // The action gives way to the event loop, and the person clicks again.
    Mouse::press(h.button, h.onPicture());
    Mouse::release(h.button, h.onPicture());
  });
  Mouse::press(h.button, h.onPicture());
  Mouse::release(h.button, h.onPicture());
  EXPECT_EQ(runs, 1);
}

// Moves the pointer straight from one button to its neighbour. No reset routine is set here, yet
// the guarded button still puts the first one back to normal.
TEST(ImageButton, HoverStaysOnPlainButtonsButAGuardedButtonResetsItsWindow) {
  for (auto variant : {ImageButton::Variant::Plain, ImageButton::Variant::Guarded}) {
    QWidget window;
    window.resize(400, 200);
    auto *first = new ImageButton(variant, QStringLiteral("Back"), &window);
    auto *second = new ImageButton(variant, QStringLiteral("Next"), &window);
    first->setTwipsGeometry(120, 360, 1200, 345);
    // The first button ends at 120 + 1200 = 1320, exactly where this one starts.
    second->setTwipsGeometry(1320, 360, 1200, 345); // touching: no background between
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Mouse::move(first, QPoint(3, 1));
    EXPECT_EQ(first->visiblePictures(), QList<int>({1}));
    Mouse::move(second, QPoint(3, 1));
    EXPECT_EQ(second->visiblePictures(), QList<int>({1}));
    if (variant == ImageButton::Variant::Plain)
      EXPECT_EQ(first->visiblePictures(), QList<int>({1})); // until the window resets it
    else
      EXPECT_EQ(first->visiblePictures(), QList<int>({0}));
  }
}

// A mouse move goes to the widget under the pointer, so the window, a frame in it and a label in
// that frame each have to be hooked up. Whichever one gets the move, the buttons in both the
// window and the frame are reset.
TEST(ImageButton, MovesOverTheWindowsBackgroundAndFramesRunItsReset) {
  QWidget window;
  window.resize(400, 200);
  auto *frame = new QWidget(&window);
  frame->setGeometry(0, 100, 400, 100);
  auto *caption = new QLabel(QStringLiteral("Choose the output document"), frame);
  caption->setGeometry(10, 10, 200, 20);
  auto *a = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Import"), &window);
  auto *b = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Backup"), frame);
  a->setTwipsGeometry(120, 120, 1725, 345);
  b->setTwipsGeometry(120, 900, 1725, 345);
  int resets = 0;
  const auto reset = [&] {
    ++resets;
    resetButtons({a, b});
  };
  for (QWidget *area : {&window, frame, static_cast<QWidget *>(caption)})
    resetOnMouseMove(area, reset);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Each point is in the coordinates of its own widget and avoids the children: (300, 20) lies
  // above the frame, which starts at y 100, and (300, 80) lies right of the caption.
  const struct {
    QWidget *over;
    QPoint at;
  } moves[] = {{&window, QPoint(300, 20)}, {frame, QPoint(300, 80)}, {caption, QPoint(5, 5)}};
  for (const auto &m : moves) {
    // Plain buttons do not reset each other, so both show hover before the pointer moves on to the
    // area under test.
    Mouse::move(a, QPoint(3, 1));
    Mouse::move(b, QPoint(3, 1));
    ASSERT_EQ(a->visiblePictures(), QList<int>({1}));
    ASSERT_EQ(b->visiblePictures(), QList<int>({1}));
    resets = 0;
    Mouse::move(m.over, m.at);
    EXPECT_GT(resets, 0) << m.over->metaObject()->className();
    EXPECT_EQ(a->visiblePictures(), QList<int>({0}));
    EXPECT_EQ(b->visiblePictures(), QList<int>({0}));
  }
}

TEST(ImageButton, NamesAndNoKeyboardFocus) {
  QWidget window;
  // The buttons are children of the window but live on the stack. Declared after it, they are
  // destroyed first and leave the window's list of children, so it does not delete them again.
  ImageButton next(ImageButton::Variant::Guarded, QStringLiteral("Next"), &window);
  ImageButton arrow(ImageButton::Variant::PageArrow, QStringLiteral("PageUp"), &window);
  ImageButton build(ImageButton::Variant::Plain, QStringLiteral("Build"), &window, ImageButton::Caption::None);
  EXPECT_EQ(window.findChild<ImageButton *>(QStringLiteral("NextBtn")), &next);
  EXPECT_NE(window.findChild<QLabel *>(QStringLiteral("NextBtnLbl")), nullptr);
  // A page arrow has no label even when no caption mode is given, whereas the plain button lacks
  // one because it was asked for without.
  EXPECT_EQ(arrow.captionLabel(), nullptr);
  EXPECT_EQ(build.captionLabel(), nullptr);
  EXPECT_EQ(next.pictureCount(), 4);
  EXPECT_EQ(build.pictureCount(), 3);
  EXPECT_EQ(next.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(next.captionLabel()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(next.visiblePictures(), QList<int>({0}));

  // Captions are plain text.
  next.setCaption(QStringLiteral("<b>Next &gt;</b>"));
  EXPECT_EQ(next.captionLabel()->textFormat(), Qt::PlainText);
}
