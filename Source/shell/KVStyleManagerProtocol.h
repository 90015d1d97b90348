#pragma once

#include <memory>

namespace ui {
class Window;
}

// The application-wide style applied at launch (KVStyleManager unless another is installed).
class KVStyleManagerProtocol {
 public:
  virtual ~KVStyleManagerProtocol() = default;
  virtual void globalAppCustomization(const std::shared_ptr<ui::Window>& window) = 0;

  static KVStyleManagerProtocol& shared();
  // Null puts KVStyleManager back.
  static void setShared(std::shared_ptr<KVStyleManagerProtocol> manager);
};
