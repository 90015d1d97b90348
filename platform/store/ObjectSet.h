#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace store {

class ManagedObject;

// The destinations of a to-many relationship: a set without order guarantees. Membership tests,
// insertion and removal take constant time.
class ObjectSet {
 public:
  bool contains(const ManagedObject* object) const;
  // The member that is `object`, or null.
  std::shared_ptr<ManagedObject> find(const ManagedObject* object) const;
  // Answers whether the object was added (it was not a member yet).
  bool insert(std::shared_ptr<ManagedObject> object);
  // Answers whether the object was a member.
  bool erase(const ManagedObject* object);
  void clear();

  std::size_t size() const { return objects_.size(); }
  bool empty() const { return objects_.empty(); }
  const std::vector<std::shared_ptr<ManagedObject>>& objects() const { return objects_; }
  auto begin() const { return objects_.begin(); }
  auto end() const { return objects_.end(); }

 private:
  static constexpr std::size_t kIndexThreshold = 16;
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
  // The index: open addressing with linear probing in one flat array (no node per member, so
  // that building, probing and dropping it touch few cache lines), at most half full.
  struct Slot {
    const ManagedObject* object = nullptr;
    std::size_t position = 0;
  };
  bool indexed() const { return !slots_.empty(); }
  std::size_t home(const ManagedObject* object) const;
  std::size_t slotOf(const ManagedObject* object) const;  // kNotFound when absent
  void indexInsert(const ManagedObject* object, std::size_t position);
  void indexErase(std::size_t slot);
  void buildIndex(std::size_t capacity);
  std::vector<std::shared_ptr<ManagedObject>> objects_;
  std::vector<Slot> slots_;  // empty at or below the threshold
  unsigned shift_ = 64;
};

}  // namespace store
