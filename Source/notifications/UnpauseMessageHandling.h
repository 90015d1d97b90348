#pragma once

#include <string>

// What the messages manager asks of the un-pause module's presenter (registered with the
// router as "UnpausePresenter" by the growth tools): it takes over an "UNPAUSE" message.
class UnpauseMessageHandling {
 public:
  static constexpr const char* kPresenterClass = "UnpausePresenter";
  virtual ~UnpauseMessageHandling() = default;
  virtual void setMessageUUID(const std::string& identifier) = 0;
  virtual void eventHandleUnpauseMessage() = 0;
};
