#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/FormField.h"

namespace ui {

// A form's model: it lists its fields and holds their values. The values live in a map by key
// unless a model keeps them elsewhere (override valueForKey and setValueForKey).
class Form {
 public:
  virtual ~Form() = default;
  virtual std::vector<FormField> fields() = 0;

  virtual FormValue valueForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? FormValue{} : it->second;
  }
  virtual void setValueForKey(const std::string& key, const FormValue& value) { values_[key] = value; }

  // What a label or long-text row shows for the key; none: the value as text.
  virtual std::optional<std::string> fieldDescription(const std::string& key) {
    (void)key;
    return std::nullopt;
  }

 private:
  std::map<std::string, FormValue> values_;
};

}  // namespace ui
