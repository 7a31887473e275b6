#pragma once
// The start-up window of Tovu ("SplashScreenWindow") and of the Toolkit
// ("SplashScreen"): the product logo and the notices on white, without a
// title. On its first show it starts its one-shot timer Timer1 (3000 ms),
// centres itself on the screen and centres its logo and labels; when the
// timer fires it stops the timer, hides itself and shows the next window,
// once. It reads no settings and takes no input.
//
// Controls: Timer1, Logo, ProductLbl, VersionLbl, CopyrightLbl, ImportantLbl,
// AcceptLbl, ProsecuteLbl, TrademarksLbl.

#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

class SplashWindow : public QWidget {
  Q_OBJECT

public:
  enum class Program {
    Tovu,    // window "SplashScreenWindow", no product line
    Toolkit, // window "SplashScreen", product line "Administrative Toolkit"
  };

  explicit SplashWindow(Program program, QWidget *parent = nullptr);

  // The window shown when the timer fires (MainWindow, ToolkitMain). It is
  // shown and made visible; its own first show runs its start-up.
  void setNextWindow(QWidget *next);
  // Or any step of one's own in place of showing a window.
  void setNext(std::function<void()> next);

  static constexpr int kIntervalMs = 3000;

  QTimer *timer() const { return timer_; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  void load();
  void timerFired();
  QLabel *addLabel(const char *name, const QString &text, int top, int width, int height, bool centred,
                   bool bold = false, int pointSize = 8);

  QTimer *timer_;
  QLabel *logo_;
  std::function<void()> next_;
  bool loaded_ = false;
  bool handedOver_ = false;
};
