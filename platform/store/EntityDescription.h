#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/store/Value.h"

namespace store {

class ManagedObject;
class Model;

enum class AttributeType {
  String,
  Date,
  Integer16,
  Integer32,
  Integer64,
  Boolean,
  Float,
  Double,
  // No value class: any value is stored as given.
  Transformable,
};

enum class DeleteRule {
  // Deleting the source removes it from the destinations' inverse relationship.
  Nullify,
  // Deleting the source deletes the destinations too.
  Cascade,
};

struct AttributeDescription {
  std::string name;
  AttributeType type = AttributeType::String;
  // A secret attribute (a password, a token) never has its value written to a log line.
  bool secret = false;
  std::size_t index = 0;
  // The store keeps an index of the text values (the identifier attribute always): equality
  // look-ups on it do not scan the entity's objects.
  bool indexed = false;

  bool isNumber() const {
    return type != AttributeType::String && type != AttributeType::Date &&
           type != AttributeType::Transformable;
  }
  // Whether a value is of the attribute's value class (every value for a transformable one).
  bool accepts(const Value& value) const;
  // The value as the attribute keeps it: numbers take the attribute's own width.
  Value normalised(Value value) const;
};

struct RelationshipDescription {
  std::string name;
  std::string destinationName;
  std::string inverseName;
  bool toMany = false;
  DeleteRule deleteRule = DeleteRule::Nullify;
  std::size_t index = 0;
  // Position among the entity's to-one or to-many relationships.
  std::size_t slot = 0;
  // Resolved when the model is finished.
  const class EntityDescription* destination = nullptr;
  const RelationshipDescription* inverse = nullptr;
};

// Hashing that lets name look-ups take a string_view without making a string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

// One entity of a model: its attributes, relationships, identifier attribute and the factory
// that makes objects of its class.
class EntityDescription {
 public:
  using Factory = std::function<std::shared_ptr<ManagedObject>()>;

  explicit EntityDescription(std::string name, Factory factory = {});

  EntityDescription& addAttribute(std::string name, AttributeType type, bool secret = false);
  EntityDescription& addRelationship(std::string name, std::string destination,
                                     std::string inverse, bool toMany,
                                     DeleteRule rule = DeleteRule::Nullify);
  // The attribute by which objects are fetched or created; it is indexed.
  EntityDescription& setIdentifierAttribute(std::string name);
  // Another text attribute that look-ups find by value (after the attribute has been added).
  EntityDescription& addIndex(std::string_view name);

  const std::string& name() const { return name_; }
  const std::vector<AttributeDescription>& attributes() const { return attributes_; }
  const std::vector<RelationshipDescription>& relationships() const { return relationships_; }
  const AttributeDescription* attribute(std::string_view name) const;
  const RelationshipDescription* relationship(std::string_view name) const;
  // Null when the entity has no identifier attribute.
  const AttributeDescription* identifierAttribute() const;
  std::size_t toOneCount() const { return toOneCount_; }
  std::size_t toManyCount() const { return toManyCount_; }

  std::shared_ptr<ManagedObject> makeObject() const;

 private:
  friend class Model;
  std::string name_;
  Factory factory_;
  std::vector<AttributeDescription> attributes_;
  std::vector<RelationshipDescription> relationships_;
  NameIndex attributeIndex_;
  NameIndex relationshipIndex_;
  std::string identifierName_;
  std::ptrdiff_t identifierIndex_ = -1;
  std::size_t toOneCount_ = 0;
  std::size_t toManyCount_ = 0;
};

// A set of entities whose relationships are resolved against each other. Build it, then call
// finish(); a finished model does not change.
class Model {
 public:
  void addEntity(EntityDescription entity);
  // Resolves destinations and inverses. Answers an empty text, or what is wrong with the model.
  std::string finish();
  bool isFinished() const { return finished_; }

  const EntityDescription* entity(std::string_view name) const;
  const std::vector<std::unique_ptr<EntityDescription>>& entities() const { return entities_; }

 private:
  std::vector<std::unique_ptr<EntityDescription>> entities_;
  std::unordered_map<std::string, EntityDescription*, NameHash, std::equal_to<>> byName_;
  bool finished_ = false;
};

}  // namespace store
