#include "Source/feedback/FeedbackList/MTTextSharer.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

bool MTTextSharer::shareText(const std::string& text, const std::shared_ptr<ui::ViewController>& from,
                             const std::shared_ptr<ui::View>& sender) {
  if (!from) return false;
  // What this desktop can do with the text: show it and copy it.
  ui::ActivityViewController::Labels labels;
  labels.title = KVLocalizedString("dashboard_feedback_share");
  labels.copy = KVLocalizedString("feedback_share_copy");
  labels.cancel = KVLocalizedString("general_general_cancel");
  auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{text}, labels);
  if (sheet->modalPresentationStyle() == ui::ModalPresentationStyle::Popover) {
    if (auto popover = sheet->popoverPresentationController()) {
      popover->setSourceView(sender);
      if (sender) {
        popover->setPermittedArrowDirections(ui::PopoverArrowDirection::Up | ui::PopoverArrowDirection::Down);
        popover->setSourceRect(sender->bounds());
      }
    }
  }
  // The floating button stays above what is presented: it goes while the sheet shows, as it
  // does for the screens that prefer it hidden, and comes back when the sheet goes.
  auto button = MTFloatingActionViewProtocol::sharedView();
  if (button && button->isVisible()) {
    button->dismiss({});
    std::weak_ptr<MTFloatingActionViewProtocol> weakButton = button;
    sheet->setCompletion([weakButton](const std::string&, bool) {
      if (auto shown = weakButton.lock()) shown->show({});
    });
  }
  from->present(sheet, true);
  return true;
}

bool MTTextSharer::tweetText(const std::string&, const std::shared_ptr<ui::ViewController>&,
                             const std::shared_ptr<ui::View>&) {
  return false;
}
