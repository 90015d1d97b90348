#pragma once

#include <memory>
#include <string>

#include "Source/shell/module/MTAbstractPresenter.h"

namespace ui {
class ViewController;
}

// The module the application shows for a feature whose screens are not part of the build: a
// screen with the feature's title and a line saying so. The application installs it as the
// router's fallback (MTRouterModules::setFallbackFactory), so that the menu, the floating action
// button and links lead somewhere visible.
class MTFeaturePlaceholderPresenter : public MTAbstractPresenter {
 public:
  static constexpr const char* kScreenClassName = "MTFeaturePlaceholderViewController";

  explicit MTFeaturePlaceholderPresenter(std::string presenterClass);
  std::string className() const override { return "MTFeaturePlaceholderPresenter"; }
  const std::string& presenterClass() const { return presenterClass_; }
  // The feature's title (localised) for a presenter class; empty for one the menu and the
  // buttons do not name.
  static std::string titleForPresenterClass(const std::string& presenterClass);
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override;
  // The dashboard's stand-in shows the floating action button, as the dashboard does.
  bool shouldShowActionView() const override { return presenterClass_ == "MTDashboardPresenter"; }

 private:
  std::string presenterClass_;
};
