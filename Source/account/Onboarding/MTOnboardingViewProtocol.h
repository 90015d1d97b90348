#pragma once

// The onboarding screen as its presenter sees it (it asks nothing of it but to close, which
// every module screen does).
class MTOnboardingViewProtocol {
 public:
  virtual ~MTOnboardingViewProtocol() = default;
};
