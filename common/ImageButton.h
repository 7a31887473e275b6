#pragma once
// The push button of every window of the three programs: a stack of pictures
// (0 normal, 1 hover, 2 pressed and, on four-picture buttons, 3 disabled) with
// a caption label laid over their middle band. Which pictures are visible is
// the button's whole state; presses, moves and releases on the pictures and
// on the label change it as the button's variant says, and a release runs
// the button's action (the signal activated()).
//
//   variant      pictures  caption  mouse handling
//   Plain        3         yes      hover on a move over picture 0 (or the
//                                   label while 0 shows); press: 2 over the
//                                   rest; release: back to hover, then act
//   Guarded      4         yes      as Plain, but nothing while disabled
//                                   (picture 3 shows), and the window's reset
//                                   routine runs before the hover look
//   PageArrow    4         no       as Guarded on the pictures, without the
//                                   reset routine
//   OptionBound  3         yes      as Plain, but only while its enabling
//                                   condition holds (an option button of the
//                                   window is selected)
//
// Every mouse button acts alike. The release is delivered to the part that
// took the press, so a press on the button, a drag away and a release
// elsewhere runs the action. The second click of a double click does not run
// the action again, and neither does a release that arrives while the action
// is still running. A button leaves its hover look only through reset(),
// which the window calls from its own reset routine. The button takes no
// keyboard focus.
//
// Objects are named for the window's code and for tests: a button called
// "Next" is the widget "NextBtn" with the caption label "NextBtnLbl".

#include <QList>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "common/Pictures.h"

class QAbstractButton;
class QLabel;

class ImageButton : public QWidget {
  Q_OBJECT

public:
  enum class Variant { Plain, Guarded, PageArrow, OptionBound };
  enum class Caption { Label, None };
  // How enable() leaves the hover and pressed pictures.
  enum class EnableForm { KeepHoverAndPressed, HideHoverAndPressed };

  // `name` without its suffix: "Import" gives "ImportBtn" and "ImportBtnLbl".
  // Page arrows never have a caption label.
  ImageButton(Variant variant, const QString &name, QWidget *parent = nullptr, Caption caption = Caption::Label);

  Variant variant() const { return variant_; }
  int pictureCount() const { return variant_ == Variant::Guarded || variant_ == Variant::PageArrow ? 4 : 3; }

  // The pictures' visibility (the button's state).
  bool isPictureVisible(int index) const;
  void setPictureVisible(int index, bool visible);
  QList<int> visiblePictures() const;
  // The visible picture on top (the highest index shown), or -1.
  int topPicture() const;

  // Operations of the window's code. reset(): normal look (0 shown, 1 and 2
  // hidden), except on a disabled four-picture button. disable(): 3 alone
  // shown. enable(): 3 hidden and 0 shown; 1 and 2 as `form` says. On
  // three-picture buttons disable() and enable() do nothing.
  void reset();
  void disable();
  void enable(EnableForm form = EnableForm::KeepHoverAndPressed);
  // True while picture 3 shows.
  bool isDisabled() const;

  // Places the pictures, in twips of the parent; the caption label lies over
  // their middle band, one text line high, unless placed itself.
  void setTwipsGeometry(int left, int top, int width, int height);
  void setCaptionTwipsGeometry(int left, int top, int width, int height);
  // The pictures' rectangle in the button's own coordinates.
  QRect pictureRect() const { return pictureLocal_; }

  QLabel *captionLabel() const { return label_; }
  void setCaption(const QString &text); // shown as plain text
  QString caption() const;
  void setCaptionColor(const QColor &color);

  // Pictures of our own; without them the faces are drawn at the button's size.
  void setPictures(const QList<QPixmap> &pictures);
  // The arrow drawn on a page arrow's faces.
  void setArrow(pictures::Arrow arrow);
  // A text drawn on the faces themselves, for a button without caption label.
  void setFaceText(const QString &text);

  // The guarded variant's reset routine. Without one, a guarded button resets
  // every image button of its window before it shows its hover look.
  void setResetRoutine(std::function<void()> routine) { resetRoutine_ = std::move(routine); }
  // The option-bound variant's enabling condition.
  void setEnablingCondition(std::function<bool()> condition) { condition_ = std::move(condition); }
  // Shorthand: enabled while `option` is checked.
  void bindToOption(QAbstractButton *option);

  QSize sizeHint() const override;

signals:
  // The button's action, run inside the release handler after the pictures
  // have changed.
  void activated();

protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseMoveEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void mouseDoubleClickEvent(QMouseEvent *) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  enum class Part { None, Pictures, Label };

  bool conditionHolds() const;
  bool pressAllowed() const;
  void press();
  void pictureMove(int pictureUnderPointer);
  void labelMove();
  void release(Part part);
  void showHover();
  void runWindowReset();
  void relayout();
  void placeLabelInBand();
  const QList<QPixmap> &faces();

  Variant variant_;
  bool visible_[4] = {true, false, false, false};
  QLabel *label_ = nullptr;

  QRect pictureArea_;  // pictures in parent coordinates, when placed in twips
  QRect captionArea_;  // caption label in parent coordinates, when placed in twips
  QRect pictureLocal_; // pictures in own coordinates
  bool placed_ = false;

  QList<QPixmap> ownPictures_;
  QList<QPixmap> drawnFaces_;
  QSize drawnSize_;
  qreal drawnDpr_ = 0;
  pictures::Arrow arrow_ = pictures::Arrow::Right;
  QString faceText_;

  std::function<void()> resetRoutine_;
  std::function<bool()> condition_;

  Part pressedOn_ = Part::None;
  bool swallowRelease_ = false; // the release that ends a double click
  bool running_ = false;        // the action is running
};

// Applies reset() to each button; the body of a window's reset routine.
void resetButtons(std::initializer_list<ImageButton *> buttons);
void resetButtons(const QList<ImageButton *> &buttons);

// Runs `routine` (the window's reset routine) on every mouse move over
// `area`: a window's background, a frame or a descriptive label. Moves that
// a child passes on (a button's edge beyond its pictures) count as well.
void resetOnMouseMove(QWidget *area, std::function<void()> routine);
