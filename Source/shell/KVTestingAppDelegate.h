#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

// The delegate of a process that runs as a test host: its launch does nothing (no window, no
// object store, no tracking, no crash reporter) and answers true; it answers no other callback.
class KVTestingAppDelegate : public ui::ApplicationDelegate {
 public:
  bool didFinishLaunching(const std::map<std::string, std::string>&) override { return true; }
  // Never filled.
  std::shared_ptr<ui::Window> window() const override { return window_; }

 private:
  std::shared_ptr<ui::Window> window_;
};
