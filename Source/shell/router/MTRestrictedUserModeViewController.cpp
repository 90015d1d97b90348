#include "Source/shell/router/MTRestrictedUserModeViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

void MTRestrictedUserModeViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  auto& texts = KVLocalizationManager::sharedInstance();
  auto root = view();
  root->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  setTitle(texts.localizedStringForKey("restricted_user_title"));
  auto message = std::make_shared<ui::Label>(ui::Rect(40, 0, root->width() - 80, root->height()));
  message->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  message->setNumberOfLines(0);
  message->setTextAlignment(ui::TextAlignment::Center);
  message->setTextColor(UIColorMerchant::MTDarkGrayColor());
  if (auto font = UIFontRedemption1::MTRegularFontWithSize(17)) message->setFont(*font);
  message->setText(texts.localizedStringForKey("restricted_user_message"));
  message->setAccessibilityIdentifier("restricted_user_message");
  root->addSubview(message);
}
