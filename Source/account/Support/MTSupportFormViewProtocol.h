#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// A support form's view, on either idiom.
class MTSupportFormViewProtocol {
 public:
  virtual ~MTSupportFormViewProtocol() = default;
  virtual void showSupportFormFrom(const std::shared_ptr<ui::ViewController>& from) = 0;
  // Closes the form; the completion runs once it is gone.
  virtual void dismissSupportForm(std::function<void()> completion = {}) = 0;
  // Shows a controller of the module (the composer, the sent alert) over the form.
  virtual void presentModuleViewController(const std::shared_ptr<ui::ViewController>& controller) = 0;
};
