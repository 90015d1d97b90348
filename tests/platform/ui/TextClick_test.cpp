// A click in a text field or a text view puts the caret at the place clicked, as a desktop text
// field does: the nearest place between two characters (never inside one drawn as one), on the
// line clicked as the text wraps, a line's end beside it; the click that focuses the field too.
// Each case types a mark after the click and reads where it went.

#include <cairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace ui::testing {
namespace {

class TextClickTest : public IdiomTest {
 protected:
  void SetUp() override {
    IdiomTest::SetUp();
    root = std::make_shared<ViewController>();
    window = showWindow(root);
  }

  std::shared_ptr<TextField> addField(const std::string& text, TextAlignment alignment = TextAlignment::Natural) {
    auto field = std::make_shared<TextField>(Rect(20, 60, 280, 40));
    field->setFont(font);
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setTextAlignment(alignment);
    field->setText(text);
    root->view()->addSubview(field);
    return field;
  }
  std::shared_ptr<TextView> addTextView(const std::string& text) {
    auto view = std::make_shared<TextView>(Rect(10, 120, 260, 200));
    view->setFont(font);
    view->setText(text);
    root->view()->addSubview(view);
    return view;
  }

  // A click at a point of the view (its own coordinates), through the window's hit test.
  bool clickAt(const std::shared_ptr<View>& view, Point p) {
    return Interaction::tapAt(view->convertPointTo(p, window.get()));
  }
  // Where a field draws its text's start, as its alignment puts it.
  double fieldTextStart(const TextField& field, const std::string& drawn) const {
    const Rect r = field.editingRectForBounds(field.bounds());
    const double width = TextLayout::singleLineWidth(drawn, font);
    switch (field.textAlignment()) {
      case TextAlignment::Center: return r.minX() + (r.width() - width) / 2;
      case TextAlignment::Right: return r.maxX() - width;
      default: return r.minX();
    }
  }
  double width(const std::string& text) const { return TextLayout::singleLineWidth(text, font); }
  double lineHeight() const { return std::ceil(font.lineHeight()); }

  // Types a mark where the caret is and answers the text; takes it out again.
  template <class T>
  std::string markedAtCaret(T& view) {
    EXPECT_TRUE(Interaction::type("|"));
    const std::string marked = view.text();
    EXPECT_TRUE(Interaction::deleteBackward());
    return marked;
  }

  Font font = Font::systemFont(16);
  std::shared_ptr<ViewController> root;
  std::shared_ptr<Window> window;
};

// The login e-mail as a person clicks it: into the middle of the address, on either side of a
// character, before its start, past its end; left, centred and right aligned. The first click,
// which focuses the field, places the caret as well; the field that shows the caret has the focus.
TEST_P(TextClickTest, AClickInAFieldPutsTheCaretAtTheCharacterClicked) {
  const std::string email = "manager@harbour.example";
  struct Case {
    const char* name;
    std::size_t place;  // the place aimed at: the caret's expected place
    double nudge;       // points from that place's x where the click lands
  } cases[] = {
      {"in the middle, just after a boundary", 7, 1},
      {"in the middle, just before a boundary", 12, -1},
      {"after the first character", 1, 0.5},
      {"before the start", 0, -6},
      {"past the end", email.size(), 30},
  };
  for (const TextAlignment alignment : {TextAlignment::Natural, TextAlignment::Center, TextAlignment::Right}) {
    SCOPED_TRACE(static_cast<int>(alignment));
    auto field = addField(email, alignment);
    bool first = true;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const double x = std::min(fieldTextStart(*field, email) + width(email.substr(0, c.place)) + c.nudge,
                                field->bounds().width() - 2);
      ASSERT_TRUE(clickAt(field, {x, field->bounds().height() / 2}));
      if (first) {
        EXPECT_TRUE(field->isFirstResponder()) << "the first click focuses the field";
      }
      first = false;
      EXPECT_EQ(Interaction::focusedView(), field) << "the ring and the caret are the same control";
      EXPECT_EQ(field->selectedRange(), (Range{c.place, 0}));
      EXPECT_EQ(markedAtCaret(*field), email.substr(0, c.place) + "|" + email.substr(c.place));
    }
    field->resignFirstResponder();
    field->removeFromSuperview();
  }
}

// A click collapses a selection to the place clicked; a character drawn of two code points (an
// accent that combines) is never split; in a secure field the bullets stand for the characters.
// Clicks that place no caret stay as they were.
TEST_P(TextClickTest, AClickGoesBetweenWholeCharactersEndsASelectionAndLeavesOtherClicksAlone) {
  {
    SCOPED_TRACE("a combining accent");
    const std::string text = "Cafe\xCC\x81 au lait";  // "é" as e + U+0301
    auto field = addField(text);
    const double start = fieldTextStart(*field, text);
    const double accented = width("Cafe\xCC\x81") - width("Caf");
    // On the right part of the accented character: after it, the accent with it.
    ASSERT_TRUE(clickAt(field, {start + width("Caf") + accented * 0.8, 20}));
    EXPECT_EQ(field->selectedRange(), (Range{5, 0}));
    // On its left part: before it.
    ASSERT_TRUE(clickAt(field, {start + width("Caf") + accented * 0.2, 20}));
    EXPECT_EQ(field->selectedRange(), (Range{3, 0}));
    // A selection made with the keys ends where the next click lands.
    ASSERT_TRUE(Interaction::pressKey(Key::Right, KeyModifier::Shift));
    ASSERT_TRUE(Interaction::pressKey(Key::Right, KeyModifier::Shift));
    ASSERT_GT(field->selectedRange().length, 0u);
    ASSERT_TRUE(clickAt(field, {start + width("C") + 0.5, 20}));
    EXPECT_EQ(field->selectedRange(), (Range{1, 0}));
    EXPECT_EQ(markedAtCaret(*field), "C|afe\xCC\x81 au lait");
    field->removeFromSuperview();
  }
  {
    SCOPED_TRACE("a secure field");
    const std::string password = "s3cret-pass";
    auto field = addField(password);
    field->setSecureTextEntry(true);
    auto bullets = [](std::size_t n) {
      std::string s;
      for (std::size_t i = 0; i < n; ++i) s += "\u2022";
      return s;
    };
    ASSERT_TRUE(clickAt(field, {fieldTextStart(*field, bullets(password.size())) + width(bullets(4)) + 0.5, 20}));
    EXPECT_EQ(field->selectedRange(), (Range{4, 0}));
    ASSERT_TRUE(Interaction::type("X"));
    EXPECT_EQ(field->text(), "s3crXet-pass");
    field->removeFromSuperview();
  }
  // The clear button still clears; a field that will not be edited (a chooser that opens a list
  // instead) takes no caret and no focus from the click.
  struct Refuses : TextFieldDelegate {
    bool textFieldShouldBeginEditing(TextField&) override { return false; }
  };
  auto refuses = std::make_shared<Refuses>();
  auto chooser = addField("Germany");
  chooser->setDelegate(refuses);
  ASSERT_TRUE(clickAt(chooser, {10, 20}));
  EXPECT_FALSE(chooser->isFirstResponder());
  EXPECT_EQ(chooser->selectedRange(), (Range{7, 0}));
  EXPECT_NE(Interaction::focusedView(), chooser);
  chooser->removeFromSuperview();

  auto field = addField("typed words");
  field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  ASSERT_TRUE(clickAt(field, {10, 20}));
  ASSERT_TRUE(field->isClearButtonShown());
  const Rect clear = field->clearButtonRectForBounds(field->bounds());
  ASSERT_TRUE(clickAt(field, clear.center()));
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(field->isFirstResponder());
}

// A reply of three lines, the last of them wrapping: a click on a line puts the caret on that
// line at the character clicked; beside a line (its own end, or the space it wrapped at), at that
// line's end; below the text, on the last line. The first click focuses the view and places the
// caret as well.
TEST_P(TextClickTest, AClickInATextViewPutsTheCaretOnTheLineAndAtTheCharacterClicked) {
  const std::string reply =
      "Thank you, Carlos.\nWe start on time now.\nSee you soon at the bakery on the corner of the market square";
  auto view = addTextView(reply);
  const double left = view->textContainerInset().left + 5;
  const double top = view->textContainerInset().top;
  TextLayout::Options o;
  o.within = {view->bounds().width() - view->textContainerInset().left - view->textContainerInset().right - 10, 0};
  const auto lines = TextLayout::lines(AttributedString(reply), font, o);
  ASSERT_GE(lines.size(), 4u) << "the third paragraph wraps";
  // Where each drawn line starts in the text (ASCII: bytes are UTF-16 units).
  std::vector<std::size_t> starts;
  for (std::size_t at = 0, i = 0; i < lines.size(); ++i) {
    const std::size_t found = reply.find(lines[i], at);
    ASSERT_NE(found, std::string::npos) << lines[i];
    starts.push_back(found);
    at = found + lines[i].size();
  }
  auto lineText = [&](std::size_t line) {
    std::string s = lines[line];
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
  };
  auto yOf = [&](std::size_t line) { return top + lineHeight() * (double(line) + 0.5); };
  struct Case {
    const char* name;
    std::size_t line;
    std::size_t column;  // characters into the line
    double nudge;
  } cases[] = {
      {"line 2, mid-word", 1, 5, 1},
      {"line 1, after its third character", 0, 3, 0.5},
      {"line 3, near its start", 2, 4, -1},
      {"line 1 past its end", 0, lineText(0).size(), 60},
      {"the wrapped line past its end", 2, lineText(2).size(), 200},
      {"the last line", lines.size() - 1, 2, 1},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = lines[c.line].substr(0, c.column);
    const double x = std::min(left + width(before) + c.nudge, view->bounds().width() - 2);
    ASSERT_TRUE(clickAt(view, {x, yOf(c.line)}));
    if (first) {
      EXPECT_TRUE(view->isFirstResponder()) << "the first click focuses the view";
    }
    first = false;
    EXPECT_EQ(Interaction::focusedView(), view);
    const std::size_t place = starts[c.line] + c.column;
    EXPECT_EQ(view->selectedRange(), (Range{place, 0}));
    EXPECT_EQ(markedAtCaret(*view), reply.substr(0, place) + "|" + reply.substr(place));
  }
  // Below the text: on the last line, where it was clicked across.
  const std::string lastBefore = lines.back().substr(0, 3);
  ASSERT_TRUE(clickAt(view, {left + width(lastBefore) + 0.5, view->bounds().height() - 4}));
  EXPECT_EQ(view->selectedRange(), (Range{starts.back() + 3, 0}));
}

// Right-to-left text (a Hebrew name, alone and after a Latin one): a click between two letters
// puts the caret there, and the caret is drawn there too, at the boundary clicked, not where the
// same count of letters would end from the left.
TEST_P(TextClickTest, InRightToLeftTextTheCaretIsDrawnWhereTheClickPutIt) {
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";  // two words
  // The first n letters of the Hebrew words (two bytes each, the space one).
  auto letters = [&hebrew](std::size_t n) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i) bytes += hebrew[bytes] == ' ' ? 1 : 2;
    return hebrew.substr(0, bytes);
  };
  struct Case {
    const char* name;
    std::string latin;  // before the Hebrew words, read left to right
    std::size_t letter;  // the caret's place among the Hebrew letters
    double nudge;
  } cases[] = {
      {"alone, after two letters, just right of the boundary", "", 2, 1},
      {"alone, after two letters, just left of it", "", 2, -1},
      {"alone, after the space", "", 5, 1},
      {"alone, one letter before the end", "", 8, -1},
      {"after a Latin name, in the second word", "Dana ", 7, 1},
      {"after a Latin name, in the first word", "Dana ", 3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.latin + hebrew;
    auto field = addField(text);
    const double start = fieldTextStart(*field, text);
    // Right to left: the Hebrew run ends at its left edge.
    const double boundary = start + width(c.latin) + width(hebrew) - width(letters(c.letter));
    ASSERT_TRUE(clickAt(field, {boundary + c.nudge, field->bounds().height() / 2}));
    const std::size_t place = c.latin.size() + c.letter;
    EXPECT_EQ(field->selectedRange(), (Range{place, 0}));
    const auto caret = field->caretRect();
    ASSERT_TRUE(caret);
    EXPECT_NEAR(caret->midX(), boundary, 1.01) << "drawn where it was clicked";
    const std::string prefix = c.latin + letters(c.letter);
    EXPECT_EQ(markedAtCaret(*field), prefix + "|" + text.substr(prefix.size()));
    field->resignFirstResponder();
    field->removeFromSuperview();
  }
}

// An address that starts with a Hebrew name, "שלום@x.example": the line reads right to left, so
// "x.example" stands at its left, then "@", then the name. Where the two directions meet, one place
// in the text has two places on the screen: between "@" and "x" is both the left edge of "@" and
// the left edge of the whole text; the end of the text is both the right edge of "x.example" and
// the left edge of the text. A click puts the caret on the side clicked, and a letter typed there
// (one of the run clicked) shows where the caret was drawn; letters typed after it go on from
// there. Clicks inside one direction's run as well. Where a letter shows is read from the pixels
// of the text drawn with that letter in red.
TEST_P(TextClickTest, WhereTheDirectionsMeetTheCaretIsDrawnWhereTheNextLetterShows) {
  const std::string name = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // four Hebrew letters
  const std::string address = name + "@x.example";
  const std::string alef = "\xD7\x90", bet = "\xD7\x91";
  // The typed letters' x on the screen, drawn as the field draws its text.
  auto letterSpan = [&](const std::string& text, std::size_t at, std::size_t length) -> std::pair<double, double> {
    AttributedString drawn(text);
    TextAttributes red;
    red.foregroundColor = Color::rgba(1, 0, 0, 1);
    drawn.addAttributes(red, at, length);
    const Size size{width(text) + 20, lineHeight() + 10};
    auto image = Image::draw(size, true, 1, [&](cairo_t* cr) {
      GraphicsContext g(cr);
      g.fillRect(Rect({0, 0}, size), Color::white());
      g.drawText(drawn, font, Color::black(), Rect({0, 0}, size), TextAlignment::Left, 1, LineBreakMode::Clip);
    });
    double from = 1e9, to = -1e9;
    for (int y = 0; y < image->pixelHeight(); ++y) {
      for (int x = 0; x < image->pixelWidth(); ++x) {
        const Color c = image->pixelAt(x, y);
        if (c.red > 0.6 && c.green < 0.45 && c.blue < 0.45) {
          from = std::min(from, double(x));
          to = std::max(to, double(x + 1));
        }
      }
    }
    return {from, to};
  };
  // Every character here is one UTF-16 unit.
  auto byteAt = [](const std::string& text, std::size_t place) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < place && bytes < text.size(); ++i) {
      const auto lead = static_cast<unsigned char>(text[bytes]);
      bytes += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    }
    return bytes;
  };
  const double latin = width("x.example");
  struct Case {
    const char* name;
    double x;  // from the text's start
    std::size_t place;
    double caret;  // where the caret is drawn, from the text's start
    std::string typed;  // two letters of the run clicked, one after the other
  } cases[] = {
      {"on the left half of \"x\": before it, at the text's left edge", 1, 5, 0, "yz"},
      {"on the left half of \"@\": after it, at its left edge", latin + 1, 5, latin, alef + bet},
      {"on the right half of the last \"e\": the end, right of \"x.example\"", latin - 1, 14, latin, "yz"},
      {"inside \"x.example\"", width("x.ex") + 0.5, 9, width("x.ex"), "yz"},
      {"inside the name, after its first letter", width(address) - width(name.substr(0, 2)) - 0.5, 1,
       width(address) - width(name.substr(0, 2)), alef + bet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = addField(address);
    const double start = fieldTextStart(*field, address);
    ASSERT_TRUE(clickAt(field, {start + c.x, field->bounds().height() / 2}));
    ASSERT_EQ(field->selectedRange(), (Range{c.place, 0}));
    std::size_t place = c.place;
    std::string text = address;
    for (const std::string& letter : {c.typed.substr(0, c.typed.size() / 2), c.typed.substr(c.typed.size() / 2)}) {
      const auto caret = field->caretRect();
      ASSERT_TRUE(caret);
      if (place == c.place) {
        EXPECT_NEAR(caret->midX(), start + c.caret, 1.01) << "drawn on the side clicked";
      }
      ASSERT_TRUE(Interaction::type(letter));
      text.insert(byteAt(text, place), letter);
      ASSERT_EQ(field->text(), text);
      const auto [from, to] = letterSpan(text, place, 1);
      const double drawnAt = caret->midX() - start;
      EXPECT_LE(std::min(std::abs(drawnAt - from), std::abs(drawnAt - to)), 2.5)
          << "\"" << letter << "\" shows at " << from << "..." << to << ", the caret was drawn at " << drawnAt;
      ++place;
    }
    field->resignFirstResponder();
    field->removeFromSuperview();
  }
}

// An input method composes "ab" at the caret (drawn underlined in the text, not typed yet). A click
// in the composition leaves the caret where it composes; a click after it counts the text without
// it; a click before it, as it is. The caret is drawn after the composition, and the composed text
// lands where it is drawn.
TEST_P(TextClickTest, AClickWhileTextIsBeingComposedCountsOnlyTheTypedText) {
  const std::string typed = "hello world";
  auto field = addField(typed);
  const double start = fieldTextStart(*field, typed);
  ASSERT_TRUE(clickAt(field, {start + width("hello") + 0.5, 20}));
  ASSERT_EQ(field->selectedRange(), (Range{5, 0}));
  field->setMarkedText("ab");
  struct Case {
    const char* name;
    std::string drawnBefore;  // the drawn text (composition included) left of the click
    double nudge;
    std::size_t place;        // where the caret goes in the typed text
    std::string drawnAtCaret;  // the drawn text left of where the caret is drawn
  } cases[] = {
      {"inside the composition", "helloa", 0.5, 5, "helloab"},
      {"after it", "helloab wo", 0.5, 8, "hello woab"},
      {"before it, in the composition's new place", "hel", -0.5, 3, "helab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(clickAt(field, {start + width(c.drawnBefore) + c.nudge, 20}));
    EXPECT_EQ(field->selectedRange(), (Range{c.place, 0}));
    EXPECT_EQ(field->markedText(), "ab") << "still being composed";
    const auto caret = field->caretRect();
    ASSERT_TRUE(caret);
    EXPECT_NEAR(caret->midX(), start + width(c.drawnAtCaret), 1.01);
  }
  // The input method hands over what it composed: it lands where it was drawn.
  field->setMarkedText("");
  ASSERT_TRUE(Interaction::type("ab"));
  EXPECT_EQ(field->text(), "helab" + typed.substr(3));
}

// A reply whose text starts lower in the view (a top inset): a click's height counts from where
// the text starts, so a click on the second line puts the caret on the second line.
TEST_P(TextClickTest, TheTextViewsTopInsetCountsInAClicksHeight) {
  const std::string reply = "First line\nSecond line\nThird line\nFourth line";
  auto view = addTextView(reply);
  EdgeInsets inset = view->textContainerInset();
  inset.top = 3 * lineHeight();
  view->setTextContainerInset(inset);
  const double left = inset.left + 5;
  struct Case {
    std::size_t line;
    std::size_t start;    // where the line starts in the text
    const char* before;   // the line's first two characters, left of the click
  } cases[] = {{0, 0, "Fi"}, {1, 11, "Se"}, {2, 23, "Th"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(clickAt(view, {left + width(c.before) + 0.5, inset.top + lineHeight() * (double(c.line) + 0.5)}));
    EXPECT_EQ(view->selectedRange(), (Range{c.start + 2, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, TextClickTest, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
                         idiomName);

}  // namespace
}  // namespace ui::testing
