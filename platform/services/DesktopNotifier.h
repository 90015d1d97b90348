#pragma once

#include <functional>
#include <memory>
#include <string>

namespace services {

// The desktop's notification service through libnotify, loaded at run time so that neither the
// build nor a machine without a desktop needs it. Clicks arrive through GLib's main context,
// which a timer of the run loop turns while notifications are up. Main thread.
class DesktopNotifier {
 public:
  // None when the library or a session bus is missing, or the service does not answer.
  static std::unique_ptr<DesktopNotifier> open(const std::string& applicationName);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows a notification; `onClick` runs when the user opens it.
  bool show(const std::string& summary, const std::string& body, std::function<void()> onClick);
  // Takes every shown notification off the desktop.
  void closeAll();

  struct Library;
  // Use open().
  explicit DesktopNotifier(std::unique_ptr<Library> library);

 private:
  std::unique_ptr<Library> library_;
};

}  // namespace services
