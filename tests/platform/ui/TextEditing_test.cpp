// A selection set from outside that no longer fits the text is the caret at the end, in a
// one-line field and a multi-line view alike.

#include <gtest/gtest.h>

#include <limits>

#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

template <class T>
void expectStaleSelectionsFallBackToTheEnd() {
  constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();
  struct Case {
    const char* name;
    ui::Range range;
  } cases[] = {
      {"past the end", {4, 1}},
      {"longer than the text", {1, 9}},
      {"an end that wraps past zero", {huge, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<T>();
    view->setText("abc");
    view->setSelectedRange(c.range);
    EXPECT_EQ(view->selectedRange(), (ui::Range{3, 0}));
    EXPECT_EQ(view->selectedText(), "");
    view->insertText("d");
    view->insertText("e");
    EXPECT_EQ(view->text(), "abcde") << "typing goes on at the end";
    view->deleteBackward();
    EXPECT_EQ(view->text(), "abcd");
  }
}

TEST(TextEditingTest, StaleSelectionInAFieldIsTheCaretAtTheEnd) { expectStaleSelectionsFallBackToTheEnd<ui::TextField>(); }
TEST(TextEditingTest, StaleSelectionInATextViewIsTheCaretAtTheEnd) { expectStaleSelectionsFallBackToTheEnd<ui::TextView>(); }

}  // namespace
