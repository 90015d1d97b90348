/*
 * Hosts one child screen inside an area of its own view. loadView() makes sure the area exists
 * before viewDidLoad() performs the default segue, because the segue reads container() to size and
 * place the child. The area and the current child are held weakly here, so both accessors can
 * return null.
 */
#include "Source/shell/module/KVContainerViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace {

// The UI kit's close item: the image "ic_cancel" tinted dark grey.
std::shared_ptr<ui::BarButtonItem> closeBarButtonItem(ui::BarButtonItem::Action action) {
  auto image = ui::Image::named("ic_cancel");
  if (image) image = image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate);
  auto item = ui::BarButtonItem::withImage(image, ui::BarButtonItemStyle::Plain, std::move(action));
  item->setTintColor(UIColorMerchant::MTDarkGrayColor());
  item->setAccessibilityLabel(KVLocalizedString("accessibility_close"));
  return item;
}

}  // namespace

void KVContainerViewController::loadView() {
  KVViewController::loadView();
  // An area set earlier through setContainer() is kept.
  if (container()) return;
  auto root = view();
  auto area = std::make_shared<ui::View>(root->bounds());
  area->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  // The root must take the area first: container_ is weak and would expire when this function
  // returns.
  root->addSubview(area);
  container_ = area;
}

void KVContainerViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  if (childViewControllers().empty() && defaultSegueIdentifier_) {
    performSegue(*defaultSegueIdentifier_, sharedAs<KVContainerViewController>());
  }
}

void KVContainerViewController::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation, double) {
  auto current = currentViewController();
  auto area = container();
  // Bounds, not frame, because the child's frame is in the area's own coordinates.
  if (current && area) current->view()->setFrame(area->bounds());
}

void KVContainerViewController::addDismissBarButton() {
  // A weak capture keeps the close item, which this screen's navigation item holds, from keeping
  // the screen alive.
  std::weak_ptr<KVContainerViewController> weak = sharedAs<KVContainerViewController>();
  navigationItem()->setLeftBarButtonItem(closeBarButtonItem([weak](ui::BarButtonItem&) {
    if (auto self = weak.lock()) self->dismissView();
  }));
}

void KVContainerViewController::dismissView() { dismiss(true); }
