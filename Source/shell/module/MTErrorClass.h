#pragma once

#include <string>
#include <type_traits>

#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/module/MTClassRegistry.h"

// An error class as a value: what a data manager answers when asked for its module's error class.
class MTErrorClass {
 public:
  template <class E>
  static MTErrorClass of() {
    static_assert(std::is_base_of_v<MTAbstractError, E>, "a module's error class derives from MTAbstractError");
    return MTErrorClass(MTClassRegistry::className<E>());
  }

  const std::string& name() const { return name_; }
  // The domain of the class's errors.
  std::string defaultDomain() const { return MTAbstractError::defaultDomainForClassName(name_); }
  bool operator==(const MTErrorClass&) const = default;

 private:
  explicit MTErrorClass(std::string name) : name_(std::move(name)) {}
  std::string name_;
};
