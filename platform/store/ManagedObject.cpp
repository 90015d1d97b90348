/*
 * Keeps an object's attribute values and relationship links in arrays that attach() sizes from the
 * entity, so attach() has to run before anything can be stored. The relationship setters check
 * their arguments, write this object's side and then update the other object through linkInverse()
 * or unlinkInverse(). Those two do not call the public setters, so an update does not bounce back
 * and forth between the objects. A write ends in noteChanged(), which advances the global change
 * counter and, for a live object, tells the context.
 */
#include "platform/store/ManagedObject.h"

#include <atomic>

#include "platform/store/Context.h"
#include "platform/store/Coordinator.h"

namespace store {

namespace {
// The getters return references, so a miss needs an object that outlives the call.
const Value kEmpty;
const ObjectSet kEmptySet;
}  // namespace

// To-one and to-many slots are numbered separately: with one to-one and two to-many relationships,
// toOne_ gets one element, toMany_ gets two, and the second to-many has slot 1.
void ManagedObject::attach(const EntityDescription* entity, const std::shared_ptr<Context>& context,
                           std::uint64_t number) {
  model_ = context->coordinator()->sharedModel();
  entity_ = entity;
  context_ = context;
  contextRaw_ = context.get();
  number_ = number;
  attributes_.assign(entity->attributes().size(), Value());
  toOne_.assign(entity->toOneCount(), nullptr);
  toMany_.assign(entity->toManyCount(), ObjectSet());
}

// Without an entity the answer is an invalid ID; without a context the ID has an empty store part.
ObjectID ManagedObject::objectID() const {
  if (!entity_) return {};
  std::string store = contextRaw_ ? contextRaw_->coordinator()->storeIdentifier() : std::string();
  return ObjectID(entity_, std::move(store), number_, temporary_);
}

const Value& ManagedObject::primitiveValue(std::size_t attributeIndex) const {
  return attributeIndex < attributes_.size() ? attributes_[attributeIndex] : kEmpty;
}

void ManagedObject::setPrimitiveValue(std::size_t attributeIndex, Value value) {
  if (attributeIndex >= attributes_.size()) return;
  const AttributeDescription& attribute = entity_->attributes()[attributeIndex];
  value = attribute.normalised(std::move(value));
  Value& stored = attributes_[attributeIndex];
  if (contextRaw_ && !deleted_ && attribute.indexed) {
    const std::string* before = stored.asString();
    const std::string* after = value.asString();
    // The same text again (an answer's identifier set on the object fetched by it) stays where
    // it is, and so does its index entry.
    if (!before || !after || *before != *after) {
      // Both index calls receive the object rather than the text, so the old value must still be
      // stored during the first and the new one during the second.
      contextRaw_->unindexText(*this, attribute);
      stored = std::move(value);
      contextRaw_->indexText(*this, attribute);
    }
  } else {
    stored = std::move(value);
  }
  // Reached for an equal text too, so setting the same value again still counts as a change.
  noteChanged();
}

const Value& ManagedObject::valueForAttribute(std::string_view name) const {
  if (!entity_) return kEmpty;
  const AttributeDescription* attribute = entity_->attribute(name);
  // Needs no range check: the index comes from this object's own entity, whose attribute count
  // sized the array.
  return attribute ? attributes_[attribute->index] : kEmpty;
}

bool ManagedObject::setValueForAttribute(std::string_view name, Value value) {
  if (!entity_) return false;
  const AttributeDescription* attribute = entity_->attribute(name);
  if (!attribute) return false;
  // The value class is not checked on this path either; the result only tells that the attribute
  // exists.
  setPrimitiveValue(attribute->index, std::move(value));
  return true;
}

Value ManagedObject::valueForKey(std::string_view key) const { return valueForAttribute(key); }

std::shared_ptr<ManagedObject> ManagedObject::toOne(
    const RelationshipDescription& relationship) const {
  // The kind is tested as well as the range, because slot 0 of a to-many would otherwise read the
  // unrelated to-one in slot 0.
  if (relationship.toMany || relationship.slot >= toOne_.size()) return nullptr;
  return toOne_[relationship.slot];
}

std::shared_ptr<ManagedObject> ManagedObject::toOne(std::string_view name) const {
  const RelationshipDescription* relationship = entity_ ? entity_->relationship(name) : nullptr;
  return relationship ? toOne(*relationship) : nullptr;
}

const ObjectSet& ManagedObject::toMany(const RelationshipDescription& relationship) const {
  if (!relationship.toMany || relationship.slot >= toMany_.size()) return kEmptySet;
  return toMany_[relationship.slot];
}

const ObjectSet& ManagedObject::toMany(std::string_view name) const {
  const RelationshipDescription* relationship = entity_ ? entity_->relationship(name) : nullptr;
  return relationship ? toMany(*relationship) : kEmptySet;
}

// Does not check the slot and leaves the other side alone; callers have validated the relationship
// and update the inverse themselves.
void ManagedObject::rawSetToOne(const RelationshipDescription& relationship,
                                std::shared_ptr<ManagedObject> destination) {
  toOne_[relationship.slot] = std::move(destination);
  noteChanged();
}

// Makes `source` a destination of this object's relationship `relationship` (the inverse of the
// source's own), dropping what the slot held before when it is a to-one.
void ManagedObject::linkInverse(const RelationshipDescription& relationship,
                                ManagedObject& source) {
  if (relationship.toMany) {
    if (toMany_[relationship.slot].insert(source.shared_from_this())) noteChanged();
    return;
  }
  // Example: A and B are linked one-to-one and C is now set to point at B. B still holds A here,
  // so A's slot is cleared before B's slot takes C; otherwise A would keep pointing at an object
  // that no longer points back. With a to-many on the other side, B is erased from A's set
  // instead.
  std::shared_ptr<ManagedObject> previous = toOne_[relationship.slot];
  if (previous.get() == &source) return;
  if (previous) {
    // The previous holder pointed at this object through the inverse relationship.
    const RelationshipDescription& back = *relationship.inverse;
    if (back.toMany) {
      if (previous->toMany_[back.slot].erase(this)) previous->noteChanged();
    } else if (previous->toOne_[back.slot].get() == this) {
      previous->rawSetToOne(back, nullptr);
    }
  }
  rawSetToOne(relationship, source.shared_from_this());
}

void ManagedObject::unlinkInverse(const RelationshipDescription& relationship,
                                  const ManagedObject& source) {
  if (relationship.toMany) {
    // Only a link that really leads to the source is dropped, so a slot already taken by another
    // object stays as it is and no change is noted.
    if (toMany_[relationship.slot].erase(&source)) noteChanged();
  } else if (toOne_[relationship.slot].get() == &source) {
    rawSetToOne(relationship, nullptr);
  }
}

void ManagedObject::setToOne(const RelationshipDescription& relationship,
                             const std::shared_ptr<ManagedObject>& destination) {
  if (relationship.toMany || relationship.slot >= toOne_.size() || !relationship.inverse) return;
  // Entities are compared by address, so the destination must use the very description the
  // relationship was resolved to. A null destination passes and clears the link.
  if (destination && &destination->entity() != relationship.destination) return;
  std::shared_ptr<ManagedObject> previous = toOne_[relationship.slot];
  if (previous == destination) return;
  // The old destination lets go first, then this side is written, and only then does the new
  // destination link back, possibly taking itself away from another holder.
  if (previous) previous->unlinkInverse(*relationship.inverse, *this);
  rawSetToOne(relationship, destination);
  if (destination) destination->linkInverse(*relationship.inverse, *this);
}

bool ManagedObject::setToOne(std::string_view name,
                             const std::shared_ptr<ManagedObject>& destination) {
  const RelationshipDescription* relationship = entity_ ? entity_->relationship(name) : nullptr;
  if (!relationship || relationship->toMany) return false;
  // A destination of the wrong entity is ignored there without a report, so true means that a
  // to-one of this name exists, not that the link was made.
  setToOne(*relationship, destination);
  return true;
}

void ManagedObject::addToMany(const RelationshipDescription& relationship,
                              const std::shared_ptr<ManagedObject>& destination) {
  if (!relationship.toMany || relationship.slot >= toMany_.size() || !destination ||
      !relationship.inverse || &destination->entity() != relationship.destination) {
    return;
  }
  // A destination that is already a member stops here: its side is linked already and nothing is
  // noted as changed.
  if (!toMany_[relationship.slot].insert(destination)) return;
  noteChanged();
  destination->linkInverse(*relationship.inverse, *this);
}

void ManagedObject::removeFromToMany(const RelationshipDescription& relationship,
                                     const ManagedObject* destination) {
  if (!relationship.toMany || relationship.slot >= toMany_.size() || !destination) return;
  // Keep the destination alive while both sides are updated (found through the set's index: a
  // scan here made clearing a large relationship quadratic).
  std::shared_ptr<ManagedObject> keep = toMany_[relationship.slot].find(destination);
  if (!keep) return;
  toMany_[relationship.slot].erase(destination);
  noteChanged();
  keep->unlinkInverse(*relationship.inverse, *this);
}

void ManagedObject::clearToMany(const RelationshipDescription& relationship) {
  if (!relationship.toMany || relationship.slot >= toMany_.size() || toMany_[relationship.slot].empty()) return;
  // The set is taken out whole (and keeps the members alive); each member then only drops its
  // side of the link. Linear in the members, with no per-member look-up in the set.
  ObjectSet members = std::move(toMany_[relationship.slot]);
  // Moving the set copies its plain shift_ member, so clear() is needed to bring the set back to
  // its unindexed starting state.
  toMany_[relationship.slot].clear();
  noteChanged();
  for (const auto& member : members) member->unlinkInverse(*relationship.inverse, *this);
}

namespace {
std::atomic<std::uint64_t> gChangeGeneration{1};
}  // namespace

std::uint64_t ManagedObject::changeGeneration() { return gChangeGeneration.load(std::memory_order_acquire); }

// Callers change the data first and advance the counter afterwards; with the acquire load in
// changeGeneration(), a thread that sees the new number also sees the writes made before it.
void ManagedObject::noteAnyChange() { gChangeGeneration.fetch_add(1, std::memory_order_acq_rel); }

// A deleted object still advances the counter, because cached values may have come from it, but is
// no longer reported to the context.
void ManagedObject::noteChanged() {
  noteAnyChange();
  if (contextRaw_ && !deleted_) contextRaw_->noteUpdated(*this);
}

// Going through the setters updates the other objects as well. Linked objects own each other
// through shared pointers, so this also breaks the cycles that would keep them alive.
void ManagedObject::detachAllRelationships() {
  if (!entity_) return;
  for (const auto& relationship : entity_->relationships()) {
    if (relationship.toMany) {
      clearToMany(relationship);
    } else {
      setToOne(relationship, nullptr);
    }
  }
}

}  // namespace store
