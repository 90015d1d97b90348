/*
 * Reads a version text into its parts and ranks two versions. parse peels the text from the right,
 * first the build metadata after "+", then the pre-release after "-", until three numbers remain.
 * The parts are stored only once the whole text has passed, so a failed version holds its text and
 * nothing else. Numbers stay decimal text, so none can overflow, and compare relies on parse
 * having refused leading zeros.
 */
#include "platform/services/SemanticVersion.h"

#include <algorithm>

namespace services {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool isNumeric(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// A numeric identifier: digits only, no leading zero unless it is "0".
bool isNumericIdentifier(std::string_view text) {
  return isNumeric(text) && (text.size() == 1 || text.front() != '0');
}

// Splits at "." into identifiers of [0-9A-Za-z-], none empty.
bool splitIdentifiers(std::string_view text, std::vector<std::string>& out) {
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty text, a dot at either end and two dots in a row each give an empty part and fail
    // here; out then still holds the identifiers before it, so callers drop it on failure.
    if (part.empty() || !std::all_of(part.begin(), part.end(), isIdentifierChar)) return false;
    out.emplace_back(part);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Numbers of any length without leading zeros: the longer is larger, else bytewise.
std::strong_ordering compareNumbers(const std::string& a, const std::string& b) {
  // Length may decide because neither side has leading zeros: "10" beats "9" here, while a
  // bytewise comparison would put "9" ahead.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compareIdentifiers(const std::string& a, const std::string& b) {
  const bool numericA = isNumeric(a);
  const bool numericB = isNumeric(b);
  if (numericA && numericB) return compareNumbers(a, b);
  if (numericA) return std::strong_ordering::less;  // numeric identifiers rank below others
  if (numericB) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

SemanticVersion SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  version.text_ = std::string(text);

  std::string_view rest = text;
  std::vector<std::string> build;
  // "+" is cut first because build identifiers may contain "-": in "1.0.0+a-b" a search for "-"
  // first would split the build metadata.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    if (!splitIdentifiers(rest.substr(plus + 1), build)) return version;
    rest = rest.substr(0, plus);
  }
  std::vector<std::string> preRelease;
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    if (!splitIdentifiers(rest.substr(dash + 1), preRelease)) return version;
    for (const auto& identifier : preRelease) {
      // Build identifiers are not held to this, since compare does not rank them: "1.0.0-01" is
      // invalid, "1.0.0+01" is valid.
      if (isNumeric(identifier) && !isNumericIdentifier(identifier)) return version;
    }
    rest = rest.substr(0, dash);
  }
  std::vector<std::string> core;
  if (!splitIdentifiers(rest, core) || core.size() != 3) return version;
  for (const auto& number : core) {
    if (!isNumericIdentifier(number)) return version;
  }

  version.valid_ = true;
  version.major_ = core[0];
  version.minor_ = core[1];
  version.patch_ = core[2];
  version.preRelease_ = std::move(preRelease);
  version.build_ = std::move(build);
  return version;
}

std::partial_ordering SemanticVersion::compare(const SemanticVersion& other) const {
  // An invalid version is therefore not equal even to itself.
  if (!valid_ || !other.valid_) return std::partial_ordering::unordered;
  for (auto order : {compareNumbers(major_, other.major_), compareNumbers(minor_, other.minor_),
                     compareNumbers(patch_, other.patch_)}) {
    if (order != 0) return order;
  }
  // A pre-release ranks below the release itself.
  if (preRelease_.empty() || other.preRelease_.empty()) {
    if (preRelease_.empty() && other.preRelease_.empty()) return std::partial_ordering::equivalent;
    return preRelease_.empty() ? std::partial_ordering::greater : std::partial_ordering::less;
  }
  const std::size_t common = std::min(preRelease_.size(), other.preRelease_.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto order = compareIdentifiers(preRelease_[i], other.preRelease_[i]); order != 0) return order;
  }
  // With all shared identifiers equal the longer list wins: "1.0.0-alpha" ranks below
  // "1.0.0-alpha.1".
  return preRelease_.size() <=> other.preRelease_.size();
}

}  // namespace services
