/*
 * Writes an object identity as URI text and splits such text back into store, entity name, number
 * and temporary flag, without looking up whether the store or entity exists.
 */
#include "platform/store/ObjectID.h"

#include <charconv>

#include "platform/store/EntityDescription.h"

namespace store {

namespace {
constexpr std::string_view kScheme = "x-mcstore://";
}

std::string ObjectID::URIRepresentation() const {
  if (!entity_) return {};
  std::string uri(kScheme);
  uri += storeIdentifier_;
  uri += '/';
  uri += entity_->name();
  uri += '/';
  uri += temporary_ ? 't' : 'p';
  uri += std::to_string(number_);
  return uri;
}

std::optional<ObjectURI> ObjectURI::parse(std::string_view uri) {
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const auto firstSlash = uri.find('/');
  if (firstSlash == std::string_view::npos || firstSlash == 0) return std::nullopt;
  const auto lastSlash = uri.rfind('/');
  // A single slash leaves no room for an entity name between the store and the reference.
  if (lastSlash == firstSlash) return std::nullopt;
  ObjectURI parts;
  parts.storeIdentifier = std::string(uri.substr(0, firstSlash));
  parts.entityName = std::string(uri.substr(firstSlash + 1, lastSlash - firstSlash - 1));
  std::string_view reference = uri.substr(lastSlash + 1);
  // The name is everything between the first and last slash, so "S/A/B/p1" yields "A/B" and is
  // refused here. The reference needs its letter and at least one digit.
  if (parts.entityName.empty() || parts.entityName.find('/') != std::string::npos ||
      reference.size() < 2 || (reference[0] != 'p' && reference[0] != 't')) {
    return std::nullopt;
  }
  parts.temporary = reference[0] == 't';
  reference.remove_prefix(1);
  for (char c : reference) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  auto [end, error] =
      std::from_chars(reference.data(), reference.data() + reference.size(), parts.number);
  // Digits alone can still overflow: 18446744073709551616 is one past the 64-bit range and gives
  // no result.
  if (error != std::errc() || end != reference.data() + reference.size()) return std::nullopt;
  return parts;
}

}  // namespace store
