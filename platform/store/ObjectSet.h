#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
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
  void buildIndex();
  std::vector<std::shared_ptr<ManagedObject>> objects_;
  std::unordered_map<const ManagedObject*, std::size_t> index_;  // used above the threshold
};

}  // namespace store
