#pragma once

#include <memory>
#include <string>

// One row of the help actions: its title (a localisation key) and what it does.
class MTConfigActionDO {
 public:
  static constexpr unsigned kFAQ = 0;
  static constexpr unsigned kContactSupport = 1;
  static constexpr unsigned kGettingStarted = 2;

  static std::shared_ptr<MTConfigActionDO> configActiontWithTitle(const std::string& title, unsigned action);

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  unsigned action() const { return action_; }
  void setAction(unsigned action) { action_ = action; }

 private:
  std::string title_;
  unsigned action_ = 0;
};
