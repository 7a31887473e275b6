/*
 * Builds the main menu and runs its three tasks. A release inside a task's picture emits
 * activated(), which the constructor connects to the task's method. Each task first asks
 * storeUsable(), then hides the menu and enters a wizard page; Edit and Delete share choose(),
 * which brings the menu back when the page's init() leaves the product count in toolkit::state()
 * at zero. Exit and the title bar's close meet in ExitToolkit(), which ends the event loop.
 */
#include "toolkit/shell/ToolkitMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "common/CentreOnScreen.h"
#include "common/ImageButton.h"
#include "common/Pictures.h"
#include "common/SingleWindow.h"
#include "common/Twips.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "toolkit/shell/Create1.h"
#include "toolkit/shell/Delete1.h"
#include "toolkit/shell/Edit1.h"
#include "toolkit/shell/ToolkitState.h"
#include "toolkit/shell/WizardPage.h"

// --- PictureButton ---------------------------------------------------------

namespace {

// Draws one fixed face over its whole area, so the button changes its look by showing or hiding
// this child and keeps no pressed flag of its own.
class Picture : public QWidget {
public:
  Picture(pictures::Face face, QWidget *parent) : QWidget(parent), face_(face) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.drawPixmap(rect(), pictures::arrowFace(size(), pictures::Arrow::Right, face_, devicePixelRatioF()));
  }

private:
  pictures::Face face_;
};

} // namespace

PictureButton::PictureButton(const QString &task, QWidget *parent) : QWidget(parent) {
  setObjectName(task + QStringLiteral("Img"));
  // The pressed picture lies over the normal one and lets the mouse through,
  // so press and release both reach the pair.
  down_ = new Picture(pictures::Face::Pressed, this);
  down_->setObjectName(task + QStringLiteral("Down"));
  down_->setAttribute(Qt::WA_TransparentForMouseEvents);
  down_->hide();
}

// isVisibleTo() disregards whether the button's own window is shown, so the answer stays right
// while a running task has the menu hidden.
bool PictureButton::isPressed() const { return down_->isVisibleTo(this); }

// The edges themselves count as outside. For a task picture of 465 x 555 twips, (1, 554) is
// inside, while x = 0 or x = 465 is not.
bool PictureButton::releaseInside(double x, double y, double width, double height) {
  return 0 < x && x < width && 0 < y && y < height;
}

void PictureButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.drawPixmap(rect(), pictures::arrowFace(size(), pictures::Arrow::Right, pictures::Face::Normal, devicePixelRatioF()));
}

void PictureButton::mousePressEvent(QMouseEvent *e) {
  // No layout manages the pressed picture, so it takes the button's present size at each press.
  down_->setGeometry(rect());
  down_->show();
  e->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *e) {
  e->accept();
  // Position and size are scaled alike because releaseInside() measures in twips. Qt sends the
  // release to the widget that took the press, even when the pointer has left it, hence the test.
  const QPointF at = e->position() * kTwipsPerPixel;
  const QSizeF size = QSizeF(this->size()) * kTwipsPerPixel;
  if (releaseInside(at.x(), at.y(), size.width(), size.height()))
    emit activated();
  // The connected task runs inside the emit, so the pressed picture stays until the task returns,
  // and a release outside comes here directly.
  down_->hide();
}

// --- ToolkitMain -------------------------------------------------------------

ToolkitMain &ToolkitMain::instance() { return singleWindow<ToolkitMain>(); }

namespace {

QLabel *menuLabel(QWidget *parent, const char *name, const QString &text, int left, int top) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->move(twipsToPixels(QPoint(left, top)));
  label->adjustSize();
  return label;
}

// A rule is an empty label whose box frame fills it: 30 twips of width or height is 2 pixels at 15
// twips per pixel.
QLabel *line(QWidget *parent, const char *name, int left, int top, int width, int height) {
  auto *l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFrameStyle(QFrame::Box | QFrame::Plain);
  setTwipsGeometry(l, left, top, width, height);
  return l;
}

} // namespace

ToolkitMain::ToolkitMain(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ToolkitMain"));
  setWindowTitle(WizardPage::kCaption);
  setFont(WizardPage::windowFont());
  setTwipsClientSize(this, 7320, 5355);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(236, 233, 216));
  setPalette(pal);
  setAutoFillBackground(true);

  Frame3 = new QFrame(this);
  Frame3->setObjectName(QStringLiteral("Frame3"));
  setTwipsGeometry(Frame3, 0, 0, 3240, 4700);
  auto *image1 = new QLabel(Frame3);
  image1->setObjectName(QStringLiteral("Image1"));
  setTwipsGeometry(image1, 240, 840, 2820, 2775);
  image1->setAlignment(Qt::AlignCenter);
  // 188 x 185 pixels is the label's 2820 x 2775 twips at 15 twips per pixel; change both together.
  image1->setPixmap(pictures::logo(QSize(188, 185), devicePixelRatioF()));

  Frame2 = new QFrame(this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  setTwipsGeometry(Frame2, 3240, 0, 4080, 4700);
  line(Frame2, "Image2", 0, 960, 30, 2775);
  Label1 = menuLabel(Frame2, "Label1", QStringLiteral("Administrative Toolkit"), 600, 240);
  QFont title(QStringLiteral("Arial"));
  title.setPointSize(12);
  title.setBold(true);
  Label1->setFont(title);
  Label1->setAlignment(Qt::AlignCenter);
  // menuLabel() sized the label for the window font, before the larger bold title font was set, so
  // a fixed rectangle replaces that size.
  setTwipsGeometry(Label1, 600, 240, 3135, 255);
  Label2 = menuLabel(Frame2, "Label2", QStringLiteral("Please Select A Task:"), 600, 1080);
  Label3 = menuLabel(Frame2, "Label3", QStringLiteral("Create A New Product"), 840, 1800);
  Label4 = menuLabel(Frame2, "Label4", QStringLiteral("Edit An Existing Product"), 840, 2640);
  Label5 = menuLabel(Frame2, "Label5", QStringLiteral("Delete An Existing Product"), 840, 3480);

  // The name yields both object names, such as CreateImg and CreateDown. Each top lies 240 twips
  // above its caption's, for example 1560 for the caption at 1800, and the rows are 840 twips
  // apart.
  const auto task = [this](const char *name, int top, void (ToolkitMain::*action)()) {
    auto *b = new PictureButton(QString::fromLatin1(name), Frame2);
    setTwipsGeometry(b, 3360, top, 465, 555);
    connect(b, &PictureButton::activated, this, action);
    return b;
  };
  CreateImg = task("Create", 1560, &ToolkitMain::CreateTask);
  EditImg = task("Edit", 2400, &ToolkitMain::EditTask);
  DeleteImg = task("Delete", 3240, &ToolkitMain::DeleteTask);

  line(this, "Image3", 0, 4700, 7335, 30);
  ExitBtn = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Exit"), this);
  ExitBtn->setCaption(QStringLiteral("Exit"));
  ExitBtn->setTwipsGeometry(6060, 4845, 1125, 345);
  ExitBtn->setCaptionTwipsGeometry(6120, 4920, 1020, 195);
  connect(ExitBtn, &ImageButton::activated, this, &ToolkitMain::ExitToolkit);

  resetOnMouseMove(this, [this] { ResetExitButton(); });
  // Frame2 covers part of the window and receives the mouse moves there itself, so it needs its
  // own hook.
  resetOnMouseMove(Frame2, [this] { ResetExitButton(); });
}

void ToolkitMain::showEvent(QShowEvent *event) {
  // Centring is for the first showing only; when a page returns to the menu, the window keeps the
  // place the user gave it.
  if (!loaded_) {
    loaded_ = true;
    CentreOnScreen(this);
  }
  QWidget::showEvent(event);
}

void ToolkitMain::ResetExitButton() {
  if (!ExitBtn->isPictureVisible(0))
    ExitBtn->reset();
}

// Checks reading first and writing only when reading found no problem, so the box reports one
// problem and its title matches the check that failed.
bool ToolkitMain::storeUsable() {
  reg::Status status = reg::Status::Ok;
  QString problem = reg::storeProblem(reg::Root::LocalMachine, &status);
  if (problem.isEmpty()) {
    // The Toolkit changes Products: a store this user cannot write is said now.
    problem = reg::storeWriteProblem(reg::Root::LocalMachine);
    status = reg::Status::AccessDenied;
  }
  if (problem.isEmpty())
    return true;
  dialogs::message(StoreProblemTitle(status),
                   problem + QStringLiteral("\r\n\r\nThe Administrative Toolkit cannot read or change its Products. "
                                            "Nothing has been changed."),
                   dialogs::Buttons::Ok, this);
  return false;
}

// Unlike choose(), this asks for no existing Product, since the first one has to be made here.
void ToolkitMain::CreateTask() {
  if (!storeUsable())
    return;
  setVisible(false);
  hide();
  WizardPage::enter(&Create1::instance());
}

void ToolkitMain::EditTask() { choose(Edit1::instance(), "Edit"); }

void ToolkitMain::DeleteTask() { choose(Delete1::instance(), "Delete"); }

void ToolkitMain::choose(WizardPage &page, const char *option) {
  if (!storeUsable())
    return;
  setVisible(false);
  hide();
  WizardPage::enter(&page);
  // A page's showEvent() runs init() at the first showing at most, so this call is what refreshes
  // the lists on later visits; the count below would otherwise come from an earlier reading.
  page.init();
  if (toolkit::state().lists.ProductCount != 0)
    return;
  dialogs::message(QStringLiteral("No Products Detected!"),
                   QStringLiteral("Tovu Administrative Toolkit has been unable to detect any installed Products.\r\n\r\n"
                                  "Please create a Product with the Administrative Toolkit before you use the %1 option.")
                       .arg(QLatin1String(option)),
                   dialogs::Buttons::Ok, this);
  // The page leaves before the menu enters, so the two windows do not show together.
  page.leave();
  WizardPage::enter(this);
}

// main() turns off quitting on the last closed window, so hiding the windows would not end the
// program; exit(0) does, once control is back in the event loop. hide() sends no close event, so
// closeEvent() is not entered again from here.
void ToolkitMain::ExitToolkit() {
  for (QWidget *w : QApplication::topLevelWidgets())
    w->hide();
  QCoreApplication::exit(0);
}

void ToolkitMain::closeEvent(QCloseEvent *event) {
  event->accept();
  ExitToolkit();
}
