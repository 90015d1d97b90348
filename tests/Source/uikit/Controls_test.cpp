/*
 * Checks the look and behaviour of the kit's labels, buttons and text fields as their state
 * changes. Most tests create a control through its factory, switch a state such as enabled,
 * highlighted, focused or editing, and read back colours, fonts, borders and side views. Controls
 * that need real touches or typing are first added to the root view, so that simulated input can
 * reach them. Several tests also switch back, because a style has to undo what the previous state
 * set.
 */
#include <gmock/gmock.h>

#include "Source/uikit/KVBlinkingLabel.h"
#include "Source/uikit/KVButton.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KVSecondaryButton.h"
#include "Source/uikit/KVTertiaryButton.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "Source/uikit/MTSecondaryButton.h"
#include "Source/uikit/KVPhoneLabel.h"
#include "Source/uikit/KVTextField.h"
#include "Source/uikit/KVPasswordTextField.h"
#include "Source/uikit/MTTextField.h"
#include "Source/uikit/MTCountryTextField.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Interaction.h"
#include "UIKitTestSupport.h"

namespace uikit_testing {
namespace {

using C = UIColorMerchant;

// Adds nothing to the base fixture; it gives these tests a suite name of their own to be
// instantiated under.
class KitControlsTest : public UIKitTest {};

TEST_P(KitControlsTest, LabelStylesSetFaceColourAndAlignment) {
  struct Case {
    const char* name;
    // Styles are free-standing functions on a label, so a plain function pointer is enough to put
    // them in the table.
    void (*apply)(ui::Label&);
    const char* face;
    double size;
    ui::Color color;
    std::optional<ui::TextAlignment> alignment;  // none: left unchanged
  };
  const Case cases[] = {
      {"default", UILabelStyle::applyDefaultStyle, "OpenSans-Light", 18, C::MTDarkGrayColor(), ui::TextAlignment::Left},
      {"italic", UILabelStyle::applyDefaultItalicStyle, "OpenSansLight-Italic", 18, C::MTDarkGrayColor(), ui::TextAlignment::Left},
      {"header", UILabelStyle::applyHeaderStyle, "OpenSans-Semibold", 16, C::MTDarkGrayColor(), ui::TextAlignment::Left},
      {"subtitle", UILabelStyle::applySubtitleStyle, "OpenSans-Light", 18, C::MTDarkGrayColor(), ui::TextAlignment::Center},
      {"small", UILabelStyle::applySmallButtonStyle, "OpenSans-Light", 14, C::MTKolvaneGreenColor(), std::nullopt},
      {"smallBold", UILabelStyle::applySmallButtonBoldStyle, "OpenSans-Bold", 14, C::MTKolvaneGreenColor(), std::nullopt},
      {"menu", UILabelStyle::applyMenuOptionStyle, "OpenSans-Light", 18, C::MTMediumGrayColor(), ui::TextAlignment::Left},
      {"menuActive", UILabelStyle::applyMenuActiveOptionStyle, "OpenSans", 18, C::MTDarkGrayColor(), ui::TextAlignment::Left},
      {"placeholder", UILabelStyle::applyPlaceholderStyle, "OpenSans-Light", 18, C::MTLightGrayColor(), ui::TextAlignment::Left},
      {"success", UILabelStyle::applySuccessStyle, "OpenSans", 18, C::MTKolvaneGreenColor(), std::nullopt},
      {"error", UILabelStyle::applyErrorStyle, "OpenSans-Light", 18, C::MTRedColor(), std::nullopt},
      {"regular15", UILabelStyle::applyRegular15MediumGrayLeftAlign, "OpenSans", 15, C::MTMediumGrayColor(), ui::TextAlignment::Left},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Label label;
    // The label starts centred so that a style which leaves alignment alone can be told from one
    // that sets it to the left.
    label.setTextAlignment(ui::TextAlignment::Center);
    c.apply(label);
    EXPECT_EQ(label.font().fontName(), c.face);
    EXPECT_EQ(label.font().pointSize(), c.size);
    EXPECT_EQ(label.textColor(), c.color);
    // An entry without an alignment expects the centred value set before the style was applied.
    EXPECT_EQ(label.textAlignment(), c.alignment.value_or(ui::TextAlignment::Center));
  }
}

// The two primary buttons share their green but fade differently when disabled, to half opacity in
// one and to 0.3 in the other. Enabling again must bring back the full colour.
TEST_P(KitControlsTest, PrimaryButtonsFollowTheirStates) {
  auto kv = KVButton::create<KVPrimaryButton>({0, 0, 200, 44});
  EXPECT_EQ(kv->backgroundColor(), C::MTKolvaneGreenColor());
  EXPECT_EQ(kv->titleLabel()->minimumScaleFactor(), 0.5);
  EXPECT_EQ(kv->titleLabel()->font().fontName(), "OpenSans-Light");
  kv->setEnabled(false);
  EXPECT_EQ(kv->backgroundColor(), C::MTKolvaneGreenColor().withAlpha(0.5));
  EXPECT_EQ(kv->currentTitleColor(), ui::Color::white().withAlpha(0.5));
  kv->setEnabled(true);
  EXPECT_EQ(kv->backgroundColor(), C::MTKolvaneGreenColor());

  auto mt = KVButton::create<MTPrimaryButton>({20, 100, 200, 60});
  // This button is tapped later, so it needs a place in the view tree; the first one is only
  // inspected and stays outside.
  root->view()->addSubview(mt);
  int taps = 0;
  // The handler holds a reference to the local counter, so the button must not be tapped after
  // this test returns.
  mt->addTarget(nullptr, [&](ui::Control&) { ++taps; }, ui::ControlEvent::TouchUpInside);
  mt->setHighlighted(true);
  EXPECT_EQ(mt->backgroundColor(), C::MTDarkGreenColor());
  mt->setHighlighted(false);
  EXPECT_EQ(mt->backgroundColor(), C::MTKolvaneGreenColor());
  mt->setEnabled(false);
  EXPECT_EQ(mt->backgroundColor(), C::MTKolvaneGreenColor().withAlpha(0.3));
  // A disabled button must swallow the tap. The same tap is repeated once the button is enabled,
  // which shows that the state, not the position, stopped it.
  ui::Interaction::tap(mt);
  EXPECT_EQ(taps, 0);
  mt->setEnabled(true);
  ui::Interaction::tap(mt);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(mt->backgroundColor(), C::MTKolvaneGreenColor());  // released
}

// Highlighting changes more than the background: the title turns white, and the first button also
// loses its border, so the states have to be checked property by property.
TEST_P(KitControlsTest, SecondaryAndTertiaryButtons) {
  auto mt = KVButton::create<MTSecondaryButton>({0, 0, 200, 60});
  mt->setTitle(std::string("Cancel"));
  EXPECT_EQ(mt->layer()->borderWidth(), 1.0);
  EXPECT_EQ(mt->currentTitleColor(), C::MTMediumGrayColor());
  mt->setHighlighted(true);
  EXPECT_EQ(mt->backgroundColor(), C::MTDarkGrayColor());
  EXPECT_EQ(mt->currentTitleColor(), ui::Color::white());
  EXPECT_EQ(mt->layer()->borderWidth(), 0);

  auto kv = KVButton::create<KVSecondaryButton>();
  EXPECT_EQ(kv->layer()->borderWidth(), 0.5);  // one pixel at scale 2
  EXPECT_EQ(kv->layer()->borderColor(), C::MTKolvaneGreenColor());
  kv->setEnabled(false);
  EXPECT_EQ(kv->backgroundColor(), ui::Color::white().withAlpha(0.5));

  auto tertiary = KVButton::create<KVTertiaryButton>();
  EXPECT_EQ(tertiary->currentTitleColor(), C::MTGreenColor());
  tertiary->setHighlighted(true);
  EXPECT_EQ(tertiary->currentTitleColor(), ui::Color::white());
  // The highlight is drawn with a background image rather than a background colour, so the test
  // reads a pixel of that image.
  EXPECT_EQ(tertiary->currentBackgroundImage()->pixelAt(0, 0), C::MTGreenColor());
}

TEST_P(KitControlsTest, TextFieldLooksAndSideViews) {
  auto plain = KVTextField::create({10, 100, 250, 40});
  auto secure = KVTextField::create({10, 150, 250, 40});
  secure->setSecureTextEntry(true);
  // The style is applied after secure entry is switched on, so that it runs with the flag already
  // set. The checks below expect a secure field to show its right view and a plain field its clear
  // button, never both at once.
  secure->defaultStyle();
  root->view()->addSubview(plain);
  root->view()->addSubview(secure);
  EXPECT_EQ(plain->font().fontName(), "OpenSans");
  EXPECT_EQ(plain->font().pointSize(), 16);
  EXPECT_EQ(plain->layer()->borderColor(), C::MTLightGrayColor());

  // The tap gives the field focus, and the typed text goes to whichever field has it. Text is
  // entered before the check because a clear button normally has nothing to clear in an empty
  // field.
  ui::Interaction::tap(secure);
  ui::Interaction::type("pw");
  EXPECT_FALSE(secure->isClearButtonShown());
  EXPECT_TRUE(secure->isRightViewShown());
  // Tapping the other field moves the focus, so the next text lands there.
  ui::Interaction::tap(plain);
  ui::Interaction::type("ab");
  EXPECT_TRUE(plain->isClearButtonShown());
  EXPECT_FALSE(plain->isRightViewShown());

  plain->focusedStyle();
  EXPECT_EQ(plain->layer()->borderColor(), C::MTGreenColor());
  auto mt = KVTextField::create<MTTextField>({0, 0, 200, 40});
  // The error style colours the text as well as the border, so returning to the default style has
  // to reset the text colour too.
  mt->errorStyle();
  EXPECT_EQ(mt->layer()->borderColor(), C::MTOrangeColor());
  EXPECT_EQ(mt->textColor(), C::MTOrangeColor());
  EXPECT_EQ(mt->font().fontName(), "OpenSans-Light");
  EXPECT_EQ(mt->font().pointSize(), 18);
  mt->defaultStyle();
  EXPECT_EQ(mt->textColor(), ui::Color::darkGray());

  auto country = KVTextField::create<MTCountryTextField>({0, 0, 200, 40});
  // Looks up the image again on each call, because the focused and default styles change it. A
  // missing image gives a word that matches no expected name, so the comparison fails readably.
  auto caretImage = [&] {
    auto image = std::dynamic_pointer_cast<ui::ImageView>(country->rightView()->subviews().front());
    return image->image() ? image->image()->name() : std::string("missing");
  };
  EXPECT_EQ(caretImage(), "ic-tablet-login-caret-right-green");
  // The caret points down while the field is focused and right otherwise, so both directions of
  // the change are checked.
  country->focusedStyle();
  EXPECT_EQ(caretImage(), "ic-tablet-login-caret-down-green");
  EXPECT_EQ(country->rightView()->frame().size, (ui::Size{40, 10}));
  EXPECT_EQ(country->layer()->borderColor(), C::MTKolvaneGreenColor());
  country->defaultStyle();
  EXPECT_EQ(caretImage(), "ic-tablet-login-caret-right-green");
  EXPECT_EQ(KVTextField::create<KVPasswordTextField>()->clearButtonMode(), ui::TextFieldViewMode::Never);
}

TEST_P(KitControlsTest, BlinkingLabelShowsItsCursorOnlyWhileEditing) {
  auto label = KVBlinkingLabel::create({0, 0, 100, 30});
  label->setEditing(true);
  // Repeating the call must not add a second cursor; exactly one sublayer is expected afterwards.
  label->setEditing(true);
  ASSERT_EQ(label->layer()->sublayers().size(), 1u);
  auto blink = label->cursor()->animationForKey("opacity");
  ASSERT_TRUE(blink);
  // The animation runs half a second one way and reverses, so a full blink takes one second.
  EXPECT_EQ(blink->duration, 0.5);
  EXPECT_TRUE(blink->autoreverses);
  EXPECT_EQ(blink->repeatCount, 20000);
  EXPECT_EQ(label->textColor(), C::MTLightGrayColor());
  // The label is 100 points wide and empty, and the cursor starts one point before its right edge.
  EXPECT_EQ(label->cursor()->frame().x(), 99);
  // Ending the edit must remove both the cursor layer and its animation, and restore the darker
  // text colour.
  label->setEditing(false);
  EXPECT_TRUE(label->layer()->sublayers().empty());
  EXPECT_TRUE(label->cursor()->animationKeys().empty());
  EXPECT_EQ(label->textColor(), C::MTDarkGrayColor());
}

// Setting the text also underlines it, which is why the label has attributed text without the test
// providing any.
TEST_P(KitControlsTest, PhoneLabelDialsTheTrimmedNumber) {
  auto label = KVPhoneLabel::create({10, 300, 200, 30});
  root->view()->addSubview(label);
  label->setText("+49 30 1234567 ");
  ASSERT_TRUE(label->attributedText());
  const auto attrs = label->attributedText()->attributesAt(0);
  EXPECT_EQ(attrs.underlineStyle, 257);
  EXPECT_EQ(attrs.underlineColor, C::MTPetrolBlueColor());
  ui::Interaction::tap(label);
  // The trailing space is trimmed but those between the digit groups remain, so the tap opens
  // nothing.
  EXPECT_TRUE(ui::Application::shared().openedURLs().empty());  // inner spaces make no URL
  label->setText("+4930123 ");
  ui::Interaction::tap(label);
  // The list gathers what the application has opened, so a single element also confirms that the
  // first number added nothing. The URL carries the digits without the plus sign or the trailing
  // space.
  EXPECT_THAT(ui::Application::shared().openedURLs(), ::testing::ElementsAre("telprompt://4930123"));
}

// Runs the whole suite for both device idioms, with the same expected values in each.
UIKIT_BOTH_IDIOMS(KitControlsTest);

}  // namespace
}  // namespace uikit_testing
