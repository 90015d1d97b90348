#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

namespace ui {
class ViewController;
}

// Names of types and the few classes that are found by name at run time.
//
// Modules are linked at compile time (see MTPresenter); what is still looked up by a name that
// arrives as text (a storyboard scene identifier that turns out to be a class name) is answered
// by this registry. A class registers itself once, usually beside its storyboard scenes:
//
//   MTClassRegistry::registerViewControllerClass<KVVoucherViewController>();
class MTClassRegistry {
 public:
  using ViewControllerFactory = std::function<std::shared_ptr<ui::ViewController>()>;

  // The unqualified name of a type ("MTDealsError"), as page names and domains use it.
  static std::string className(const std::type_info& type);
  template <class T>
  static std::string className() {
    return className(typeid(T));
  }

  // A view controller class made by name with its plain initialiser (no nib, no bundle).
  template <class T>
  static void registerViewControllerClass() {
    registerViewControllerClass(className<T>(), [] { return std::make_shared<T>(); });
  }
  static void registerViewControllerClass(const std::string& name, ViewControllerFactory factory);
  static bool hasViewControllerClass(const std::string& name);
  // A new instance of the class of that name; none when no such class is registered.
  static std::shared_ptr<ui::ViewController> instantiateViewControllerOfClass(const std::string& name);
  // Forgets every registration (tests).
  static void clearRegistry();
};
