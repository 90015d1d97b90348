#include "Source/uikit/KVCountryTextField.h"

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

void KVCountryTextField::defaultStyle() {
  KVTextField::defaultStyle();
  setRightView(caret({40, 16}, {16, 0, 10, 16}, "Caret_Arrow"));
  setRightViewMode(ui::TextFieldViewMode::Always);
}
