/*
 * Keeps one graph of objects in memory and answers inserts, searches, deletions and saves on it.
 * Each entity has a table that owns its objects by number and holds text indexes of raw pointers
 * into them, so an object must leave the indexes before it leaves the table. Searches first ask
 * for candidates from an index and scan the table only when no index applies; both ways give
 * ascending numbers, which is insertion order. Inserted objects are queued once in pending_ and
 * deletions are counted apart, until save clears both. Saving only changes flags and counters in
 * memory.
 */
#include "platform/store/Context.h"

#include <algorithm>
#include <sstream>

#include "platform/store/Coordinator.h"

namespace store {

Context::Context(std::shared_ptr<Coordinator> coordinator, std::thread::id thread)
    : coordinator_(std::move(coordinator)), thread_(thread) {
  ManagedObject::noteAnyChange();
}

Context::~Context() {
  ManagedObject::noteAnyChange();
  // Objects may outlive their context in callers' hands; cut every link so that relationship
  // cycles do not keep the graph alive.
  for (auto& [entity, table] : tables_) {
    // The tables still own every registered object during this pass, so dropping a link cannot
    // destroy one under the loop.
    for (auto& [number, object] : table.objects) {
      object->contextRaw_ = nullptr;
      for (auto& destination : object->toOne_) destination.reset();
      for (auto& set : object->toMany_) set.clear();
    }
  }
  // An object deleted since the last save has left the tables but may still be queued here, so its
  // back pointer is cleared through this list.
  for (auto& object : pending_) {
    object->contextRaw_ = nullptr;
    object->pending_ = false;
  }
}

const EntityDescription* Context::entity(std::string_view name) const {
  return coordinator_->model().entity(name);
}

// Creates the entity's table on first use, which const searches must not do; they use findTable
// and treat a missing table as no objects.
Context::EntityTable& Context::table(const EntityDescription& entity) { return tables_[&entity]; }

const Context::EntityTable* Context::findTable(const EntityDescription& entity) const {
  auto it = tables_.find(&entity);
  return it == tables_.end() ? nullptr : &it->second;
}

std::shared_ptr<ManagedObject> Context::insert(std::string_view entityName) {
  const EntityDescription* description = entity(entityName);
  return description ? insert(*description) : nullptr;
}

std::shared_ptr<ManagedObject> Context::insert(const EntityDescription& entity) {
  // Compares addresses, not names, because tables_ is keyed by address: a copy of the description,
  // or one of the same name from another model, is refused.
  if (coordinator_->model().entity(entity.name()) != &entity) return nullptr;
  std::shared_ptr<ManagedObject> object = entity.makeObject();
  if (!object) return nullptr;
  // shared_from_this needs a context owned by a shared_ptr. The number comes from the
  // coordinator's counter, shared by its contexts, so a table's numbers rise but may have gaps.
  object->attach(&entity, shared_from_this(), coordinator_->nextObjectNumber());
  table(entity).objects.emplace(object->number_, object);
  ++registeredCount_;
  ManagedObject::noteAnyChange();
  noteUpdated(*object);
  return object;
}

std::vector<std::shared_ptr<ManagedObject>> Context::findAll(
    const EntityDescription& entity) const {
  std::vector<std::shared_ptr<ManagedObject>> result;
  if (const EntityTable* t = findTable(entity)) {
    result.reserve(t->objects.size());
    for (const auto& [number, object] : t->objects) result.push_back(object);
  }
  return result;
}

std::vector<std::shared_ptr<ManagedObject>> Context::findAll(const EntityDescription& entity,
                                                             const Predicate& predicate) const {
  std::vector<std::shared_ptr<ManagedObject>> result;
  // An index settles only one equality, so each candidate still has to pass the whole predicate,
  // with the other operands of an And.
  if (auto candidates = indexedCandidates(entity, predicate)) {
    for (ManagedObject* object : *candidates) {
      if (predicate.evaluate(*object)) result.push_back(object->shared_from_this());
    }
    return result;
  }
  if (const EntityTable* t = findTable(entity)) {
    for (const auto& [number, object] : t->objects) {
      if (predicate.evaluate(*object)) result.push_back(object);
    }
  }
  return result;
}

std::vector<std::shared_ptr<ManagedObject>> Context::findAll(
    const EntityDescription& entity, const Predicate& predicate,
    const std::vector<SortDescriptor>& sort) const {
  std::vector<std::shared_ptr<ManagedObject>> result = findAll(entity, predicate);
  if (sort.empty()) return result;
  // Read each sort key once per object.
  std::vector<std::pair<std::vector<Value>, std::shared_ptr<ManagedObject>>> keyed;
  keyed.reserve(result.size());
  for (auto& object : result) {
    std::vector<Value> keys;
    keys.reserve(sort.size());
    for (const auto& descriptor : sort) keys.push_back(object->valueForKey(descriptor.key));
    keyed.emplace_back(std::move(keys), std::move(object));
  }
  // The stable sort keeps insertion order among objects equal on all keys. For the values "b",
  // null, "a", ascending gives "a", "b", null and descending "b", "a", null.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    for (std::size_t i = 0; i < sort.size(); ++i) {
      const Value& x = a.first[i];
      const Value& y = b.first[i];
      // A missing value sorts last whatever the direction.
      if (x.isNull() || y.isNull()) {
        if (x.isNull() == y.isNull()) continue;
        return y.isNull();
      }
      auto order = compareValues(x, y);
      if (order == 0) continue;
      return sort[i].ascending ? order < 0 : order > 0;
    }
    return false;
  });
  result.clear();
  for (auto& [keys, object] : keyed) result.push_back(std::move(object));
  return result;
}

std::shared_ptr<ManagedObject> Context::findFirst(const EntityDescription& entity,
                                                  const Predicate& predicate) const {
  if (auto candidates = indexedCandidates(entity, predicate)) {
    for (ManagedObject* object : *candidates) {
      if (predicate.evaluate(*object)) return object->shared_from_this();
    }
    return nullptr;
  }
  if (const EntityTable* t = findTable(entity)) {
    for (const auto& [number, object] : t->objects) {
      if (predicate.evaluate(*object)) return object;
    }
  }
  return nullptr;
}

std::vector<ManagedObject*> Context::indexed(const EntityTable& t, const AttributeDescription& attribute,
                                             std::string_view text) const {
  std::vector<ManagedObject*> found;
  auto index = t.indexes.find(attribute.index);
  if (index == t.indexes.end()) return found;
  auto [begin, end] = index->second.equal_range(text);
  for (auto it = begin; it != end; ++it) found.push_back(it->second);
  // A hash multimap promises no insertion order among equal keys, so the numbers restore it;
  // findFirst relies on this to return the earliest match.
  std::sort(found.begin(), found.end(),
            [](const ManagedObject* a, const ManagedObject* b) { return a->number_ < b->number_; });
  return found;
}

std::optional<std::vector<ManagedObject*>> Context::indexedCandidates(const EntityDescription& entity,
                                                                      const Predicate& predicate) const {
  if (predicate.op() == Predicate::Op::And) {
    // One usable operand is enough, since a match must satisfy them all. For And(age = 3, name =
    // "x") with only name indexed, the first operand gives nullopt and the second the objects
    // named "x".
    for (const auto& operand : predicate.operands()) {
      if (auto found = indexedCandidates(entity, operand)) return found;
    }
    return std::nullopt;
  }
  if (predicate.op() != Predicate::Op::Equal || !predicate.value().isString()) return std::nullopt;
  const AttributeDescription* attribute = entity.attribute(predicate.key());
  if (!attribute || !attribute->indexed) return std::nullopt;
  const EntityTable* t = findTable(entity);
  // No table means no objects, so this is an empty answer, not a request to scan.
  if (!t) return std::vector<ManagedObject*>{};
  return indexed(*t, *attribute, *predicate.value().asString());
}

std::shared_ptr<ManagedObject> Context::findFirstByAttribute(const EntityDescription& entity,
                                                             std::string_view attribute,
                                                             const Value& value) const {
  const AttributeDescription* description = entity.attribute(attribute);
  if (description && description->indexed && value.isString()) {
    return findFirstByText(entity, *description, *value.asString());
  }
  return findFirst(entity, Predicate::equal(std::string(attribute), value));
}

std::shared_ptr<ManagedObject> Context::findFirstByText(const EntityDescription& entity,
                                                        const AttributeDescription& attribute,
                                                        std::string_view text) const {
  if (!attribute.indexed) return nullptr;
  // The index holds exactly the objects whose text equals the value.
  const EntityTable* t = findTable(entity);
  if (!t) return nullptr;
  auto index = t->indexes.find(attribute.index);
  if (index == t->indexes.end()) return nullptr;
  auto [begin, end] = index->second.equal_range(text);
  ManagedObject* first = nullptr;
  for (auto it = begin; it != end; ++it) {
    // Picks the lowest number in one pass, without collecting and sorting the equal ones as
    // indexed does.
    if (!first || it->second->number_ < first->number_) first = it->second;
  }
  return first ? first->shared_from_this() : nullptr;
}

std::vector<std::shared_ptr<ManagedObject>> Context::findAllByAttribute(const EntityDescription& entity,
                                                                        std::string_view attribute,
                                                                        const Value& value) const {
  return findAll(entity, Predicate::equal(std::string(attribute), value));
}

std::size_t Context::count(const EntityDescription& entity) const {
  const EntityTable* t = findTable(entity);
  return t ? t->objects.size() : 0;
}

// Must run while the old text is still stored: the key is a view of it, and the lookup reads it.
// Several objects may share the text, so the entry is matched by pointer.
void Context::unindexText(ManagedObject& object, const AttributeDescription& attribute) {
  const std::string* text = object.attributes_[attribute.index].asString();
  if (!text) return;
  TextIndex& index = table(*object.entity_).indexes[attribute.index];
  auto [begin, end] = index.equal_range(std::string_view(*text));
  for (auto it = begin; it != end; ++it) {
    if (it->second == &object) {
      index.erase(it);
      break;
    }
  }
}

// The text must already be in its final place, since the key points into it; a value that is not
// text gets no entry.
void Context::indexText(ManagedObject& object, const AttributeDescription& attribute) {
  const std::string* text = object.attributes_[attribute.index].asString();
  if (!text) return;
  table(*object.entity_).indexes[attribute.index].emplace(std::string_view(*text), &object);
}

void Context::noteUpdated(ManagedObject& object) {
  // The flag keeps an object in pending_ at most once; the queue shares ownership, so the object
  // survives there even after being deleted.
  if (object.pending_) return;
  object.pending_ = true;
  pending_.push_back(object.shared_from_this());
}

void Context::deleteObject(const std::shared_ptr<ManagedObject>& object) {
  if (!object || object->contextRaw_ != this || object->deleted_) return;
  deleteOne(object);
}

void Context::deleteOne(const std::shared_ptr<ManagedObject>& object) {
  if (object->deleted_) return;
  ManagedObject::noteAnyChange();
  // Cascade first, while the relationships still name the destinations.
  std::vector<std::shared_ptr<ManagedObject>> cascade;
  for (const auto& relationship : object->entity_->relationships()) {
    if (relationship.deleteRule != DeleteRule::Cascade) continue;
    if (relationship.toMany) {
      for (const auto& member : object->toMany(relationship)) cascade.push_back(member);
    } else if (auto destination = object->toOne(relationship)) {
      cascade.push_back(destination);
    }
  }
  object->detachAllRelationships();
  EntityTable& t = table(*object->entity_);
  // The index entries view the object's text and point to the object, so they go before the table
  // gives up its ownership below.
  for (const auto& attribute : object->entity_->attributes()) {
    if (attribute.indexed) unindexText(*object, attribute);
  }
  // Set before the cascade, so an object reached by two paths or through a cycle is deleted and
  // counted once.
  object->deleted_ = true;
  t.objects.erase(object->number_);
  --registeredCount_;
  ++deletedPending_;
  for (const auto& destination : cascade) deleteOne(destination);
}

void Context::deleteAll(const EntityDescription& entity) {
  // findAll returns a copy, so erasing from the table does not disturb the loop; objects already
  // taken by a cascade are skipped.
  for (const auto& object : findAll(entity)) deleteObject(object);
}

bool Context::save() {
  for (auto& object : pending_) {
    // The flag must drop along with the queue: if it stayed set, noteUpdated would ignore the
    // object's later changes.
    object->pending_ = false;
    if (!object->deleted_) object->temporary_ = false;
  }
  pending_.clear();
  deletedPending_ = 0;
  return true;
}

// deleteOne does not queue its object itself, so deletions need their own counter.
bool Context::hasChanges() const { return !pending_.empty() || deletedPending_ > 0; }

void Context::obtainPermanentIDs(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
  for (const auto& object : objects) {
    if (object && object->contextRaw_ == this && !object->deleted_) object->temporary_ = false;
  }
}

std::shared_ptr<ManagedObject> Context::objectRegisteredForID(const ObjectID& id) const {
  // Each coordinator numbers from 1, so without the store check an identity from another store
  // could match an unrelated object.
  if (!id.isValid() || id.storeIdentifier() != coordinator_->storeIdentifier()) return nullptr;
  const EntityTable* t = findTable(*id.entity());
  if (!t) return nullptr;
  auto it = t->objects.find(id.number());
  return it == t->objects.end() ? nullptr : it->second;
}

std::shared_ptr<ManagedObject> Context::existingObjectWithID(const ObjectID& id,
                                                             std::string* error) const {
  std::shared_ptr<ManagedObject> object = objectRegisteredForID(id);
  // An object registered only in another context counts as not found. error is left untouched on
  // success.
  if (!object && error) {
    *error = id.isValid() ? "No object of " + id.entity()->name() + " with identity " +
                                id.URIRepresentation()
                          : std::string("No object identity");
  }
  return object;
}

std::string Context::description() const {
  std::ostringstream out;
  out << "<store::Context registered objects: " << registeredCount_
      << ", has changes: " << (hasChanges() ? "yes" : "no") << ">";
  return out.str();
}

}  // namespace store
