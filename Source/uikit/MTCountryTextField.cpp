#include "Source/uikit/MTCountryTextField.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {

using C = UIColorMerchant;
using F = UIFontRedemption1;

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
