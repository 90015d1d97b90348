/*
 * Checks a label that folds a long text to a line limit and ends it with a link text for more or
 * less. Configuring the label decides between three forms: the plain whole text, a cut with
 * ellipsis and expand text, or the whole text with the collapse text. Only the forms with a link
 * text carry a tap recogniser, and a tap near the bottom edge is passed to a delegate, which the
 * tests use as a log. The label does not change form on a tap; it has to be configured again.
 */
#include "Source/uikit/CollapsableLabel.h"

#include <gtest/gtest.h>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Interaction.h"
#include "tests/Source/uikit/UIKitTestSupport.h"

namespace {

using uikit_testing::UIKitTest;

// Keeps the calls in order across repeated configurations, so a test can check both which call
// came and that it came once.
class RecordingCollapsableDelegate : public CollapsableLabelDelegate {
 public:
  void didTapViewMore() override { calls.push_back("more"); }
  void didTapViewLess() override { calls.push_back("less"); }
  std::vector<std::string> calls;
};

// The text must wrap to more than five lines at the fixture's width and font, and must not contain
// the expand text, because that would change which delegate call a tap makes.
const char* kLong =
    "We came on a Saturday morning and the place was already full, but the staff found us a table by the "
    "window within ten minutes. The almond croissants were still warm, the coffee was strong and the "
    "pastry box we took home lasted the whole weekend. The only thing we missed was a vegan option for "
    "my sister, who had to make do with a fruit salad. We will come back for the brunch next month and "
    "hope to try the celebration cake that everybody at the next table was talking about with such joy.";

class CollapsableLabelTest : public UIKitTest {
 protected:
  // The base set-up runs first because the root view used here comes from it. Font and frame are
  // set before a test configures the label, since the number of lines depends on both.
  void SetUp() override {
    UIKitTest::SetUp();
    label = std::make_shared<CollapsableLabel>(ui::Rect(10, 80, 300, 400));
    label->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
    label->setTextColor(UIColorMerchant::MTDarkGrayColor());
    root->view()->addSubview(label);
    delegate = std::make_shared<RecordingCollapsableDelegate>();
  }
  // The limit is five lines throughout, the number the line count checks below compare with.
  void configure(const std::string& text, bool expanded, std::optional<std::string> more = "View more",
                 std::optional<std::string> less = "View less") {
    label->configure(text, 5, expanded, delegate, more, less);
  }
  // A tap `fromBottom` points above the label's bottom edge, in the middle of its width.
  void tapAbove(double fromBottom) {
    const auto frame = label->frame();
    // With the frame from the set-up, a distance of 10 gives the point (160, 470): 10 + 300 / 2
    // across and 80 + 400 - 10 down.
    ui::Interaction::tapAt({frame.x() + frame.width() / 2, frame.y() + frame.height() - fromBottom});
  }

  std::shared_ptr<CollapsableLabel> label;
  std::shared_ptr<RecordingCollapsableDelegate> delegate;
};

TEST_P(CollapsableLabelTest, ATextThatFitsShowsWholeAndTakesNoTaps) {
  configure("Best brunch in the neighbourhood.", false);
  EXPECT_EQ(label->text(), "Best brunch in the neighbourhood.");
  EXPECT_FALSE(label->attributedText());
  EXPECT_EQ(label->numberOfLines(), 0);
  EXPECT_EQ(label->tapGesture(), nullptr);
  EXPECT_TRUE(label->gestureRecognizers().empty());
  tapAbove(10);
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_P(CollapsableLabelTest, WithoutLinkTextsTheWholeTextShowsHoweverLong) {
  label->configure(kLong, 5, false, delegate, std::nullopt, std::nullopt);
  // Shows that the text is over the limit, so it is the absence of link texts that keeps it whole.
  EXPECT_GT(label->numberOfLinesFor(kLong), 5);
  EXPECT_EQ(label->text(), kLong);
  EXPECT_FALSE(label->attributedText());
  EXPECT_EQ(label->tapGesture(), nullptr);
}

// The test computes the cut again with the same arguments the label is expected to use, the line
// limit plus one on a tablet or plus two on a phone, and compares it with what is shown.
TEST_P(CollapsableLabelTest, TheFoldedFormIsCutToFiveLinesWithEllipsisAndExpandText) {
  configure(kLong, false);
  ASSERT_TRUE(label->attributedText());
  const std::string cut = label->collapsedText(label->maxVisibleLines() + (isPad() ? 1 : 2), -20);
  const auto& shown = *label->attributedText();
  EXPECT_EQ(shown.string(), cut + CollapsableLabel::ellipsis() + "View more");
  EXPECT_EQ(CollapsableLabel::ellipsis(), " ...");
  EXPECT_LT(cut.size(), std::string(kLong).size());
  // A reverse search limited to position 0 is a test for a prefix.
  EXPECT_EQ(std::string(kLong).rfind(cut, 0), 0u) << "the cut is the start of the text";
  // The limit holds for the cut with its ellipsis; the expand text is not part of this
  // measurement.
  EXPECT_LE(label->numberOfLinesFor(cut + CollapsableLabel::ellipsis()), 5);
  // The expand text is grey, the cut in the label's own colour.
  EXPECT_EQ(shown.attributesAt(0).foregroundColor, UIColorMerchant::MTDarkGrayColor());
  // The last character belongs to the expand text and the first to the cut, so these two lookups
  // cover both colours.
  EXPECT_EQ(shown.attributesAt(shown.length() - 1).foregroundColor, UIColorMerchant::MTMediumGrayColor());
  ASSERT_NE(label->tapGesture(), nullptr);
  EXPECT_TRUE(label->isUserInteractionEnabled());
}

// With the compact limit (five lines and two) the coarse phase stops on the sixth line, so the
// fine phase ends at the longest cut that fits.
TEST_P(CollapsableLabelTest, TheFineCutKeepsAsMuchAsFits) {
  configure(kLong, false);
  const std::string cut = label->collapsedText(7, -20);
  // The cut is counted in graphemes rather than bytes, so the number kept is also the index of the
  // first character left out. Something must have been left out, or that index would be past the
  // end.
  const auto characters = foundation::Text::graphemes(kLong);
  const std::size_t kept = foundation::Text::graphemeCount(cut);
  ASSERT_LT(kept, characters.size());
  EXPECT_GT(label->numberOfLinesFor(cut + characters[kept] + CollapsableLabel::ellipsis()), 5)
      << "one more character would not fit";
}

TEST_P(CollapsableLabelTest, ManyShortLinesStopTheCoarseStepAtTheStart) {
  // Twelve one-character lines: every step of 20 would go past the start.
  std::string lines;
  // This makes 24 characters, fewer than two steps of 20, while the line breaks alone put the text
  // well over five lines.
  for (int i = 0; i < 12; ++i) lines += "a\n";
  configure(lines, false);
  const std::string cut = label->collapsedText(7, -20);
  EXPECT_LE(label->numberOfLinesFor(cut + CollapsableLabel::ellipsis()), 5);
  EXPECT_EQ(lines.rfind(cut, 0), 0u);
}

// Nothing is cut here: the collapse text follows the full text after a single space, with no
// ellipsis.
TEST_P(CollapsableLabelTest, TheUnfoldedFormAppendsTheCollapseText) {
  configure(kLong, true);
  ASSERT_TRUE(label->attributedText());
  const auto& shown = *label->attributedText();
  EXPECT_EQ(shown.string(), std::string(kLong) + " View less");
  EXPECT_EQ(shown.attributesAt(shown.length() - 1).foregroundColor, UIColorMerchant::MTMediumGrayColor());
}

TEST_P(CollapsableLabelTest, TapsCountOnlyInTheBottomBand) {
  configure(kLong, false);
  // The distance is measured from the bottom edge, so adding to the band height moves the tap up
  // and out of the band.
  tapAbove(CollapsableLabel::kTapBandHeight + 20);
  EXPECT_TRUE(delegate->calls.empty()) << "above the band";
  tapAbove(10);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"more"}));
  // The label does not unfold by itself.
  EXPECT_NE(label->attributedText()->string().find("View more"), std::string::npos);

  // The same delegate stays in use, so its log still holds the first call when the second arrives.
  configure(kLong, true);
  tapAbove(30);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"more", "less"}));
  tapAbove(CollapsableLabel::kTapBandHeight + 1);
  EXPECT_EQ(delegate->calls.size(), 2u);
}

// The label is configured as unfolded, yet the tap reports more: finding the expand text in the
// shown text takes precedence over the flag.
TEST_P(CollapsableLabelTest, AWholeTextHoldingTheExpandTextAsksForMore) {
  const std::string text = std::string(kLong) + " View more of this, please.";
  configure(text, true);
  tapAbove(10);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"more"}));
}

// If recognisers piled up, one tap would reach the delegate several times. Going back to a short
// text must also remove the recogniser and the attributed text left from the folded form.
TEST_P(CollapsableLabelTest, EachConfigurationKeepsOneRecogniser) {
  configure(kLong, false);
  configure(kLong, true);
  configure(kLong, false);
  EXPECT_EQ(label->gestureRecognizers().size(), 1u);
  tapAbove(10);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"more"}));
  configure("Short.", false);
  EXPECT_TRUE(label->gestureRecognizers().empty());
  EXPECT_FALSE(label->attributedText());
}

// Runs each test above once per device idiom; the folding test relies on this to cover both of its
// line allowances.
UIKIT_BOTH_IDIOMS(CollapsableLabelTest);

}  // namespace
