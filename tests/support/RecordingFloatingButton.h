#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Source/shell/module/MTFloatingActionViewProtocol.h"

namespace feature_testing {

// The shared floating action button as a recorder: "show", "dismiss", "hidden:<a,b>".
class RecordingFloatingButton : public MTFloatingActionViewProtocol {
 public:
  explicit RecordingFloatingButton(bool visible) : visible_(visible) {}
  bool isVisible() const override { return visible_; }
  void show(std::function<void(bool)> completion) override {
    calls.push_back("show");
    visible_ = true;
    if (completion) completion(true);
  }
  void dismiss(std::function<void()> completion) override {
    calls.push_back("dismiss");
    visible_ = false;
    if (completion) completion();
  }
  void setHiddenOptions(std::vector<std::string> options) override {
    std::string joined;
    for (const auto& option : options) joined += (joined.empty() ? "" : ",") + option;
    calls.push_back("hidden:" + joined);
  }
  // Shown or hidden by a screen that is not under test: no call written down.
  void setVisible(bool visible) { visible_ = visible; }

  std::vector<std::string> calls;

 private:
  bool visible_;
};

}  // namespace feature_testing
