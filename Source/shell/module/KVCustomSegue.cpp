/*
 * Pushes with a 0.25 s layer transition on the navigation controller's view; without a navigation
 * controller or a destination nothing happens.
 */
#include "Source/shell/module/KVCustomSegue.h"

#include "platform/ui/LayerAnimation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

void KVCustomSegue::perform() {
  auto source = sourceViewController();
  auto navigation = source ? source->navigationController() : nullptr;
  if (!navigation || !destinationViewController()) return;
  auto transition = ui::LayerAnimation::transition("push", "fromBottom", 0.25);
  transition.timing = ui::TimingFunction::EaseInEaseOut;
  navigation->view()->layer()->addAnimation(transition, "transition");
  // Unanimated, so that the layer transition is the only movement.
  navigation->pushViewController(destinationViewController(), false);
}
