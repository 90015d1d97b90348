#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/store/EntityDescription.h"
#include "platform/store/ObjectID.h"
#include "platform/store/ObjectSet.h"
#include "platform/store/Value.h"

namespace store {

class Context;

// One object of the store. Objects are made by a context (Context::insert), belong to it and
// live until deleted. Attributes are typed by the entity; relationships keep their inverses.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
 public:
  ManagedObject() = default;
  virtual ~ManagedObject() = default;
  ManagedObject(const ManagedObject&) = delete;
  ManagedObject& operator=(const ManagedObject&) = delete;

  // False only for an object made outside a context, which has no entity.
  bool hasEntity() const { return entity_ != nullptr; }
  const EntityDescription& entity() const { return *entity_; }
  ObjectID objectID() const;
  std::shared_ptr<Context> managedObjectContext() const { return context_.lock(); }
  bool isDeleted() const { return deleted_; }
  bool isInserted() const { return temporary_ && !deleted_; }

  // A number that grows with every change to any object of any context (values, relationships,
  // inserts, deletes, contexts made or ended): a cache of values read from the store is good
  // while it is unchanged.
  static std::uint64_t changeGeneration();
  static void noteAnyChange();

  // Attributes by index (fast) or by name. An empty attribute reads as null.
  const Value& primitiveValue(std::size_t attributeIndex) const;
  // Stores the value as given (numbers take the attribute's width); null empties the attribute.
  // The caller checks the value class (AttributeDescription::accepts).
  void setPrimitiveValue(std::size_t attributeIndex, Value value);
  const Value& valueForAttribute(std::string_view name) const;
  // False when the entity has no such attribute.
  bool setValueForAttribute(std::string_view name, Value value);

  // Key-value reading used by predicates and sorting: attributes, and whatever computed keys a
  // subclass adds.
  virtual Value valueForKey(std::string_view key) const;

  // To-one relationships.
  std::shared_ptr<ManagedObject> toOne(const RelationshipDescription& relationship) const;
  std::shared_ptr<ManagedObject> toOne(std::string_view name) const;
  void setToOne(const RelationshipDescription& relationship,
                const std::shared_ptr<ManagedObject>& destination);
  bool setToOne(std::string_view name, const std::shared_ptr<ManagedObject>& destination);

  // To-many relationships.
  const ObjectSet& toMany(const RelationshipDescription& relationship) const;
  const ObjectSet& toMany(std::string_view name) const;
  void addToMany(const RelationshipDescription& relationship,
                 const std::shared_ptr<ManagedObject>& destination);
  void removeFromToMany(const RelationshipDescription& relationship,
                        const ManagedObject* destination);
  void clearToMany(const RelationshipDescription& relationship);

 private:
  friend class Context;
  void attach(const EntityDescription* entity, const std::shared_ptr<Context>& context,
              std::uint64_t number);
  // Inverse bookkeeping: these touch one side only.
  void rawSetToOne(const RelationshipDescription& relationship,
                   std::shared_ptr<ManagedObject> destination);
  void linkInverse(const RelationshipDescription& relationship, ManagedObject& source);
  void unlinkInverse(const RelationshipDescription& relationship, const ManagedObject& source);
  void noteChanged();
  void detachAllRelationships();

  // Keeps the entity description valid for objects that outlive their store.
  std::shared_ptr<const Model> model_;
  const EntityDescription* entity_ = nullptr;
  std::weak_ptr<Context> context_;
  Context* contextRaw_ = nullptr;
  std::uint64_t number_ = 0;
  bool temporary_ = true;
  bool deleted_ = false;
  bool pending_ = false;
  std::vector<Value> attributes_;
  std::vector<std::shared_ptr<ManagedObject>> toOne_;
  std::vector<ObjectSet> toMany_;
};

}  // namespace store
