/*
 * Holds the process's one coordinator and a context for each thread that asks, in a single static
 * state behind a mutex. setUpInMemoryStore has to succeed before a context can be had, and cleanUp
 * empties the state again. The logging switch is atomic rather than guarded, so log works whether
 * or not the caller holds the lock.
 */
#include "platform/store/Stack.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "platform/foundation/Log.h"

namespace store {

namespace {

struct StackState {
  std::mutex mutex;
  std::shared_ptr<Coordinator> coordinator;
  std::map<std::thread::id, std::shared_ptr<Context>> contexts;
  std::atomic<bool> logging{false};
};

StackState& state() {
  static StackState s;
  return s;
}

void log(const std::string& line) {
  if (state().logging.load()) foundation::Log::debug("store: ", line);
}

}  // namespace

bool Stack::setUpInMemoryStore(std::shared_ptr<const Model> model) {
  if (!model || !model->isFinished()) return false;
  // cleanUp locks the same non-recursive mutex, so it must finish before the lock below is taken.
  cleanUp();
  std::lock_guard lock(state().mutex);
  state().coordinator = std::make_shared<Coordinator>(std::move(model));
  log("in-memory store set up");
  return true;
}

void Stack::cleanUp() {
  std::map<std::thread::id, std::shared_ptr<Context>> contexts;
  {
    std::lock_guard lock(state().mutex);
    contexts.swap(state().contexts);
    state().coordinator.reset();
  }
  // Contexts are released outside the lock: their teardown touches every object.
  contexts.clear();
  log("store torn down");
}

bool Stack::isSetUp() {
  std::lock_guard lock(state().mutex);
  return state().coordinator != nullptr;
}

void Stack::setLoggingEnabled(bool enabled) { state().logging = enabled; }

bool Stack::isLoggingEnabled() { return state().logging.load(); }

std::shared_ptr<Context> Stack::contextForCurrentThread() {
  const std::thread::id thread = std::this_thread::get_id();
  std::lock_guard lock(state().mutex);
  if (!state().coordinator) return nullptr;
  // Indexing inserts an empty pointer on a thread's first call and the next line fills it;
  // checking the coordinator first keeps empty entries out of the map.
  auto& context = state().contexts[thread];
  if (!context) context = std::make_shared<Context>(state().coordinator, thread);
  return context;
}

std::shared_ptr<Coordinator> Stack::coordinator() {
  std::lock_guard lock(state().mutex);
  return state().coordinator;
}

std::optional<ObjectID> Stack::managedObjectIDForURIRepresentation(std::string_view uri) {
  // This shared pointer keeps the coordinator alive during the look-up, which runs without the
  // lock, even if cleanUp drops the store meanwhile.
  auto current = coordinator();
  if (!current) return std::nullopt;
  return current->managedObjectIDForURIRepresentation(uri);
}

}  // namespace store
