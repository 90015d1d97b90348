/*
 * Plain data for one row of the account list: what it shows and the number of the action a tap
 * runs. The factories fill the private fields, and the public getters only read them.
 */
#pragma once

#include <memory>
#include <string>

// What an account action does.
enum MTUserAccountActionType : unsigned {
  MTUserAccountActionChangeMerchant = 0,
  MTUserAccountActionChangePlace = 1,
  MTUserAccountActionSettings = 2,
  MTUserAccountActionLogout = 3,
};

// One entry of the account pop-over's list.
class MTUserAccountActionDO {
 public:
  static std::shared_ptr<MTUserAccountActionDO> userAccountActiontWithTitle(const std::string& title, unsigned action);
  static std::shared_ptr<MTUserAccountActionDO> userAccountActiontWithTitle(const std::string& title,
                                                                            const std::string& subtitle,
                                                                            unsigned action);

  const std::string& title() const { return title_; }
  const std::string& subtitle() const { return subtitle_; }
  bool hasSubtitle() const { return hasSubtitle_; }
  unsigned action() const { return action_; }

 private:
  std::string title_;
  std::string subtitle_;
  bool hasSubtitle_ = false;
  // Held as a plain unsigned, so a number outside the enum is possible; didSelectItem ignores such
  // a value in its default branch.
  unsigned action_ = 0;
};
