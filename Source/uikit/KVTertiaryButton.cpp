#include "Source/uikit/KVTertiaryButton.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIImageColor.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Label.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;
constexpr unsigned kNormal = ui::ControlState::Normal;
constexpr unsigned kDisabled = ui::ControlState::Disabled;
constexpr unsigned kHighlighted = ui::ControlState::Highlighted;

void border(ui::Button& b, double width, const ui::Color& color) {
  b.layer()->setBorderWidth(width);
  b.layer()->setBorderColor(color);
}
}  // namespace

void KVTertiaryButton::customize() {
  KVButton::customize();
  border(*this, 1.0, C::MTButtonBorderGrayColor());
  titleLabel()->setFont(F::MTRegularFontWithSize(18));
  setTitleShadowColor(ui::Color::clear(), kNormal);
  setTitleColor(C::MTGreenColor(), kNormal);
  setTitleColor(ui::Color::white(), kHighlighted);
  setBackgroundImage(UIImageColor::imageWithColor(ui::Color::white())->resizable({}), kNormal);
  setBackgroundImage(UIImageColor::imageWithColor(C::MTGreenColor())->resizable({}), kHighlighted);
}
