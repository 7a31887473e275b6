#pragma once
// The choice of a Product to delete. Next shows the confirmation page Delete2
// with the chosen Product's name.

#include "toolkit/shell/ProductChoicePage.h"

class Delete1 : public ProductChoicePage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Delete1 &instance();
  void initDelete1() { init(); }
  void NextPage() override;

protected:
  Delete1();
};
