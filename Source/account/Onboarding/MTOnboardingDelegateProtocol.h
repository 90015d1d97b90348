#pragma once

// Told that the tour is over: finished, skipped, or not due and so never shown.
class MTOnboardingDelegateProtocol {
 public:
  virtual ~MTOnboardingDelegateProtocol() = default;
  virtual void didFinishOnboarding() = 0;
};
