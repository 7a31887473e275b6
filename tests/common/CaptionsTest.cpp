#include "common/Captions.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage shown(QCheckBox &box) {
  box.resize(200, 24);
  return box.grab().toImage();
}

} // namespace

// A stored name shows exactly as it is written and makes no access key, while
// text() keeps it as stored.
TEST(PlainCheckBox, ShowsTheNameAsItStands) {
  PlainCheckBox plain;
  plain.setCaption(QStringLiteral("Q&A"));
  EXPECT_EQ(plain.text(), QStringLiteral("Q&A"));
  EXPECT_TRUE(plain.shortcut().isEmpty());

  QCheckBox literal(QStringLiteral("Q&&A")); // what "Q&A" looks like when shown as it stands
  QCheckBox accessKey(QStringLiteral("Q&A"));
  EXPECT_EQ(shown(plain), shown(literal));
  EXPECT_NE(shown(plain), shown(accessKey));
  EXPECT_EQ(plain.sizeHint(), literal.sizeHint());
}
