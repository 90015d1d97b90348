/*
 * Turns C++ types into plain class names and keeps a process-wide map from such names to factories
 * that create view controllers.
 */
#include "Source/shell/module/MTClassRegistry.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/ui/ViewController.h"

namespace {

std::map<std::string, MTClassRegistry::ViewControllerFactory>& viewControllerClasses() {
  // Built on first use, so it is ready even for a registration made during static initialization.
  static std::map<std::string, MTClassRegistry::ViewControllerFactory> classes;
  return classes;
}

}  // namespace

std::string MTClassRegistry::className(const std::type_info& type) {
  int status = 0;
  // The result is malloc-allocated, hence the copy into name and then free, which accepts null.
  // For example, "app::Foo<ns::Bar>" is cut to "app::Foo" and then to "Foo".
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Template arguments never name a module's class; keep the outer name's last component.
  if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
  if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
  return name;
}

void MTClassRegistry::registerViewControllerClass(const std::string& name, ViewControllerFactory factory) {
  // A repeated name replaces the earlier factory; an empty factory is ignored, so a found entry
  // can be called unchecked.
  if (factory) viewControllerClasses()[name] = std::move(factory);
}

bool MTClassRegistry::hasViewControllerClass(const std::string& name) {
  return viewControllerClasses().count(name) > 0;
}

std::shared_ptr<ui::ViewController> MTClassRegistry::instantiateViewControllerOfClass(const std::string& name) {
  auto it = viewControllerClasses().find(name);
  if (it == viewControllerClasses().end()) return nullptr;
  return it->second();
}

void MTClassRegistry::clearRegistry() { viewControllerClasses().clear(); }
