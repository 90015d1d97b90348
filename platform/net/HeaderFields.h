#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// HTTP header fields in the order they were set; names compare without regard to case.
class HeaderFields {
 public:
  using Field = std::pair<std::string, std::string>;

  std::optional<std::string> value(std::string_view name) const;
  bool contains(std::string_view name) const { return value(name).has_value(); }
  // Replaces every earlier value of the name.
  void set(std::string_view name, std::string value);
  // Appends to an existing value with "," between them, as the platform does.
  void add(std::string_view name, std::string_view value);
  void remove(std::string_view name);

  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  bool operator==(const HeaderFields&) const = default;

 private:
  std::vector<Field> fields_;
};

bool headerNamesEqual(std::string_view a, std::string_view b);

}  // namespace net
