#pragma once

#include <memory>

#include "Source/shell/module/KVViewController.h"

namespace foundation {
class Timer;
}

// A short full-screen message that goes away by itself 2.0 s after it appears.
class KVFlashModalBaseViewController : public KVViewController {
 public:
  static constexpr double kDismissDelay = 2.0;

  ~KVFlashModalBaseViewController() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Stops the pending dismissal.
  virtual void dismissFlashController();
  const std::shared_ptr<foundation::Timer>& dismissTimer() const { return dismissTimer_; }

 private:
  void stopTimer();
  std::shared_ptr<foundation::Timer> dismissTimer_;
};
