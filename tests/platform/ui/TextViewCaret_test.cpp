// The caret and the selection of a text view follow the text as it wraps: on a wrapped line they
// are drawn where that line's characters are, and Up, Down, Home and End go by the lines drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace ui::testing {
namespace {

constexpr const char* kReply = "Sorry for the wait, Carlos. We now start on time.";

// Where something of a colour is drawn, in the view's points (scale 1).
struct Painted {
  double minX = 1e9, maxX = -1, minY = 1e9, maxY = -1;
  bool any() const { return maxX >= 0; }
};

Painted paintedIn(const Image& image, bool (*matches)(const Color&)) {
  Painted p;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (!matches(image.pixelAt(x, y))) continue;
      p.minX = std::min(p.minX, double(x));
      p.maxX = std::max(p.maxX, double(x + 1));
      p.minY = std::min(p.minY, double(y));
      p.maxY = std::max(p.maxY, double(y + 1));
    }
  }
  return p;
}

// The caret: the tint (pure red), drawn solid.
bool caretColour(const Color& c) { return c.red > 0.95 && c.green < 0.05 && c.blue < 0.05; }
// The selection: the tint at a quarter over white.
bool selectionColour(const Color& c) {
  return std::abs(c.red - 1) < 0.03 && std::abs(c.green - 0.75) < 0.05 && std::abs(c.blue - 0.75) < 0.05;
}

class TextViewCaretTest : public IdiomTest {
 protected:
  void SetUp() override {
    IdiomTest::SetUp();
    root = std::make_shared<ViewController>();
    window = showWindow(root);
  }

  // A reply editor of the width, focused by a tap, the reply typed into it.
  std::shared_ptr<TextView> typedReply(double width) {
    auto view = std::make_shared<TextView>(Rect(10, 40, width, 200));
    view->setFont(font);
    view->setTintColor(Color::rgba(1, 0, 0));
    view->setTextColor(Color::black());
    root->view()->addSubview(view);
    EXPECT_TRUE(Interaction::tap(view));
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(Interaction::type(kReply));
    return view;
  }

  // The lines as the view wraps them, measured apart from the view's own caret code.
  std::vector<std::string> linesOf(const TextView& view) const {
    TextLayout::Options o;
    o.within = {textWidth(view), 0};
    return TextLayout::lines(AttributedString(view.text()), font, o);
  }
  double textWidth(const TextView& view) const {
    const auto inset = view.textContainerInset();
    return view.bounds().width() - inset.left - inset.right - 10;
  }
  double textLeft(const TextView& view) const { return view.textContainerInset().left + 5; }
  double lineHeight() const { return std::ceil(font.lineHeight()); }
  Painted painted(TextView& view, bool (*matches)(const Color&)) {
    auto image = Renderer::render(view, 1);
    return image ? paintedIn(*image, matches) : Painted{};
  }

  Font font = Font::systemFont(16);
  std::shared_ptr<ViewController> root;
  std::shared_ptr<Window> window;
};

TEST_P(TextViewCaretTest, TheCaretAndTheSelectionStayOnTheWrappedLineAsItIsTyped) {
  for (const double width : {240.0, 300.0}) {
    SCOPED_TRACE(width);
    auto view = typedReply(width);
    const auto lines = linesOf(*view);
    ASSERT_GE(lines.size(), 2u) << "the reply wraps";
    const double top = view->textContainerInset().top;
    struct Step {
      const char* typed;
    } steps[] = {{""}, {"!"}, {" See you"}};
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string("after typing \"") + step.typed + "\"");
      ASSERT_TRUE(Interaction::type(step.typed) || !*step.typed);
      const auto now = linesOf(*view);
      const std::size_t last = now.size() - 1;
      // After the last character of the last line drawn, on that line.
      const Painted caret = painted(*view, caretColour);
      ASSERT_TRUE(caret.any()) << "a caret is drawn";
      const double expectedX = textLeft(*view) + TextLayout::singleLineWidth(now[last], font);
      EXPECT_NEAR((caret.minX + caret.maxX) / 2, expectedX, 2.5) << "after \"" << now[last] << "\"";
      EXPECT_NEAR(caret.minY, top + lineHeight() * double(last), lineHeight() / 2);
    }

    // Shift+Left over the last word selects it where it is drawn: on the last line, from its
    // start to the line's end.
    const auto now = linesOf(*view);
    const std::string lastLine = now.back();
    const std::string word = lastLine.substr(lastLine.rfind(' ') + 1);
    ASSERT_FALSE(word.empty());
    for (std::size_t i = 0; i < word.size(); ++i) ASSERT_TRUE(Interaction::pressKey(Key::Left, KeyModifier::Shift));
    EXPECT_EQ(view->selectedText(), word);
    const Painted shade = painted(*view, selectionColour);
    ASSERT_TRUE(shade.any());
    const double wordStart =
        textLeft(*view) + TextLayout::singleLineWidth(lastLine.substr(0, lastLine.size() - word.size()), font);
    EXPECT_NEAR(shade.minX, wordStart, 2.5);
    EXPECT_NEAR(shade.maxX, textLeft(*view) + TextLayout::singleLineWidth(lastLine, font), 2.5);
    EXPECT_NEAR(shade.minY, top + lineHeight() * double(now.size() - 1), lineHeight() / 2);
    view->removeFromSuperview();
  }
}

// Up and Down go to the line drawn above or below, to the character nearest the caret; Home and
// End to the ends of the line drawn, whether it wrapped or began a paragraph.
TEST_P(TextViewCaretTest, ArrowsHomeAndEndGoByTheLinesDrawn) {
  auto view = typedReply(240);
  const auto lines = linesOf(*view);
  ASSERT_GE(lines.size(), 2u);
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) starts.push_back(starts.back() + lines[i].size());
  const std::size_t n = view->text().size();  // the reply is ASCII: bytes are UTF-16 units
  const std::size_t last = lines.size() - 1;
  auto trimmedEnd = [&](std::size_t line) {
    std::size_t end = starts[line] + lines[line].size();
    while (end > starts[line] && view->text()[end - 1] == ' ') --end;
    return end;
  };

  ASSERT_TRUE(Interaction::pressKey(Key::Home));
  EXPECT_EQ(view->selectedRange().location, starts[last]) << "the start of the wrapped line, not of the paragraph";
  ASSERT_TRUE(Interaction::pressKey(Key::End));
  EXPECT_EQ(view->selectedRange().location, n);

  // From the end of the last line, Up lands on the line above near the same x.
  const double xBefore = view->caretRect(n).minX();
  ASSERT_TRUE(Interaction::pressKey(Key::Up));
  const std::size_t up = view->selectedRange().location;
  EXPECT_GE(up, starts[last - 1]);
  EXPECT_LE(up, trimmedEnd(last - 1));
  const double xAbove = textLeft(*view) + TextLayout::singleLineWidth(view->text().substr(starts[last - 1], up - starts[last - 1]), font);
  EXPECT_NEAR(xAbove, xBefore, 10) << "within a character of where the caret was";
  // It is drawn there too: on the line above.
  const Painted caret = painted(*view, caretColour);
  ASSERT_TRUE(caret.any());
  EXPECT_NEAR((caret.minX + caret.maxX) / 2, xAbove, 2.5);
  EXPECT_NEAR(caret.minY, view->textContainerInset().top + lineHeight() * double(last - 1), lineHeight() / 2);
  // End of a wrapped line: before the space it wrapped at, drawn on that line.
  ASSERT_TRUE(Interaction::pressKey(Key::End));
  EXPECT_EQ(view->selectedRange().location, trimmedEnd(last - 1));
  EXPECT_LT(view->caretRect(trimmedEnd(last - 1)).minY(), view->caretRect(n).minY());
  // Down goes back to the last line; Down there goes to the end.
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  EXPECT_GE(view->selectedRange().location, starts[last]);
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  EXPECT_EQ(view->selectedRange().location, n);
}

INSTANTIATE_TEST_SUITE_P(Idioms, TextViewCaretTest, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
                         idiomName);

}  // namespace
}  // namespace ui::testing
