/*
 * Makes the bar items that show a picture, and switches the status bar's style. The close and back
 * items both go through imageBarButtonItem(), which handles the tint and the accessibility label,
 * so a change there reaches both.
 */
#include "Source/uikit/UIBarButtonItemRedemption.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

// Without a tint, the image keeps its own rendering mode and the item's tint is left alone. An
// image that isn't found still yields an item, built from a null image.
std::shared_ptr<ui::BarButtonItem> UIBarButtonItemRedemption::imageBarButtonItem(const std::string& imageName,
                                                                                 std::optional<ui::Color> tint,
                                                                                 ui::BarButtonItem::Action action) {
  auto image = ui::Image::named(imageName);
  // A tinted item draws its image in the tint: the image is a template (drawn from its shape).
  if (image && tint) image = image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate);
  auto item = ui::BarButtonItem::withImage(image, ui::BarButtonItemStyle::Plain, std::move(action));
  if (tint) item->setTintColor(*tint);
  // A picture alone names nothing for assistive tools, the keyboard's users and scripted runs.
  if (imageName == "ic_cancel") item->setAccessibilityLabel(KVLocalizedString("accessibility_close"));
  if (imageName == "Caret-back") item->setAccessibilityLabel(KVLocalizedString("accessibility_back"));
  return item;
}

std::shared_ptr<ui::BarButtonItem> UIBarButtonItemRedemption::closeBarButtonItem(ui::BarButtonItem::Action action) {
  return imageBarButtonItem("ic_cancel", UIColorMerchant::MTDarkGrayColor(), std::move(action));
}

std::shared_ptr<ui::BarButtonItem> UIBarButtonItemRedemption::backBarButtonItem(ui::BarButtonItem::Action action) {
  auto item = imageBarButtonItem("Caret-back", UIColorMerchant::MTKolvaneGreenColor(), std::move(action));
  // Set on the finished item, so the shift applies to the back item alone.
  item->setImageInsets({4, -8, 0, 0});
  return item;
}

void UIBarButtonItemRedemption::makeStatusBarWhite() {
  // The style belongs to the shared application object, so it is not limited to the screen that
  // asked for it and lasts until it is set again.
  ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void UIBarButtonItemRedemption::makeStatusBarBlack() {
  ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
}
