#pragma once

#include <string>

class MTWriteMessagePopupViewController;

// What the write-message pop-up tells its owner; both optional (the defaults answer that the
// owner does not take the message, and the pop-up closes itself).
class MTWriteMessagePopupViewControllerDelegate {
 public:
  virtual ~MTWriteMessagePopupViewControllerDelegate() = default;
  virtual bool respondsToActionButton() const { return false; }
  virtual bool respondsToCancelButton() const { return false; }
  virtual void writeMessagePopupViewControllerDidPressActionButtonWithMessage(MTWriteMessagePopupViewController& popup,
                                                                            const std::string& message) {
    (void)popup; (void)message;
  }
  virtual void writeMessagePopupViewControllerDidPressCancelButtonWithMessage(MTWriteMessagePopupViewController& popup,
                                                                            const std::string& message) {
    (void)popup; (void)message;
  }
};
