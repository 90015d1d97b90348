/*
 * Builds bar items through factories that fill in a fresh item's fields, and runs an item's action
 * when it is tapped. A tap goes to the custom view if that is a control, otherwise to the stored
 * action.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                        Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->image_ = std::move(image);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->systemItem_ = system;
  item->action_ = std::move(action);
  // System items without a case here, such as Compose or the two spaces, keep an empty title and
  // are told apart by systemItem_ alone.
  switch (system) {
    case BarButtonSystemItem::Done: item->title_ = "Done"; item->style_ = BarButtonItemStyle::Done; break;
    case BarButtonSystemItem::Cancel: item->title_ = "Cancel"; break;
    case BarButtonSystemItem::Edit: item->title_ = "Edit"; break;
    case BarButtonSystemItem::Save: item->title_ = "Save"; item->style_ = BarButtonItemStyle::Done; break;
    case BarButtonSystemItem::Add: item->title_ = "+"; break;
    case BarButtonSystemItem::Refresh: item->title_ = "\u21BB"; break;
    case BarButtonSystemItem::Stop: item->title_ = "\u2715"; break;
    case BarButtonSystemItem::Action: item->title_ = "\u2191"; break;
    default: break;
  }
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
  auto item = withSystemItem(BarButtonSystemItem::FixedSpace, {});
  item->width_ = width;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
  return withSystemItem(BarButtonSystemItem::FlexibleSpace, {});
}

bool BarButtonItem::isSpace() const {
  return systemItem_ == BarButtonSystemItem::FixedSpace || systemItem_ == BarButtonSystemItem::FlexibleSpace;
}

void BarButtonItem::tap() {
  if (!enabled_) return;
  // The action may drop the last outside reference to this item; this one keeps it alive until
  // tap() returns. It needs an item owned by a shared_ptr, as the factories make.
  auto keep = shared_from_this();
  // A control as custom view takes the tap whole: action_ is not run, even when the control is
  // disabled. Any other custom view leaves the tap to action_.
  if (auto control = std::dynamic_pointer_cast<Control>(customView_)) {
    if (control->isEnabled()) control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    return;
  }
  if (action_) action_(*this);
}

}  // namespace ui
