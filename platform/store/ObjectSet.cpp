/*
 * Stores the members in a vector and finds them by a linear scan while they are few. Insertion
 * past sixteen members builds a hash index from address to vector position, which then has to
 * follow each insertion and removal. Once built, the index stays in use until clear(), even if the
 * set shrinks again.
 */
#include "platform/store/ObjectSet.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace store {

std::size_t ObjectSet::home(const ManagedObject* object) const {
  // Fibonacci hashing of the address: the top bits of the product pick the slot.
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
  // With 64 slots shift_ is 58, leaving six bits, 0 to 63. The initial shift_ of 64 would be
  // undefined here, so an index must exist first.
  return static_cast<std::size_t>((bits * 11400714819323198485ull) >> shift_);
}

std::size_t ObjectSet::slotOf(const ManagedObject* object) const {
  const std::size_t mask = slots_.size() - 1;
  // The loop ends because the table is at most half full, so a probe meets an empty slot.
  for (std::size_t i = home(object);; i = (i + 1) & mask) {
    if (slots_[i].object == object) return i;
    if (!slots_[i].object) return kNotFound;
  }
}

// Does not look for duplicates; insert() has ruled them out.
void ObjectSet::indexInsert(const ManagedObject* object, std::size_t position) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(object);
  while (slots_[i].object) i = (i + 1) & mask;
  slots_[i] = Slot{object, position};
}

void ObjectSet::indexErase(std::size_t slot) {
  // Backward shift: members after the hole that may move into it do, so that no probe sequence
  // is broken and no tombstone is needed.
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t j = (hole + 1) & mask; slots_[j].object; j = (j + 1) & mask) {
    const std::size_t wanted = home(slots_[j].object);
    // Whether `wanted` lies cyclically in (hole, j]: then the member must stay where it is.
    const bool stays = hole <= j ? (hole < wanted && wanted <= j) : (hole < wanted || wanted <= j);
    // With the hole at 5 and a member at 6, one whose home is 5 moves back and one whose home is 6
    // stays. Across the end, with the hole at 63 and a member at 0, home 63 moves and home 0
    // stays.
    if (!stays) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = Slot{};
}

// The capacity must be a power of two: the probe mask and the shift both depend on it.
void ObjectSet::buildIndex(std::size_t capacity) {
  slots_.assign(capacity, Slot{});
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
  for (std::size_t i = 0; i < objects_.size(); ++i) indexInsert(objects_[i].get(), i);
}

bool ObjectSet::contains(const ManagedObject* object) const {
  if (indexed()) return object && slotOf(object) != kNotFound;
  return std::any_of(objects_.begin(), objects_.end(),
                     [&](const auto& member) { return member.get() == object; });
}

std::shared_ptr<ManagedObject> ObjectSet::find(const ManagedObject* object) const {
  if (indexed()) {
    const std::size_t slot = object ? slotOf(object) : kNotFound;
    return slot == kNotFound ? nullptr : objects_[slots_[slot].position];
  }
  auto it = std::find_if(objects_.begin(), objects_.end(),
                         [&](const auto& member) { return member.get() == object; });
  return it == objects_.end() ? nullptr : *it;
}

bool ObjectSet::insert(std::shared_ptr<ManagedObject> object) {
  if (!object || contains(object.get())) return false;
  objects_.push_back(std::move(object));
  if (indexed()) {
    // With 64 slots, the 33rd member gives 66 > 64, so the index is rebuilt with 128 and already
    // includes the new member.
    if (objects_.size() * 2 > slots_.size()) {
      buildIndex(slots_.size() * 2);
    } else {
      indexInsert(objects_.back().get(), objects_.size() - 1);
    }
  } else if (objects_.size() > kIndexThreshold) {
    // The 17th member asks for 34 slots, rounded up to 64.
    buildIndex(std::bit_ceil(objects_.size() * 2));
  }
  return true;
}

bool ObjectSet::erase(const ManagedObject* object) {
  if (!object) return false;
  std::size_t position;
  if (indexed()) {
    const std::size_t slot = slotOf(object);
    if (slot == kNotFound) return false;
    position = slots_[slot].position;
    indexErase(slot);
  } else {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](const auto& member) { return member.get() == object; });
    if (it == objects_.end()) return false;
    position = static_cast<std::size_t>(it - objects_.begin());
  }
  // The last member fills the gap, so erasing A from A, B, C leaves C, B. Its slot is looked up
  // afresh because indexErase() may have moved it.
  if (position + 1 != objects_.size()) {
    objects_[position] = std::move(objects_.back());
    if (indexed()) slots_[slotOf(objects_[position].get())].position = position;
  }
  objects_.pop_back();
  return true;
}

void ObjectSet::clear() {
  objects_.clear();
  slots_.clear();
  shift_ = 64;
}

}  // namespace store
