#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/EntityDescription.h"
#include "platform/store/ObjectID.h"

namespace store {

// The in-memory store behind the contexts: the model, the store's identity and the numbering
// of objects, so that identities and their URIs are unique across contexts.
class Coordinator {
 public:
  explicit Coordinator(std::shared_ptr<const Model> model);

  const Model& model() const { return *model_; }
  const std::shared_ptr<const Model>& sharedModel() const { return model_; }
  const std::string& storeIdentifier() const { return storeIdentifier_; }
  std::uint64_t nextObjectNumber() { return ++lastNumber_; }

  // The identity for a URI made by this store; none for any other text.
  std::optional<ObjectID> managedObjectIDForURIRepresentation(std::string_view uri) const;

 private:
  std::shared_ptr<const Model> model_;
  std::string storeIdentifier_;
  std::atomic<std::uint64_t> lastNumber_{0};
};

}  // namespace store
