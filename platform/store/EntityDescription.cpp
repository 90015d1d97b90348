/*
 * Describes entities and joins them into a model. Attributes and relationships are added one by
 * one, each taking its position in its list, with a map from name to position for lookups.
 * Relationships hold only names at first, because the entity they lead to may be added later;
 * Model::finish turns the names into pointers and has to run after the last addEntity. For stored
 * values, accepts decides on the kind and normalised narrows numbers to the attribute's type.
 */
#include "platform/store/EntityDescription.h"

#include <cmath>

#include "platform/store/ManagedObject.h"

namespace store {

bool AttributeDescription::accepts(const Value& value) const {
  switch (type) {
    case AttributeType::String: return value.isString();
    case AttributeType::Date: return value.isDate();
    case AttributeType::Transformable: return true;
    // Integer, floating and Boolean attributes take any number here; the range is not checked, and
    // normalised fits the value to the type.
    default: return value.isNumber();
  }
}

Value AttributeDescription::normalised(Value value) const {
  if (!value.isNumber()) return value;
  switch (type) {
    // A number too large wraps instead of failing: 70000 becomes 70000 - 65536 = 4464.
    case AttributeType::Integer16: return static_cast<std::int16_t>(value.integerValue());
    case AttributeType::Integer32: return static_cast<std::int32_t>(value.integerValue());
    case AttributeType::Integer64: return value.integerValue();
    case AttributeType::Boolean: return value.boolValue();
    // Rounds to float precision and widens again, so 0.1 becomes about 0.1000000015.
    case AttributeType::Float: return static_cast<double>(static_cast<float>(value.doubleValue()));
    case AttributeType::Double: return value.doubleValue();
    default: return value;
  }
}

EntityDescription::EntityDescription(std::string name, Factory factory)
    : name_(std::move(name)), factory_(std::move(factory)) {}

EntityDescription& EntityDescription::addAttribute(std::string name, AttributeType type,
                                                   bool secret) {
  AttributeDescription attribute{name, type, secret, attributes_.size()};
  attributeIndex_[name] = attributes_.size();
  attributes_.push_back(std::move(attribute));
  // Covers an identifier named before its attribute was added; setIdentifierAttribute covers the
  // other order.
  if (name == identifierName_) {
    identifierIndex_ = static_cast<std::ptrdiff_t>(attributes_.size() - 1);
    attributes_.back().indexed = true;
  }
  return *this;
}

EntityDescription& EntityDescription::addRelationship(std::string name, std::string destination,
                                                      std::string inverse, bool toMany,
                                                      DeleteRule rule) {
  RelationshipDescription relationship;
  relationship.name = name;
  relationship.destinationName = std::move(destination);
  relationship.inverseName = std::move(inverse);
  relationship.toMany = toMany;
  relationship.deleteRule = rule;
  relationship.index = relationships_.size();
  // To-one and to-many slots are counted apart: a to-one, a to-many and another to-one get the
  // indexes 0, 1, 2 but the slots 0, 0, 1.
  relationship.slot = toMany ? toManyCount_++ : toOneCount_++;
  relationshipIndex_[name] = relationships_.size();
  relationships_.push_back(std::move(relationship));
  return *this;
}

EntityDescription& EntityDescription::setIdentifierAttribute(std::string name) {
  identifierName_ = std::move(name);
  auto it = attributeIndex_.find(identifierName_);
  // -1 means the attribute is not there yet: identifierAttribute answers null until addAttribute
  // fills it in.
  identifierIndex_ = it == attributeIndex_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  if (identifierIndex_ >= 0) attributes_[static_cast<std::size_t>(identifierIndex_)].indexed = true;
  return *this;
}

EntityDescription& EntityDescription::addIndex(std::string_view name) {
  auto it = attributeIndex_.find(name);
  // An unknown name is ignored, so the attribute has to be added first.
  if (it != attributeIndex_.end()) attributes_[it->second].indexed = true;
  return *this;
}

const AttributeDescription* EntityDescription::attribute(std::string_view name) const {
  auto it = attributeIndex_.find(name);
  return it == attributeIndex_.end() ? nullptr : &attributes_[it->second];
}

const RelationshipDescription* EntityDescription::relationship(std::string_view name) const {
  auto it = relationshipIndex_.find(name);
  return it == relationshipIndex_.end() ? nullptr : &relationships_[it->second];
}

const AttributeDescription* EntityDescription::identifierAttribute() const {
  return identifierIndex_ < 0 ? nullptr : &attributes_[static_cast<std::size_t>(identifierIndex_)];
}

std::shared_ptr<ManagedObject> EntityDescription::makeObject() const {
  if (factory_) return factory_();
  return std::make_shared<ManagedObject>();
}

void Model::addEntity(EntityDescription entity) {
  // Each entity gets its own heap object, so its address stays the same as entities_ grows;
  // byName_, the relationships and the context tables hold that address.
  auto owned = std::make_unique<EntityDescription>(std::move(entity));
  byName_[owned->name()] = owned.get();
  entities_.push_back(std::move(owned));
  finished_ = false;
}

std::string Model::finish() {
  for (auto& entity : entities_) {
    for (auto& relationship : entity->relationships_) {
      auto destination = byName_.find(relationship.destinationName);
      if (destination == byName_.end()) {
        return entity->name() + "." + relationship.name + ": no entity " +
               relationship.destinationName;
      }
      relationship.destination = destination->second;
      const RelationshipDescription* inverse =
          destination->second->relationship(relationship.inverseName);
      // Both sides must name each other: if Author.books names Book.author as inverse, Book.author
      // must lead to Author and name books. Only names are compared, so the other side need not be
      // resolved yet.
      if (!inverse || inverse->inverseName != relationship.name ||
          inverse->destinationName != entity->name()) {
        return entity->name() + "." + relationship.name + ": no matching inverse " +
               relationship.destinationName + "." + relationship.inverseName;
      }
      relationship.inverse = inverse;
    }
  }
  finished_ = true;
  return {};
}

const EntityDescription* Model::entity(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

}  // namespace store
