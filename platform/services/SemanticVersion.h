#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// A version text read by the Semantic Versioning 2.0.0 rules: MAJOR.MINOR.PATCH, an optional
// pre-release ("-alpha.1") and optional build metadata ("+build.5"). Numeric parts have no
// leading zeros and may be of any length. A text that breaks a rule gives an invalid version,
// which is ordered against nothing.
class SemanticVersion {
 public:
  // An invalid version.
  SemanticVersion() = default;
  static SemanticVersion parse(std::string_view text);

  bool isValid() const { return valid_; }
  // The numeric parts as their decimal text ("" while invalid).
  const std::string& major() const { return major_; }
  const std::string& minor() const { return minor_; }
  const std::string& patch() const { return patch_; }
  const std::vector<std::string>& preRelease() const { return preRelease_; }
  const std::vector<std::string>& buildMetadata() const { return build_; }
  // The text it was read from.
  const std::string& text() const { return text_; }

  // Precedence (build metadata does not count); unordered when either side is invalid.
  std::partial_ordering compare(const SemanticVersion& other) const;
  std::partial_ordering operator<=>(const SemanticVersion& other) const { return compare(other); }
  // Equal precedence, both valid.
  bool operator==(const SemanticVersion& other) const { return compare(other) == 0; }

 private:
  bool valid_ = false;
  std::string text_;
  std::string major_;
  std::string minor_;
  std::string patch_;
  std::vector<std::string> preRelease_;
  std::vector<std::string> build_;
};

}  // namespace services
