#pragma once
// The topic order shown on a window's own controls: `Rows` rows (a radio
// button per topic), the page arrows and the page number. Tovu's order step
// and the Toolkit's order page show the order this way; each window makes
// the controls and lays them out.

#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <array>

#include "common/Captions.h"
#include "common/ImageButton.h"
#include "common/TopicOrder.h"

template <int Rows> class TopicOrderControls : public TopicOrderView {
public:
  static constexpr int kRows = Rows;
  std::array<QRadioButton *, Rows> OrderOption{};
  ImageButton *PageDownBtn = nullptr;
  ImageButton *PageUpBtn = nullptr;
  QLabel *PageNum = nullptr;

  int orderRows() const override { return Rows; }
  void hideOrderRow(int row) override { OrderOption[row]->hide(); }
  void showOrderRow(int row, const QString &name) override {
    OrderOption[row]->setText(DoubleAmpersands(name));
    OrderOption[row]->show();
  }
  void setPreviousPageEnabled(bool enabled) override { enableArrow(PageDownBtn, enabled); }
  void setNextPageEnabled(bool enabled) override { enableArrow(PageUpBtn, enabled); }
  void setPageNumber(const QString &text) override { PageNum->setText(text); }
  void selectOrderRow(int row) override {
    if (row < 0 || row >= Rows)
      return;
    {
      const QSignalBlocker block(OrderOption[row]);
      OrderOption[row]->setChecked(true);
    }
    OrderChosenOption = row; // as a click on it would
  }

private:
  static void enableArrow(ImageButton *arrow, bool enabled) {
    if (enabled)
      arrow->enable(ImageButton::EnableForm::HideHoverAndPressed);
    else
      arrow->disable();
  }
};
