#pragma once

#include <memory>
#include <typeinfo>

#include "platform/ui/NavigationController.h"

// Whether a screen of a class is on a view controller's navigation stack.
class UIViewControllerStack {
 public:
  // Any screen of the receiver's navigation stack, from the top down, is a T (or a subclass).
  template <class T>
  static bool findClassInNavigation(const ui::ViewController& receiver) {
    auto navigation = receiver.navigationController();
    if (!navigation) return false;
    auto stack = navigation->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (dynamic_cast<const T*>(it->get())) return true;
    }
    return false;
  }
  // The same with the receiver's own class.
  static bool findSelfInNavigation(const ui::ViewController& receiver) {
    auto navigation = receiver.navigationController();
    if (!navigation) return false;
    auto stack = navigation->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      const ui::ViewController& shown = **it;
      if (typeid(shown) == typeid(receiver)) return true;
    }
    return false;
  }
};
