#pragma once

#include <memory>

namespace ui {
class Window;
}

// The application-wide style applied at launch. The application style installs itself with
// setShared(); until then nothing is applied.
class KVStyleManagerProtocol {
 public:
  virtual ~KVStyleManagerProtocol() = default;
  virtual void globalAppCustomization(const std::shared_ptr<ui::Window>& window) = 0;

  static KVStyleManagerProtocol& shared();
  // Null puts the stand-in back.
  static void setShared(std::shared_ptr<KVStyleManagerProtocol> manager);
};
