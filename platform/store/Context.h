#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectID.h"
#include "platform/store/Predicate.h"

namespace store {

class Coordinator;

struct SortDescriptor {
  std::string key;
  bool ascending = true;
};

// An object graph used by one thread (see Stack::contextForCurrentThread). Reads see the
// context's unsaved changes; save() makes them permanent.
class Context : public std::enable_shared_from_this<Context> {
 public:
  Context(std::shared_ptr<Coordinator> coordinator, std::thread::id thread);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  const std::shared_ptr<Coordinator>& coordinator() const { return coordinator_; }
  std::thread::id thread() const { return thread_; }
  const EntityDescription* entity(std::string_view name) const;

  // A new object of the entity; null for an entity the model does not have.
  std::shared_ptr<ManagedObject> insert(std::string_view entityName);
  std::shared_ptr<ManagedObject> insert(const EntityDescription& entity);

  // Every object of the entity, in the order of insertion. A predicate that compares an indexed
  // attribute with a text (alone or as an operand of And) reads the index instead of every object.
  std::vector<std::shared_ptr<ManagedObject>> findAll(const EntityDescription& entity) const;
  std::vector<std::shared_ptr<ManagedObject>> findAll(const EntityDescription& entity,
                                                      const Predicate& predicate) const;
  std::vector<std::shared_ptr<ManagedObject>> findAll(
      const EntityDescription& entity, const Predicate& predicate,
      const std::vector<SortDescriptor>& sort) const;
  std::shared_ptr<ManagedObject> findFirst(const EntityDescription& entity,
                                           const Predicate& predicate) const;
  // The first object whose attribute equals the value. Uses the index of an indexed attribute
  // (the identifier attribute is always indexed).
  std::shared_ptr<ManagedObject> findFirstByAttribute(const EntityDescription& entity,
                                                      std::string_view attribute,
                                                      const Value& value) const;
  // The first object whose indexed text attribute holds the text, found without making a value
  // of it; null when the attribute is not indexed or no object holds the text.
  std::shared_ptr<ManagedObject> findFirstByText(const EntityDescription& entity,
                                                 const AttributeDescription& attribute,
                                                 std::string_view text) const;
  // Every object whose attribute equals the value, in the order of insertion.
  std::vector<std::shared_ptr<ManagedObject>> findAllByAttribute(const EntityDescription& entity,
                                                                 std::string_view attribute,
                                                                 const Value& value) const;
  std::size_t count(const EntityDescription& entity) const;

  // Deletes the object (and, by cascade rules, its destinations); not saved.
  void deleteObject(const std::shared_ptr<ManagedObject>& object);
  void deleteAll(const EntityDescription& entity);

  // Commits the pending changes: new objects get permanent identities. Answers success.
  bool save();
  bool hasChanges() const;
  void obtainPermanentIDs(const std::vector<std::shared_ptr<ManagedObject>>& objects);

  // The registered object with that identity, or null.
  std::shared_ptr<ManagedObject> objectRegisteredForID(const ObjectID& id) const;
  // The object with that identity, or null with a description of the failure.
  std::shared_ptr<ManagedObject> existingObjectWithID(const ObjectID& id,
                                                      std::string* error = nullptr) const;

  std::size_t registeredObjectCount() const { return registeredCount_; }
  std::string description() const;

 private:
  friend class ManagedObject;
  // Keys refer to the text each object stores for the attribute (no copy): an entry is removed
  // before that text changes and added again once the new text is stored.
  using TextIndex = std::unordered_multimap<std::string_view, ManagedObject*, NameHash, std::equal_to<>>;
  struct EntityTable {
    std::map<std::uint64_t, std::shared_ptr<ManagedObject>> objects;  // by number: insertion order
    std::unordered_map<std::size_t, TextIndex> indexes;  // by attribute position
  };
  EntityTable& table(const EntityDescription& entity);
  const EntityTable* findTable(const EntityDescription& entity) const;
  // The object's stored text of an indexed attribute, out of and into the attribute's index.
  void unindexText(ManagedObject& object, const AttributeDescription& attribute);
  void indexText(ManagedObject& object, const AttributeDescription& attribute);
  // The objects an index holds for an equality on an indexed attribute in the predicate (alone
  // or under And), in the order of insertion; nothing when no index answers it.
  std::optional<std::vector<ManagedObject*>> indexedCandidates(const EntityDescription& entity,
                                                               const Predicate& predicate) const;
  std::vector<ManagedObject*> indexed(const EntityTable& table, const AttributeDescription& attribute,
                                      std::string_view text) const;
  void noteUpdated(ManagedObject& object);
  void deleteOne(const std::shared_ptr<ManagedObject>& object);

  std::shared_ptr<Coordinator> coordinator_;
  std::thread::id thread_;
  std::unordered_map<const EntityDescription*, EntityTable> tables_;
  // Objects inserted or changed since the last save.
  std::vector<std::shared_ptr<ManagedObject>> pending_;
  std::size_t deletedPending_ = 0;
  std::size_t registeredCount_ = 0;
};

}  // namespace store
