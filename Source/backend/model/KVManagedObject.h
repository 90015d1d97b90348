#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Context.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"
#include "platform/store/Value.h"

// The mutable set of a to-many relationship, typed with the destination's class. Changes keep
// the inverse relationship in step.
template <typename T>
class KVMutableSet {
 public:
  KVMutableSet(std::shared_ptr<store::ManagedObject> owner,
               const store::RelationshipDescription* relationship)
      : owner_(std::move(owner)), relationship_(relationship) {}

  std::size_t count() const { return relationship_ ? owner_->toMany(*relationship_).size() : 0; }
  bool containsObject(const std::shared_ptr<T>& object) const {
    return relationship_ && object && owner_->toMany(*relationship_).contains(object.get());
  }
  void addObject(const std::shared_ptr<T>& object) {
    if (relationship_) owner_->addToMany(*relationship_, object);
  }
  void removeObject(const std::shared_ptr<T>& object) {
    if (relationship_) owner_->removeFromToMany(*relationship_, object.get());
  }
  void removeAllObjects() {
    if (relationship_) owner_->clearToMany(*relationship_);
  }
  std::vector<std::shared_ptr<T>> allObjects() const {
    std::vector<std::shared_ptr<T>> objects;
    if (!relationship_) return objects;
    const auto& set = owner_->toMany(*relationship_);
    objects.reserve(set.size());
    for (const auto& member : set) objects.push_back(std::static_pointer_cast<T>(member));
    return objects;
  }

 private:
  std::shared_ptr<store::ManagedObject> owner_;
  const store::RelationshipDescription* relationship_;
};

// The values a mapping made for one object, by attribute name (the model's attribute-name
// constants), the empty ones (null, an empty text) left out: what a dictionary cleaned with
// dictionaryRemovingEmptyEntries holds, without building the dictionary. Of a name given twice
// the first value counts, as in a dictionary.
using KVAttributeValues = std::vector<std::pair<std::string_view, store::Value>>;
// Appends the value unless it is empty.
void KVPutValue(KVAttributeValues& values, std::string_view name, store::Value value);

// Base of every entity: fetch-or-create by the identifier attribute, persisting from a
// dictionary under a merge policy, finders, deletion, saving and the local identifier. The
// class operations work in the calling thread's context; every entity class offers them typed.
class KVManagedObject : public store::ManagedObject {
 public:
  // Separates the entity name from the object URI in a local identifier.
  static constexpr const char* kLocalIdentifierSeparator = ":::::";

  // Deletes this object from its context (not saved).
  void deleteEntity();

  // Every attribute of the entity through the set rule.
  void setValuesForAttributeWithDictionary(const store::Dictionary& dictionary, int policy);
  void setObjectsForAttributes(const std::vector<std::string>& attributes,
                               const store::Dictionary& dictionary, int policy);
  // The set rule: a value of the attribute's class is stored; a value of another class (JSON
  // null included) is logged and ignored; no value clears the attribute under policy 0 and keeps
  // it under any other policy. A transformable attribute stores whatever is given, no value
  // included.
  void setObject(const store::Value* value, std::string_view attribute, int policy);

  // Entity name, ":::::" and the URI of the object's (permanent) identity.
  std::string getLocalIdentifier();
  static std::vector<std::string> localIdentifierComponents(std::string_view localIdentifier);
  // The object a local identifier names, in the current context; null with a description of
  // the failure when it does not exist (any more).
  static std::shared_ptr<store::ManagedObject> managedObjectWithLocalIdentifier(
      std::string_view localIdentifier, std::string* error = nullptr);

  // Saves the given context (or the current one) and waits for the save.
  static void persistContext(store::Context* context = nullptr);
  // The calling thread's context; null when no store is set up.
  static std::shared_ptr<store::Context> currentContext();

  // Key-value access for entity classes with computed keys.
  store::Value valueForKey(std::string_view key) const override;

  // What persisting a dictionary of these values does (persistManagedObjectWithDictionary, not
  // saved): fetch-or-create by the identifier attribute, then every attribute through the set
  // rule under the policy. The values move into the object: the list keeps emptied entries, for
  // the caller to clear and fill again.
  template <typename T>
  static std::shared_ptr<T> persistValues(KVAttributeValues& values, int policy) {
    return std::dynamic_pointer_cast<T>(persistValuesNamed(T::kEntityName, T::identifierAttribute(), values, policy));
  }
  static std::shared_ptr<store::ManagedObject> persistValuesNamed(std::string_view entity,
                                                                  std::string_view identifierAttribute,
                                                                  KVAttributeValues& values, int policy);

 protected:
  void applySetRule(const store::AttributeDescription& attribute, const store::Value* value,
                    int policy);
  // The same rule, moving the value into the object.
  void applySetRuleTaking(const store::AttributeDescription& attribute, store::Value* value, int policy);
  template <typename V>
  void applySetRuleTo(const store::AttributeDescription& attribute, V* value, int policy);

  // Untyped forms of the class operations, for the entity classes.
  static std::shared_ptr<store::ManagedObject> createEntityNamed(std::string_view entity,
                                                                 store::Context* context = nullptr);
  static std::vector<std::shared_ptr<store::ManagedObject>> findAllNamed(
      std::string_view entity, const store::Predicate& predicate = {},
      const std::vector<store::SortDescriptor>& sort = {});
  static std::shared_ptr<store::ManagedObject> findFirstNamed(std::string_view entity,
                                                              const store::Predicate& predicate);
  static std::shared_ptr<store::ManagedObject> findFirstByAttributeNamed(
      std::string_view entity, std::string_view attribute, const store::Value& value,
      store::Context* context = nullptr);
  static void deleteAllNamed(std::string_view entity);
  static std::shared_ptr<store::ManagedObject> managedObjectNamed(
      std::string_view entity, const std::optional<store::ObjectID>& id, store::Context* context);
  static std::shared_ptr<store::ManagedObject> fetchWithIdentifierNamed(
      std::string_view entity, std::string_view identifierAttribute,
      const std::optional<std::string>& identifier, store::Context* context);
  static std::shared_ptr<store::ManagedObject> fetchOrCreateNamed(
      std::string_view entity, store::Context* context, const std::optional<std::string>& key,
      const std::optional<std::string>& value);
  // The first object whose attribute holds the text (through the attribute's index when it has one).
  static std::shared_ptr<store::ManagedObject> findByText(store::Context& context, const store::EntityDescription& entity,
                                                          const store::AttributeDescription& attribute,
                                                          std::string_view text);
  static std::shared_ptr<store::ManagedObject> persistNamed(std::string_view entity,
                                                            std::string_view identifierAttribute,
                                                            const store::Value& dictionary,
                                                            bool save, int policy);

  // The entity's relationship at a position of the model, null before the object is inserted.
  const store::RelationshipDescription* relationshipAt(std::size_t index) const;
  // The objects of a to-many relationship as the destination's class.
  template <typename T>
  std::vector<std::shared_ptr<T>> toManyAs(std::size_t index) const {
    std::vector<std::shared_ptr<T>> objects;
    if (const auto* relationship = relationshipAt(index)) {
      const auto& set = toMany(*relationship);
      objects.reserve(set.size());
      for (const auto& member : set) objects.push_back(std::static_pointer_cast<T>(member));
    }
    return objects;
  }
  template <typename T>
  std::shared_ptr<T> toOneAs(std::size_t index) const {
    const auto* relationship = relationshipAt(index);
    return relationship ? std::static_pointer_cast<T>(toOne(*relationship)) : nullptr;
  }
  void setToOneAt(std::size_t index, const std::shared_ptr<store::ManagedObject>& destination);
  template <typename T>
  void setToManyAt(std::size_t index, const std::vector<std::shared_ptr<T>>& destinations) {
    const auto* relationship = relationshipAt(index);
    if (!relationship) return;
    clearToMany(*relationship);
    for (const auto& destination : destinations) addToMany(*relationship, destination);
  }
  template <typename T>
  KVMutableSet<T> mutableSetAt(std::size_t index) {
    return KVMutableSet<T>(shared_from_this(), relationshipAt(index));
  }

  // Typed attribute reads and writes at a position of the model.
  std::optional<std::string> stringAt(std::size_t index) const;
  void setStringAt(std::size_t index, const std::optional<std::string>& value);
  std::optional<store::Date> dateAt(std::size_t index) const;
  void setDateAt(std::size_t index, const std::optional<store::Date>& value);
  std::optional<std::int64_t> integerAt(std::size_t index) const;
  void setIntegerAt(std::size_t index, const std::optional<std::int64_t>& value);
  std::optional<bool> boolAt(std::size_t index) const;
  void setBoolAt(std::size_t index, const std::optional<bool>& value);
  std::optional<float> floatAt(std::size_t index) const;
  void setFloatAt(std::size_t index, const std::optional<float>& value);
  std::optional<store::Value> transformableAt(std::size_t index) const;
  void setTransformableAt(std::size_t index, const std::optional<store::Value>& value);
};

// Casts a list of store objects to an entity class (objects of another class are left out).
template <typename T>
std::vector<std::shared_ptr<T>> KVCastObjects(
    const std::vector<std::shared_ptr<store::ManagedObject>>& objects) {
  std::vector<std::shared_ptr<T>> typed;
  typed.reserve(objects.size());
  for (const auto& object : objects) {
    if (auto cast = std::dynamic_pointer_cast<T>(object)) typed.push_back(std::move(cast));
  }
  return typed;
}
