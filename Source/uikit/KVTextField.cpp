#include "Source/uikit/KVTextField.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {

using C = UIColorMerchant;
using F = UIFontRedemption1;

std::shared_ptr<ui::View> spacer() {
  auto v = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 40));
  v->setBackgroundColor(ui::Color::clear());
  v->setOpaque(false);
  return v;
}

// A container of the given size holding an image view at a place.
std::shared_ptr<ui::View> caret(ui::Size container, ui::Rect imageFrame, const char* imageName) {
  auto box = std::make_shared<ui::View>(ui::Rect({0, 0}, container));
  box->setOpaque(false);
  auto image = std::make_shared<ui::ImageView>(imageFrame);
  image->setImage(ui::Image::named(imageName));
  box->addSubview(image);
  return box;
}

}  // namespace

void KVTextField::defaultStyle() {
  const bool secure = isSecureTextEntry();
  setLeftView(spacer());
  setLeftViewMode(ui::TextFieldViewMode::Always);
  setRightView(spacer());
  setRightViewMode(secure ? ui::TextFieldViewMode::Always : ui::TextFieldViewMode::UnlessEditing);
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  layer()->setBorderColor(C::MTLightGrayColor());
  setFont(F::MTRegularFontWithSize(16));
  setTextColor(C::MTMediumGrayColor());
  setClearButtonMode(secure ? ui::TextFieldViewMode::Never : ui::TextFieldViewMode::WhileEditing);
}

void KVTextField::focusedStyle() {
  defaultStyle();
  layer()->setBorderColor(C::MTGreenColor());
}

void KVTextField::errorStyle() {
  defaultStyle();
  layer()->setBorderColor(C::MTOrangeColor());
  setTextColor(C::MTOrangeColor());
}

void KVPasswordTextField::defaultStyle() {
  KVTextField::defaultStyle();
  setClearButtonMode(ui::TextFieldViewMode::Never);
}

void KVCountryTextField::defaultStyle() {
  KVTextField::defaultStyle();
  setRightView(caret({40, 16}, {16, 0, 10, 16}, "Caret_Arrow"));
  setRightViewMode(ui::TextFieldViewMode::Always);
}

void MTTextField::defaultStyle() {
  KVTextField::defaultStyle();
  setFont(F::MTLightFontWithSize(18));
  setTextColor(ui::Color::darkGray());
}

void MTTextField::focusedStyle() {
  defaultStyle();
  layer()->setBorderColor(C::MTKolvaneGreenColor());
}

void MTCountryTextField::defaultStyle() {
  MTTextField::defaultStyle();
  setRightView(caret({40, 16}, {10, 0, 10, 16}, "ic-tablet-login-caret-right-green"));
  setRightViewMode(ui::TextFieldViewMode::Always);
}

void MTCountryTextField::focusedStyle() {
  MTTextField::focusedStyle();
  setRightView(caret({40, 10}, {10, 0, 16, 10}, "ic-tablet-login-caret-down-green"));
  setRightViewMode(ui::TextFieldViewMode::Always);
}
