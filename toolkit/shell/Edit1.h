#pragma once
// The choice of a Product to edit. Next records the chosen Product in the
// Toolkit's state (its key path, its key, whether it was made with the
// Toolkit, its name) and shows the edit menu; it refuses an entry whose key
// is empty or unusable, or names settings that do not exist, says so and
// reads the lists again.

#include "toolkit/shell/ProductChoicePage.h"

class Edit1 : public ProductChoicePage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Edit1 &instance();
  void initEdit1() { init(); }
  void NextPage() override;

protected:
  Edit1();
  void beforeRead() override;
};
