#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/ViewController.h"

// Image bar button items of the application's bars, the status-bar styles and the modal style of
// presented overlays.
class UIBarButtonItemRedemption {
 public:
  static std::shared_ptr<ui::BarButtonItem> imageBarButtonItem(const std::string& imageName,
                                                               std::optional<ui::Color> tint,
                                                               ui::BarButtonItem::Action action);
  // "ic_cancel" in MTDarkGrayColor.
  static std::shared_ptr<ui::BarButtonItem> closeBarButtonItem(ui::BarButtonItem::Action action);
  // "Caret-back" in MTKolvaneGreenColor, 4 pt lower and 8 pt further left.
  static std::shared_ptr<ui::BarButtonItem> backBarButtonItem(ui::BarButtonItem::Action action);

  static void makeStatusBarWhite();
  static void makeStatusBarBlack();
  // Over current context, on every system.
  static ui::ModalPresentationStyle systemVersionDependingModalPresentationStyle() {
    return ui::ModalPresentationStyle::OverCurrentContext;
  }
};
