/*
 * Keeps a list of observers by name and calls the matching ones on the posting thread. post()
 * works on a copy of the matching entries, while the removal methods go through drop(), which also
 * clears a flag shared with such copies; that is how a running post learns of a removal.
 */
#include "platform/foundation/NotificationCenter.h"

#include <new>

#include <algorithm>

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Built in static storage and never destroyed: screens and managers held by other statics
  // stop observing during exit, after a function-local center would already be gone.
  alignas(NotificationCenter) static unsigned char storage[sizeof(NotificationCenter)];
  static NotificationCenter* const center = ::new (static_cast<void*>(storage)) NotificationCenter();
  return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, Block block) {
  return addObserver(nullptr, name, std::move(block));
}

ObserverToken NotificationCenter::addObserver(const void* owner, const std::string& name,
                                              Block block) {
  // An empty block would throw when called, so it is not registered and the caller gets the
  // invalid zero token.
  if (!block) return {};
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextId_++;
  // Block and flag are held by shared_ptr so that the copies post() makes refer to the same
  // objects.
  entries_.push_back(Entry{id, owner, name, std::make_shared<Block>(std::move(block)),
                           std::make_shared<bool>(true)});
  return ObserverToken{id};
}

void NotificationCenter::drop(const std::function<bool(const Entry&)>& match) {
  std::lock_guard lock(mutex_);
  auto it = std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    if (!match(e)) return false;
    *e.alive = false;
    return true;
  });
  entries_.erase(it, entries_.end());
}

void NotificationCenter::removeObserver(ObserverToken token) {
  if (!token.valid()) return;
  drop([&](const Entry& e) { return e.id == token.id; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  // Observers registered without an owner carry a null one; without this check a null argument
  // would remove them all.
  if (!owner) return;
  drop([&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::removeObserver(const void* owner) {
  if (!owner) return;
  drop([&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeAllObservers() {
  drop([](const Entry&) { return true; });
}

void NotificationCenter::post(const Notification& notification) {
  // Snapshot under the lock, call outside it: observers may register, remove or post.
  std::vector<Entry> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
      if (e.name == notification.name) targets.push_back(e);
    }
  }
  for (const auto& e : targets) {
    bool alive;
    {
      // The flag is read again before each call, since an earlier observer may have removed this
      // one. The lock ends with this block, before the observer runs.
      std::lock_guard lock(mutex_);
      alive = *e.alive;
    }
    if (alive) (*e.block)(notification);
  }
}

void NotificationCenter::post(const std::string& name, std::any object, UserInfo userInfo) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

}  // namespace foundation
