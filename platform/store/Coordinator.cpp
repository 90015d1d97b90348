#include "platform/store/Coordinator.h"

#include <random>

namespace store {

namespace {

// A random store identity, so that URIs of an earlier store (an earlier launch, or a store torn
// down by a test) never resolve in this one.
std::string makeStoreIdentifier() {
  std::random_device device;
  std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) text += '-';
    text += kHex[generator() & 0xF];
  }
  return text;
}

}  // namespace

Coordinator::Coordinator(std::shared_ptr<const Model> model)
    : model_(std::move(model)), storeIdentifier_(makeStoreIdentifier()) {}

std::optional<ObjectID> Coordinator::managedObjectIDForURIRepresentation(
    std::string_view uri) const {
  auto parts = ObjectURI::parse(uri);
  if (!parts || parts->storeIdentifier != storeIdentifier_) return std::nullopt;
  const EntityDescription* entity = model_->entity(parts->entityName);
  if (!entity || parts->number == 0 || parts->number > lastNumber_.load()) return std::nullopt;
  return ObjectID(entity, storeIdentifier_, parts->number, parts->temporary);
}

}  // namespace store
