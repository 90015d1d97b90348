// A text view given its text before its frame wraps the text to the frame it gets.

#include <gtest/gtest.h>

#include "platform/ui/Font.h"
#include "platform/ui/TextView.h"

namespace {

TEST(TextViewWrapTest, ANewFrameRewrapsTheTextForTheContentHeight) {
  auto view = std::make_shared<ui::TextView>();
  view->setText("Device ID: 5A554BF6-949F-4DF7-BF38-5B641B7EBE0A and more words that need to wrap");
  view->setFont(ui::Font::systemFont(15));
  view->setTextContainerInset({10, 12, 10, 12});
  struct Case {
    double width;
  } cases[] = {{120}, {360}, {2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    view->setFrame(ui::Rect(0, 0, c.width, 100));
    EXPECT_DOUBLE_EQ(view->contentSize().height, view->sizeThatFits({c.width, 0}).height);
  }
  // Narrower frames wrap into more lines.
  view->setFrame(ui::Rect(0, 0, 120, 100));
  const double narrow = view->contentSize().height;
  view->setFrame(ui::Rect(0, 0, 2000, 100));
  EXPECT_GT(narrow, view->contentSize().height);
}

}  // namespace
