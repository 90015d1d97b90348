/*
 * Builds the entries for the account list. The variant with a subtitle starts from the plain one
 * and adds to it, so title and action are set in one place.
 */
#include "Source/account/AccountActions/MTUserAccountActionDO.h"

std::shared_ptr<MTUserAccountActionDO> MTUserAccountActionDO::userAccountActiontWithTitle(const std::string& title,
                                                                                          unsigned action) {
  auto item = std::make_shared<MTUserAccountActionDO>();
  item->title_ = title;
  item->action_ = action;
  return item;
}

std::shared_ptr<MTUserAccountActionDO> MTUserAccountActionDO::userAccountActiontWithTitle(const std::string& title,
                                                                                          const std::string& subtitle,
                                                                                          unsigned action) {
  auto item = userAccountActiontWithTitle(title, action);
  item->subtitle_ = subtitle;
  // An empty subtitle counts as none; rows take their height and the subtitle's visibility from
  // this flag, not from the text.
  item->hasSubtitle_ = !subtitle.empty();
  return item;
}
