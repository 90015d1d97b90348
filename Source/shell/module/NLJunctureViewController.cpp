/*
 * Runs the preparations registered for a screen's segues; without a juncture controller, as before
 * awakeFromNib, a segue goes ahead unprepared.
 */
#include "Source/shell/module/NLJunctureViewController.h"

#include "platform/ui/Storyboard.h"

void NLJunctureViewController::awakeFromNib() {
  ui::ViewController::awakeFromNib();
  junctureController_ = NLJunctureController::junctureController();
}

void NLJunctureViewController::prepareForSegue(ui::StoryboardSegue& segue, const std::shared_ptr<void>&) {
  if (junctureController_) junctureController_->prepareForSegue(&segue);
}
