#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/store/Context.h"
#include "platform/store/Coordinator.h"
#include "platform/store/EntityDescription.h"

namespace store {

// The process's object store: set up in memory at launch, torn down at termination (and by
// tests between cases). Each thread works in a context of its own; the application uses the
// main thread's.
class Stack {
 public:
  // Tears down any store that exists and sets up an empty in-memory one for the model, which
  // must be finished. Answers false (and sets up nothing) for an unfinished model.
  static bool setUpInMemoryStore(std::shared_ptr<const Model> model);
  // Drops the store and every context. Objects still held elsewhere lose their links.
  static void cleanUp();
  static bool isSetUp();

  // Switches the store layer's own diagnostics on or off (off by default).
  static void setLoggingEnabled(bool enabled);
  static bool isLoggingEnabled();

  // The calling thread's context, made on first use; null when no store is set up.
  static std::shared_ptr<Context> contextForCurrentThread();
  static std::shared_ptr<Coordinator> coordinator();

  // The identity that a URI of the current store names; none for any other text.
  static std::optional<ObjectID> managedObjectIDForURIRepresentation(std::string_view uri);
};

}  // namespace store
