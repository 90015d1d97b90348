#include "platform/store/ObjectSet.h"

#include <algorithm>

namespace store {

bool ObjectSet::contains(const ManagedObject* object) const {
  if (!index_.empty() || objects_.size() > kIndexThreshold) return index_.count(object) != 0;
  return std::any_of(objects_.begin(), objects_.end(),
                     [&](const auto& member) { return member.get() == object; });
}

std::shared_ptr<ManagedObject> ObjectSet::find(const ManagedObject* object) const {
  if (!index_.empty()) {
    auto it = index_.find(object);
    return it == index_.end() ? nullptr : objects_[it->second];
  }
  auto it = std::find_if(objects_.begin(), objects_.end(),
                         [&](const auto& member) { return member.get() == object; });
  return it == objects_.end() ? nullptr : *it;
}

bool ObjectSet::insert(std::shared_ptr<ManagedObject> object) {
  if (!object || contains(object.get())) return false;
  objects_.push_back(std::move(object));
  if (!index_.empty()) {
    index_[objects_.back().get()] = objects_.size() - 1;
  } else if (objects_.size() > kIndexThreshold) {
    buildIndex();
  }
  return true;
}

bool ObjectSet::erase(const ManagedObject* object) {
  std::size_t position;
  if (!index_.empty()) {
    auto it = index_.find(object);
    if (it == index_.end()) return false;
    position = it->second;
    index_.erase(it);
  } else {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](const auto& member) { return member.get() == object; });
    if (it == objects_.end()) return false;
    position = static_cast<std::size_t>(it - objects_.begin());
  }
  if (position + 1 != objects_.size()) {
    objects_[position] = std::move(objects_.back());
    if (!index_.empty()) index_[objects_[position].get()] = position;
  }
  objects_.pop_back();
  return true;
}

void ObjectSet::clear() {
  objects_.clear();
  index_.clear();
}

void ObjectSet::buildIndex() {
  index_.clear();
  index_.reserve(objects_.size() * 2);
  for (std::size_t i = 0; i < objects_.size(); ++i) index_[objects_[i].get()] = i;
}

}  // namespace store
