/*
 * Feeds a currency entry label the calls a keyboard would make and checks its amount, its text and
 * the calls its delegate receives. The fixture places one label in the root view and pairs it with
 * a delegate that logs callbacks as strings, so a whole sequence can be compared with one vector.
 * Amounts are integers in minor units, and expected text comes from KVCurrencyAmount instead of
 * literals. The label's setUp must run before typing, since it hands over the start amount, the
 * currency, the delegate and the return key. The suite runs for both the phone and the tablet
 * idiom.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/shell/KVCurrencyAmount.h"
#include "Source/uikit/CurrencyEditLabel.h"
#include "platform/ui/Interaction.h"
#include "tests/Source/uikit/UIKitTestSupport.h"

namespace {

using uikit_testing::UIKitTest;

class RecordingCurrencyDelegate : public CurrencyEditLabelDelegate {
 public:
  void currencyLabelDidChangeEditing(CurrencyEditLabel& label) override {
    // The state is read back from the label, so a log entry also proves that the flag was switched
    // before the delegate was told.
    calls.push_back(std::string("editing ") + (label.editing() ? "on" : "off"));
  }
  void currencyLabelDidChangeAmount(CurrencyEditLabel&, std::int64_t newAmount) override {
    calls.push_back("amount " + std::to_string(newAmount));
  }
  void currencyLabelDidPressReturn(CurrencyEditLabel&) override { calls.push_back("return"); }
  std::vector<std::string> calls;
};

class CurrencyEditLabelTest : public UIKitTest {
 protected:
  void SetUp() override {
    // The base class goes first, because root is used two lines below.
    UIKitTest::SetUp();
    label = CurrencyEditLabel::create({20, 100, 200, 40});
    root->view()->addSubview(label);
    delegate = std::make_shared<RecordingCurrencyDelegate>();
  }
  static std::string usd(std::int64_t cents) {
    // A double holds whole numbers exactly up to 2^53, far beyond the amounts formatted in these
    // tests.
    return KVCurrencyAmount::formattedCurrency("USD", static_cast<double>(cents), false);
  }

  std::shared_ptr<CurrencyEditLabel> label;
  std::shared_ptr<RecordingCurrencyDelegate> delegate;
};

TEST_P(CurrencyEditLabelTest, DigitsEnterFromTheRightAsMinorUnits) {
  label->setUp(0, "USD", delegate, ui::ReturnKeyType::Next);
  EXPECT_EQ(label->text(), usd(0));
  ASSERT_TRUE(label->becomeFirstResponder());
  EXPECT_EQ(label->keyboardType(), ui::KeyboardType::NumberPad);
  EXPECT_EQ(label->returnKeyType(), ui::ReturnKeyType::Next);

  struct Step {
    const char* typed;  // "<" deletes
    std::int64_t amount;
  };
  // The steps share one label, so their order matters. A digit gives amount * 10 + digit (123 and
  // "4" make 1234), and a delete is an integer division by ten (1234 becomes 123, and 0 stays 0).
  const Step steps[] = {{"1", 1}, {"2", 12}, {"3", 123}, {"4", 1234}, {"x", 1234}, {"<", 123},
                        {"<", 12}, {"<", 1},  {"<", 0},   {"<", 0},    {"56", 56}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    if (std::string(step.typed) == "<") {
      // This goes through whichever view has the keyboard, so it needs the becomeFirstResponder
      // above. It must report true even when the amount is already 0.
      ASSERT_TRUE(ui::Interaction::deleteBackward());
    } else {
      label->insertText(step.typed);
    }
    EXPECT_EQ(label->amount(), step.amount);
    EXPECT_EQ(label->text(), usd(step.amount));
  }
  // A refused key and a delete at 0 tell nobody; a pasted "56" enters as two keys.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"amount 1", "amount 12", "amount 123", "amount 1234",
                                                       "amount 123", "amount 12", "amount 1", "amount 0", "amount 5",
                                                       "amount 56"}));
  // Cleared so that the return key can be checked alone: it adds one entry, no amount call, and
  // leaves 56 in place.
  delegate->calls.clear();
  ASSERT_TRUE(ui::Interaction::pressReturn());
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"return"});
  EXPECT_EQ(label->amount(), 56);
}

TEST_P(CurrencyEditLabelTest, TheFirstKeyAfterSetUpStartsAFreshAmount) {
  label->setUp(2500, "USD", delegate, ui::ReturnKeyType::Send);
  EXPECT_EQ(label->text(), usd(2500));
  EXPECT_FALSE(label->dirty());
  // The first digit replaces the initial 2500 instead of making 25007. The next one appends as
  // usual: 7 * 10 + 5 = 75.
  label->insertText("7");
  EXPECT_EQ(label->amount(), 7);
  EXPECT_TRUE(label->dirty());
  label->insertText("5");
  EXPECT_EQ(label->amount(), 75);
  // Deleting from the initial amount also counts as an edit.
  label->setUp(2500, "USD", delegate, ui::ReturnKeyType::Send);
  label->deleteBackward();
  EXPECT_EQ(label->amount(), 250);
  // The delete has ended the fresh start, so this digit appends to what is left: 250 * 10 + 1 =
  // 2501, not 1.
  label->insertText("1");
  EXPECT_EQ(label->amount(), 2501);
}

TEST_P(CurrencyEditLabelTest, AKeyPastTheLimitOrPastTheIntegerRangeIsRefused) {
  label->setUp(0, "USD", delegate, ui::ReturnKeyType::Send);
  label->insertText("1");
  // Type until the formatted text would pass nine characters; the amount never loses a digit.
  std::int64_t last = label->amount();
  for (int i = 0; i < 12; ++i) {
    label->insertText("9");
    // A refused key shows itself as an unchanged amount. The bound of 12 merely keeps the loop
    // finite.
    if (label->amount() == last) break;
    last = label->amount();
  }
  EXPECT_LE(label->text().size(), 9u);
  EXPECT_EQ(label->text(), usd(last));
  const auto refusedAt = label->amount();
  label->insertText("9");
  EXPECT_EQ(label->amount(), refusedAt);

  // With no length limit, the integer range is the limit.
  label->setMaxAllowedDigits(1000);
  label->setUp(0, "USD", delegate, ui::ReturnKeyType::Send);
  for (int i = 0; i < 25; ++i) label->insertText("9");
  // Never wraps around: still positive, still all nines, and at most 18 of them.
  const std::string digits = std::to_string(label->amount());
  // The largest 64-bit signed value has 19 digits and starts with 92, so nineteen nines would
  // overflow while eighteen still fit.
  EXPECT_GT(label->amount(), 0);
  EXPECT_GE(digits.size(), 14u);
  EXPECT_LE(digits.size(), 18u);
  EXPECT_EQ(digits.find_first_not_of('9'), std::string::npos);
}

TEST_P(CurrencyEditLabelTest, EditingStateAndResigningTellTheDelegate) {
  label->setUp(0, "EUR", delegate, ui::ReturnKeyType::Send);
  label->setEditing(true);
  EXPECT_TRUE(label->editing());
  EXPECT_FALSE(label->isFirstResponder());  // its owner gives it the keyboard
  ASSERT_TRUE(label->becomeFirstResponder());
  // Giving up the keyboard also ends editing and reports it. Gaining the keyboard reports nothing,
  // which is why the log below has just two entries.
  EXPECT_TRUE(label->resignFirstResponder());
  EXPECT_FALSE(label->editing());
  EXPECT_FALSE(label->isFirstResponder());
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"editing on", "editing off"}));
  EXPECT_TRUE(label->isUserInteractionEnabled());
  // True even though the amount is 0.
  EXPECT_TRUE(label->hasText());
}

INSTANTIATE_TEST_SUITE_P(Idioms, CurrencyEditLabelTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         uikit_testing::idiomName);

}  // namespace
