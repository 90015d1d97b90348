/*
 * Pushes the destination at once, or does nothing when the source has no navigation controller or
 * the destination is missing.
 */
#include "Source/shell/module/KVNoAnimationPushSegue.h"

#include "platform/ui/NavigationController.h"

void KVNoAnimationPushSegue::perform() {
  auto source = sourceViewController();
  auto navigation = source ? source->navigationController() : nullptr;
  if (navigation && destinationViewController()) navigation->pushViewController(destinationViewController(), false);
}
