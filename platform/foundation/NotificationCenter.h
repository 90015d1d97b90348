#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {

// User info of a notification: any value per key (texts, numbers, frames, request objects).
using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  // The sender or payload (a number, a dictionary, a sender pointer); empty when none.
  std::any object;
  UserInfo userInfo;

  // The object as T, or null when absent or of another type.
  template <typename T>
  const T* objectAs() const { return std::any_cast<T>(&object); }
  // A user-info value as T, or null when absent or of another type.
  template <typename T>
  const T* userInfoValue(const std::string& key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

// Identifies one registration; hand it back to removeObserver(). Zero means "none".
struct ObserverToken {
  std::uint64_t id = 0;
  bool valid() const { return id != 0; }
  bool operator==(const ObserverToken&) const = default;
};

// Observers by name (from any sender). Delivery is synchronous on the posting thread, in the
// order of registration. An observer removed while a post is running gets nothing further,
// including from that post. Observers may add or remove observers and post from inside a call.
class NotificationCenter {
 public:
  using Block = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // A block observer; keep the token to remove it.
  ObserverToken addObserver(const std::string& name, Block block);
  // An observer that belongs to `owner` (removable by owner, the target/selector form).
  // The owner must remove itself before it goes away (typically in its destructor).
  ObserverToken addObserver(const void* owner, const std::string& name, Block block);
  // Member-function form: `center.addObserver(this, "name", &Me::onThing)`.
  template <typename T>
  ObserverToken addObserver(T* owner, const std::string& name,
                            void (T::*method)(const Notification&)) {
    return addObserver(static_cast<const void*>(owner), name,
                       [owner, method](const Notification& n) { (owner->*method)(n); });
  }
  // Weakly held owner: the registration drops itself once the owner has been released.
  template <typename T>
  ObserverToken addObserver(const std::shared_ptr<T>& owner, const std::string& name,
                            void (T::*method)(const Notification&)) {
    std::weak_ptr<T> weak = owner;
    return addObserver(static_cast<const void*>(owner.get()), name,
                       [weak, method](const Notification& n) {
                         if (auto strong = weak.lock()) ((*strong).*method)(n);
                       });
  }

  void removeObserver(ObserverToken token);
  // Everything `owner` registered for `name`.
  void removeObserver(const void* owner, const std::string& name);
  // Everything `owner` registered.
  void removeObserver(const void* owner);
  // Drops every registration (between tests).
  void removeAllObservers();

  void post(const Notification& notification);
  void post(const std::string& name, std::any object = {}, UserInfo userInfo = {});

  std::size_t observerCount(const std::string& name) const;

 private:
  struct Entry {
    std::uint64_t id;
    const void* owner;
    std::string name;
    std::shared_ptr<Block> block;
    std::shared_ptr<bool> alive;
  };
  void drop(const std::function<bool(const Entry&)>& match);
  mutable std::recursive_mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
};

}  // namespace foundation
