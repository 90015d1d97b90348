#pragma once

#include <memory>

#include "Source/shell/module/NLJunctureController.h"
#include "platform/ui/ViewController.h"

// A screen whose segues run the preparations of its juncture controller. The controller exists
// only for screens loaded from a storyboard (made in awakeFromNib).
class NLJunctureViewController : public ui::ViewController {
 public:
  void awakeFromNib() override;
  // Hands the segue to the juncture controller.
  void prepareForSegue(ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) override;

  const std::shared_ptr<NLJunctureController>& junctureController() const { return junctureController_; }
  void setJunctureController(std::shared_ptr<NLJunctureController> controller) {
    junctureController_ = std::move(controller);
  }

 private:
  std::shared_ptr<NLJunctureController> junctureController_;
};
