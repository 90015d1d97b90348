#pragma once

#include <string>

#include "platform/ui/Storyboard.h"

// Pushes the destination onto the source's navigation stack without animation.
// Registered with ui::Storyboard::registerSegue(storyboard, scene, identifier, KVNoAnimationPushSegue::segueTo("Scene")).
class KVNoAnimationPushSegue : public ui::StoryboardSegue {
 public:
  using ui::StoryboardSegue::StoryboardSegue;
  void perform() override;

  // A storyboard segue of this kind to the scene.
  static ui::Storyboard::Segue segueTo(std::string destinationScene) {
    ui::Storyboard::Segue segue;
    segue.destinationScene = std::move(destinationScene);
    segue.kind = ui::SegueKind::Custom;
    segue.performer = [](ui::StoryboardSegue& performed) {
      KVNoAnimationPushSegue(performed.identifier(), performed.sourceViewController(), performed.destinationViewController())
          .perform();
    };
    return segue;
  }
};
