#pragma once

#include <string>

#include "platform/ui/Storyboard.h"

// Swaps the child of a KVContainerViewController (the source) for the destination: the old
// child leaves at once, the new one fades in over 0.3 s and is told of its parent afterwards.
// Registered with ui::Storyboard::registerSegue(storyboard, scene, identifier, KVContainerSwitchSegue::segueTo("Scene")).
class KVContainerSwitchSegue : public ui::StoryboardSegue {
 public:
  using ui::StoryboardSegue::StoryboardSegue;
  void perform() override;

  // A storyboard segue of this kind to the scene.
  static ui::Storyboard::Segue segueTo(std::string destinationScene) {
    ui::Storyboard::Segue segue;
    segue.destinationScene = std::move(destinationScene);
    segue.kind = ui::SegueKind::Custom;
    segue.performer = [](ui::StoryboardSegue& performed) {
      KVContainerSwitchSegue(performed.identifier(), performed.sourceViewController(), performed.destinationViewController())
          .perform();
    };
    return segue;
  }
};
