#pragma once

#include <memory>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The full-screen placeholder a screen shows over its content while its first data arrives:
// a status label and an activity indicator, from the nib "LoadingView".
class LoadingView : public ui::View {
 public:
  using ui::View::View;
  // The nib's first top-level object when it is a loading view; none otherwise.
  static std::shared_ptr<LoadingView> loadingView();
  // Builds the nib "LoadingView" in code (registered on first use of loadingView()).
  static void registerNib();

  std::shared_ptr<ui::Label> statusLabel() const { return statusLabel_.lock(); }
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator() const { return activityIndicator_.lock(); }

  void awakeFromNib();
  void customize();
  void startAnimating();
  void stopAnimating();

 private:
  std::weak_ptr<ui::Label> statusLabel_;
  std::weak_ptr<ui::ActivityIndicatorView> activityIndicator_;
};
