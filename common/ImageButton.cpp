/*
 * Draws a button as a stack of pictures, each shown or hidden by a flag, and emits activated() on
 * release. Mouse events reach the widget itself or, through an event filter, its caption label.
 * Both routes lead to press, a move handler and release, which change the flags through
 * setPictureVisible so that a change repaints. pressedOn_ records which of the two took the press,
 * and only a release on the same one counts. reset brings back the normal picture, for one button
 * or for a whole window.
 */
#include "common/ImageButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "common/Twips.h"

namespace {
// Indexes into visible_ and the faces, and also the stacking order. The disabled picture belongs
// to buttons with four pictures.
constexpr int kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3;
}

ImageButton::ImageButton(Variant variant, const QString &name, QWidget *parent, Caption caption)
    : QWidget(parent), variant_(variant) {
  setObjectName(name + QStringLiteral("Btn"));
  setFocusPolicy(Qt::NoFocus);
  // Without tracking, moves would arrive only while a button is held, and hovering would show
  // nothing. The label is a widget of its own and needs the same setting.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  if (variant_ != Variant::PageArrow && caption == Caption::Label) {
    label_ = new QLabel(this);
    label_->setObjectName(name + QStringLiteral("BtnLbl"));
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setFocusPolicy(Qt::NoFocus);
    label_->setMouseTracking(true);
    label_->setAutoFillBackground(false);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    label_->setFont(f);
    // The label receives the mouse events over its area, so the filter has to turn them into
    // button actions.
    label_->installEventFilter(this);
  }
}

// --- state ---------------------------------------------------------------

bool ImageButton::isPictureVisible(int index) const {
  return index >= 0 && index < pictureCount() && visible_[index];
}

void ImageButton::setPictureVisible(int index, bool visible) {
  // An index beyond the button's pictures is ignored, and an unchanged flag causes no repaint.
  if (index < 0 || index >= pictureCount() || visible_[index] == visible)
    return;
  visible_[index] = visible;
  update();
}

QList<int> ImageButton::visiblePictures() const {
  QList<int> shown;
  for (int i = 0; i < pictureCount(); ++i)
    if (visible_[i])
      shown << i;
  return shown;
}

// Searches from the top of the stack: with normal and hover both visible the result is 1. Returns
// -1 when nothing is visible.
int ImageButton::topPicture() const {
  for (int i = pictureCount() - 1; i >= 0; --i)
    if (visible_[i])
      return i;
  return -1;
}

void ImageButton::reset() {
  // A disabled button stays as it is, so resetting a whole window does not enable it.
  if (pictureCount() == 4 && visible_[kDisabled])
    return;
  setPictureVisible(kNormal, true);
  setPictureVisible(kHover, false);
  setPictureVisible(kPressed, false);
}

void ImageButton::disable() {
  if (pictureCount() != 4)
    return;
  setPictureVisible(kNormal, false);
  setPictureVisible(kHover, false);
  setPictureVisible(kPressed, false);
  setPictureVisible(kDisabled, true);
}

void ImageButton::enable(EnableForm form) {
  if (pictureCount() != 4)
    return;
  setPictureVisible(kDisabled, false);
  setPictureVisible(kNormal, true);
  // With any other form the hover and pressed flags stay as they are.
  if (form == EnableForm::HideHoverAndPressed) {
    setPictureVisible(kHover, false);
    setPictureVisible(kPressed, false);
  }
}

bool ImageButton::isDisabled() const { return pictureCount() == 4 && visible_[kDisabled]; }

// --- the variants' rules -------------------------------------------------

bool ImageButton::conditionHolds() const {
  switch (variant_) {
  case Variant::Plain:
    return true;
  case Variant::Guarded:
  case Variant::PageArrow:
    return !visible_[kDisabled];
  case Variant::OptionBound:
    // An option-bound button without a condition refuses.
    return condition_ ? condition_() : false;
  }
  return false;
}

bool ImageButton::pressAllowed() const { return conditionHolds(); }

void ImageButton::press() {
  if (!pressAllowed())
    return;
  setPictureVisible(kHover, false);
  setPictureVisible(kPressed, true);
}

// The window reset has to come first: it also resets this button, and run later it would take the
// hover picture away again.
void ImageButton::showHover() {
  if (variant_ == Variant::Guarded)
    runWindowReset();
  setPictureVisible(kNormal, false);
  setPictureVisible(kHover, true);
}

void ImageButton::pictureMove(int pictureUnderPointer) {
  // Moves over the hover, pressed or disabled picture change nothing.
  if (pictureUnderPointer != kNormal || !conditionHolds())
    return;
  showHover();
}

// Looks at the normal picture's flag, not at the topmost picture as pictureMove does. disable()
// hides the normal picture, so a disabled button does not react here.
void ImageButton::labelMove() {
  if (!visible_[kNormal])
    return;
  if (variant_ == Variant::OptionBound && !conditionHolds())
    return;
  showHover();
}

void ImageButton::release(Part part) {
  if (pressedOn_ != part)
    return;
  pressedOn_ = Part::None;
  // Asked again because the condition may have changed since the press. In that case the pictures
  // stay as they are and nothing is activated.
  if (!conditionHolds()) {
    swallowRelease_ = false;
    return;
  }
  setPictureVisible(kHover, true);
  setPictureVisible(kPressed, false);
  const bool swallow = swallowRelease_;
  swallowRelease_ = false;
  // running_ stops a second activation while a handler is still at work, for instance inside a
  // dialog's event loop.
  if (swallow || running_)
    return;
  // A handler may delete this button, so running_ is cleared only if it still exists.
  QPointer<ImageButton> self(this);
  running_ = true;
  emit activated();
  if (self)
    running_ = false;
}

// A routine that was set replaces the default, which resets the image buttons of the window.
// findChildren leaves out the window itself, hence the extra check for a button that is its own
// window.
void ImageButton::runWindowReset() {
  if (resetRoutine_) {
    resetRoutine_();
    return;
  }
  QWidget *top = window();
  const auto buttons = top->findChildren<ImageButton *>();
  for (ImageButton *b : buttons)
    b->reset();
  if (auto *self = qobject_cast<ImageButton *>(top))
    self->reset();
}

void ImageButton::bindToOption(QAbstractButton *option) {
  // The guarded pointer makes the condition false once the option is deleted.
  QPointer<QAbstractButton> guard(option);
  condition_ = [guard] { return guard && guard->isChecked(); };
}

// --- mouse ---------------------------------------------------------------

void ImageButton::mousePressEvent(QMouseEvent *e) {
  // The widget can be larger than its pictures when the caption lies outside them. A press there,
  // or with no picture visible, passes to the parent.
  if (!pictureLocal_.contains(e->position().toPoint()) || topPicture() < 0) {
    e->ignore();
    return;
  }
  swallowRelease_ = false;
  pressedOn_ = Part::Pictures;
  press();
  e->accept();
}

void ImageButton::mouseDoubleClickEvent(QMouseEvent *e) {
  // The second press of a double click has already been handled as a press;
  // its release must not run the action a second time.
  if (pressedOn_ == Part::Pictures)
    swallowRelease_ = true;
  e->accept();
}

void ImageButton::mouseMoveEvent(QMouseEvent *e) {
  if (pictureLocal_.contains(e->position().toPoint()) && topPicture() >= 0) {
    pictureMove(topPicture());
    e->accept();
  } else if (pressedOn_ != Part::None) {
    e->accept(); // a drag that started here stays here
  } else {
    e->ignore(); // the window's background below sees it
  }
}

void ImageButton::mouseReleaseEvent(QMouseEvent *e) {
  if (pressedOn_ != Part::Pictures) {
    e->ignore();
    return;
  }
  e->accept();
  // Kept last because the handler may have deleted the button by the time this returns.
  release(Part::Pictures);
}

bool ImageButton::eventFilter(QObject *watched, QEvent *event) {
  if (watched != label_)
    return QWidget::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::MouseButtonPress:
    swallowRelease_ = false;
    pressedOn_ = Part::Label;
    press();
    event->accept();
    return true;
  case QEvent::MouseButtonDblClick:
    if (pressedOn_ == Part::Label)
      swallowRelease_ = true;
    event->accept();
    return true;
  case QEvent::MouseMove: {
    auto *me = static_cast<QMouseEvent *>(event);
    // While a button is held, the label also gets moves from outside its own area.
    if (label_->rect().contains(me->position().toPoint()))
      labelMove();
    event->accept();
    return true;
  }
  case QEvent::MouseButtonRelease:
    event->accept();
    release(Part::Label);
    return true;
  default:
    return QWidget::eventFilter(watched, event);
  }
}

// --- looks and layout ----------------------------------------------------

void ImageButton::setCaption(const QString &text) {
  if (label_)
    label_->setText(text);
}

QString ImageButton::caption() const { return label_ ? label_->text() : QString(); }

void ImageButton::setCaptionColor(const QColor &color) {
  if (!label_)
    return;
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, color);
  label_->setPalette(pal);
}

void ImageButton::setPictures(const QList<QPixmap> &pictures) {
  // A list that is not empty takes the place of the drawn faces, and an empty one brings them
  // back.
  ownPictures_ = pictures;
  update();
}

void ImageButton::setArrow(pictures::Arrow arrow) {
  arrow_ = arrow;
  // faces() compares only size and pixel ratio, so a new arrow or text has to empty the cache
  // itself.
  drawnFaces_.clear();
  update();
}

void ImageButton::setFaceText(const QString &text) {
  faceText_ = text;
  drawnFaces_.clear();
  update();
}

const QList<QPixmap> &ImageButton::faces() {
  if (!ownPictures_.isEmpty())
    return ownPictures_;
  const QSize size = pictureLocal_.size();
  const qreal dpr = devicePixelRatioF();
  if (drawnFaces_.isEmpty() || drawnSize_ != size || drawnDpr_ != dpr) {
    drawnFaces_ = variant_ == Variant::PageArrow ? pictures::arrowFaces(size, arrow_, dpr)
                                                 : pictures::buttonFaces(size, pictureCount(), faceText_, dpr);
    drawnSize_ = size;
    drawnDpr_ = dpr;
  }
  return drawnFaces_;
}

void ImageButton::paintEvent(QPaintEvent *) {
  if (pictureLocal_.isEmpty())
    return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QList<QPixmap> &pics = faces();
  // Picture 0 lies beneath the others, and each higher index above the lower.
  for (int i = 0; i < pictureCount(); ++i)
    if (visible_[i] && i < pics.size())
      p.drawPixmap(pictureLocal_, pics[i]);
}

void ImageButton::setTwipsGeometry(int left, int top, int width, int height) {
  pictureArea_ = twipsRect(left, top, width, height);
  // Set before relayout, since resizeEvent would otherwise replace the picture area with the whole
  // widget.
  placed_ = true;
  relayout();
}

void ImageButton::setCaptionTwipsGeometry(int left, int top, int width, int height) {
  captionArea_ = twipsRect(left, top, width, height);
  if (placed_)
    relayout();
}

void ImageButton::placeLabelInBand() {
  if (!label_)
    return;
  // Centres a band one text line high: in a picture 23 pixels high, a 14 pixel font gives a height
  // of 16 and an offset of 3.
  const int h = std::min(pictureLocal_.height(), label_->fontMetrics().height() + 2);
  label_->setGeometry(pictureLocal_.left(), pictureLocal_.top() + (pictureLocal_.height() - h) / 2,
                      pictureLocal_.width(), h);
}

// Both areas are in the parent's coordinates. A picture at (100,50) sized 80x20 and a caption at
// (90,75) sized 100x15 give a widget at (90,50) sized 100x40, with the picture at (10,0) and the
// caption at (0,25) inside it.
void ImageButton::relayout() {
  QRect all = pictureArea_;
  const bool ownCaption = label_ && !captionArea_.isNull();
  if (ownCaption)
    all = all.united(captionArea_);
  pictureLocal_ = pictureArea_.translated(-all.topLeft());
  setGeometry(all); // may call resizeEvent, which keeps pictureLocal_ when placed
  if (ownCaption)
    label_->setGeometry(captionArea_.translated(-all.topLeft()));
  else
    placeLabelInBand();
  update();
}

void ImageButton::resizeEvent(QResizeEvent *) {
  if (!placed_) {
    pictureLocal_ = rect();
    placeLabelInBand();
  }
}

QSize ImageButton::sizeHint() const {
  if (placed_)
    return size();
  return twipsToPixels(QSize(1725, 345));
}

// Null entries are skipped, so a caller can list buttons that may not exist.
void resetButtons(std::initializer_list<ImageButton *> buttons) {
  for (ImageButton *b : buttons)
    if (b)
      b->reset();
}

void resetButtons(const QList<ImageButton *> &buttons) {
  for (ImageButton *b : buttons)
    if (b)
      b->reset();
}

namespace {

class MoveReset : public QObject {
public:
  MoveReset(QWidget *area, std::function<void()> routine) : QObject(area), routine_(std::move(routine)) {}

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::MouseMove && routine_)
      routine_();
    // Returning false lets the area still handle the move itself.
    return false;
  }

private:
  std::function<void()> routine_;
};

} // namespace

void resetOnMouseMove(QWidget *area, std::function<void()> routine) {
  if (!area)
    return;
  area->setMouseTracking(true);
  // The area owns the filter and deletes it with itself. Each call adds another filter, so a
  // second routine runs as well as the first.
  area->installEventFilter(new MoveReset(area, std::move(routine)));
}
