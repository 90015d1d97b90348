#include "Source/shell/module/KVContainerSwitchSegue.h"

#include "Source/shell/module/KVContainerViewController.h"
#include "platform/ui/View.h"

void KVContainerSwitchSegue::perform() {
  auto source = std::dynamic_pointer_cast<KVContainerViewController>(sourceViewController());
  auto destination = destinationViewController();
  if (!source || !destination) return;
  if (auto current = source->currentViewController()) {
    current->willMoveToParentViewController(nullptr);
    if (current->isViewLoaded()) current->view()->removeFromSuperview();
    current->removeFromParentViewController();
  }
  source->setCurrentViewController(destination);
  auto container = source->container();
  auto view = destination->view();
  view->setFrame(container ? container->bounds() : ui::Rect{});
  // The rotation hook reaches only the window's root screen: the child follows the area's size, also
  // when the device turns while another screen covers the container.
  view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  source->addChildViewController(destination);
  if (container) container->addSubview(view);
  view->setAlpha(0);
  std::weak_ptr<ui::ViewController> weakSource = source;
  ui::View::animate(0.3, 0, ui::AnimationOption::CurveEaseOut, [view] { view->setAlpha(1); },
                    [destination, weakSource](bool) { destination->didMoveToParentViewController(weakSource.lock()); });
}
