#pragma once
// The Toolkit's main menu ("Tovu 3.0 Administrative Toolkit"): three tasks,
// each a picture button beside its caption, and Exit. Create opens the
// wizard's welcome page, Edit and Delete the product choices; when their
// init finds no Product, the menu says "No Products Detected!" and stays.
// Exit, and closing the window, end the program at once.

#include <QWidget>

class ImageButton;
class QFrame;
class QLabel;
class WizardPage;

// A task button of the main menu: a normal picture (the widget itself,
// "<Task>Img") with its pressed picture ("<Task>Down") over it. A press with
// any mouse button shows the pressed picture; the release acts only when it
// falls strictly inside the picture, and in every case ends with the normal
// picture back.
class PictureButton : public QWidget {
  Q_OBJECT

public:
  PictureButton(const QString &task, QWidget *parent);
  bool isPressed() const;
  QWidget *pressedPicture() const { return down_; }
  // True when (x, y) in twips, measured from the picture's top left corner,
  // lies strictly inside a picture of `width` x `height` twips.
  static bool releaseInside(double x, double y, double width, double height);

signals:
  void activated();

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;

private:
  QWidget *down_;
};

class ToolkitMain : public QWidget {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static ToolkitMain &instance();

  // The tasks, as the releases inside their pictures run them.
  void CreateTask();
  void EditTask();
  void DeleteTask();
  // Ends the program at once.
  void ExitToolkit();
  // Exit back to its normal picture.
  void ResetExitButton();

  QFrame *Frame2 = nullptr, *Frame3 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
  PictureButton *CreateImg = nullptr, *EditImg = nullptr, *DeleteImg = nullptr;
  ImageButton *ExitBtn = nullptr;

protected:
  explicit ToolkitMain(QWidget *parent = nullptr);
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void choose(WizardPage &page, const char *option);
  // False, after saying so, when the settings store is damaged or busy.
  bool storeUsable();
  bool loaded_ = false;
};
