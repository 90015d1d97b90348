/*
 * Wraps one named image in a larger non-opaque view, so the image can sit at a chosen offset with
 * clear space around it.
 */
#include "Source/uikit/KVFieldAccessory.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<ui::View> KVFieldAccessoryImage(ui::Size container, ui::Rect imageFrame, const char* imageName) {
  auto box = std::make_shared<ui::View>(ui::Rect({0, 0}, container));
  box->setOpaque(false);
  auto image = std::make_shared<ui::ImageView>(imageFrame);
  image->setImage(ui::Image::named(imageName));
  box->addSubview(image);
  return box;
}
