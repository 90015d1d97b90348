/*
 * Takes the style and rectangles of KVTextField and shifts or narrows them, so changes in the base
 * layout carry through.
 */
#include "Source/redemption/Classic/KVSecCodeTextField.h"

#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace {

std::shared_ptr<ui::View> spacer(double width) {
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, width, 40));
  view->setBackgroundColor(ui::Color::clear());
  view->setOpaque(false);
  return view;
}

}  // namespace

void KVSecCodeTextField::defaultStyle() {
  KVTextField::defaultStyle();
  setLeftView(spacer(10));
  setRightView(spacer(45));
  layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
}

ui::Rect KVSecCodeTextField::clearButtonRectForBounds(const ui::Rect& bounds) const {
  const ui::Rect rect = KVTextField::clearButtonRectForBounds(bounds);
  // Moves the button left by the width of the right spacer.
  return {rect.x() - 45, rect.y(), rect.width(), rect.height()};
}

ui::Rect KVSecCodeTextField::textRectForBounds(const ui::Rect& bounds) const {
  const ui::Rect rect = KVTextField::textRectForBounds(bounds);
  // A width of 200 becomes 160; one of 30 would become -10 and is held at 0.
  return {rect.x(), rect.y(), std::max(0.0, rect.width() - 40), rect.height()};
}

ui::Rect KVSecCodeTextField::editingRectForBounds(const ui::Rect& bounds) const { return textRectForBounds(bounds); }

ui::Rect KVSecCodeTextField::placeholderRectForBounds(const ui::Rect& bounds) const {
  // Asks the base directly, as this class's own textRectForBounds() would take off the 40.
  return KVTextField::textRectForBounds(bounds);
}
