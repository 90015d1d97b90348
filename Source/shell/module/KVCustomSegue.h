#pragma once

#include <string>

#include "platform/ui/Storyboard.h"

// Pushes the destination onto the source's navigation stack sliding up from the bottom.
// Registered with ui::Storyboard::registerSegue(storyboard, scene, identifier, KVCustomSegue::segueTo("Scene")).
class KVCustomSegue : public ui::StoryboardSegue {
 public:
  using ui::StoryboardSegue::StoryboardSegue;
  void perform() override;

  // A storyboard segue of this kind to the scene.
  static ui::Storyboard::Segue segueTo(std::string destinationScene) {
    ui::Storyboard::Segue segue;
    segue.destinationScene = std::move(destinationScene);
    segue.kind = ui::SegueKind::Custom;
    segue.performer = [](ui::StoryboardSegue& performed) {
      KVCustomSegue(performed.identifier(), performed.sourceViewController(), performed.destinationViewController())
          .perform();
    };
    return segue;
  }
};
