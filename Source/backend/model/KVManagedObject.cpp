/*
 * Turns dictionaries and value lists into stored objects, finds and deletes such objects by entity
 * name, and reads and writes their attributes by index. persistNamed and persistValuesNamed
 * resolve the current thread's context, find or insert the object by its identifier, then pass
 * each attribute of the entity through applySetRuleTo, which stores, clears, keeps or refuses.
 * Lookups answer null or an empty list when there is no context or no such entity. Changes stay in
 * the context until it is saved, by persistContext or by the save flag of persistNamed.
 */
#include "Source/backend/model/KVManagedObject.h"

#include <array>
#include <type_traits>

#include "Source/backend/KVJSON.h"
#include "platform/foundation/Log.h"
#include "platform/store/Stack.h"

namespace {

const char* const kWrongClassLine =
    "ERROR: Ignoring value to set. Trying to assing a object with different class to receiver "
    "property";

// A context passed in must already be owned by a shared_ptr, because shared_from_this throws
// otherwise. The result can be null when the thread has no context, so callers test it before use.
std::shared_ptr<store::Context> contextOrCurrent(store::Context* context) {
  if (context) return context->shared_from_this();
  return store::Stack::contextForCurrentThread();
}

}  // namespace

std::shared_ptr<store::Context> KVManagedObject::currentContext() {
  return store::Stack::contextForCurrentThread();
}

void KVManagedObject::deleteEntity() {
  // An object that belongs to no context is left alone. The deletion itself is not saved here.
  if (auto context = managedObjectContext()) {
    context->deleteObject(shared_from_this());
  }
}

// The loop runs over the entity's attributes, not over the dictionary, so unknown keys are ignored
// and a missing key reaches the set rule as a null pointer. With {title: "A"} and policy 0, title
// becomes "A" and the other attributes are cleared; with policy 1 the others keep their values,
// transformable ones excepted.
void KVManagedObject::setValuesForAttributeWithDictionary(const store::Dictionary& dictionary,
                                                          int policy) {
  if (!hasEntity()) return;
  for (const auto& attribute : entity().attributes()) {
    auto it = dictionary.find(attribute.name);
    applySetRule(attribute, it == dictionary.end() ? nullptr : &it->second, policy);
  }
}

// Touches just the attributes named in the list, so policy 0 clears a listed name that the
// dictionary lacks but leaves unlisted attributes as they are.
void KVManagedObject::setObjectsForAttributes(const std::vector<std::string>& attributes,
                                              const store::Dictionary& dictionary, int policy) {
  for (const auto& name : attributes) {
    auto it = dictionary.find(name);
    setObject(it == dictionary.end() ? nullptr : &it->second, name, policy);
  }
}

void KVManagedObject::setObject(const store::Value* value, std::string_view attributeName,
                                int policy) {
  if (!hasEntity()) return;
  // A name the entity does not know is skipped without a log line.
  if (const store::AttributeDescription* attribute = entity().attribute(attributeName)) {
    applySetRule(*attribute, value, policy);
  }
}

void KVManagedObject::applySetRule(const store::AttributeDescription& description,
                                   const store::Value* value, int policy) {
  applySetRuleTo(description, value, policy);
}

void KVManagedObject::applySetRuleTaking(const store::AttributeDescription& description, store::Value* value,
                                         int policy) {
  applySetRuleTo(description, value, policy);
}

// Shared body of the copying and the taking set rule; V is const for the first. The value is
// handed over at most once per call, because each branch that stores it returns straight after.
template <typename V>
void KVManagedObject::applySetRuleTo(const store::AttributeDescription& description, V* value, int policy) {
  // A value the caller gives away moves into the object; one it keeps is copied.
  auto given = [value]() -> store::Value {
    if constexpr (std::is_const_v<V>) {
      return *value;
    } else {
      return std::move(*value);
    }
  };
  const store::AttributeDescription* attribute = &description;
  if (attribute->type == store::AttributeType::Transformable) {
    // Tested before the missing-value case, so a transformable attribute takes a value without a
    // type check and is cleared by a missing one under every policy.
    setPrimitiveValue(attribute->index, value ? given() : store::Value());
    return;
  }
  if (!value) {
    // Policy 0 makes a missing value erase the old one; with another policy the old one stays.
    if (policy == 0) setPrimitiveValue(attribute->index, store::Value());
    return;
  }
  // The type test has to come before the value is moved out, since a moved-from value could no
  // longer be judged or logged. A refused value leaves the attribute as it was.
  if (attribute->accepts(*value)) {
    setPrimitiveValue(attribute->index, given());
    return;
  }
  // A secret attribute is logged by entity and name alone, so that its value does not reach the
  // log.
  if (attribute->secret) {
    foundation::Log::error(kWrongClassLine, " ", entity().name(), ".", attribute->name);
  } else {
    foundation::Log::error(kWrongClassLine, " ", entity().name(), ".", attribute->name, ": ",
                           value->description());
  }
}

std::string KVManagedObject::getLocalIdentifier() {
  if (!hasEntity()) return {};
  auto context = managedObjectContext();
  // The permanent ID is requested before the URI is read, so that the text returned does not carry
  // a temporary one. Without a context this step is skipped.
  if (context && objectID().isTemporaryID()) context->obtainPermanentIDs({shared_from_this()});
  return entity().name() + kLocalIdentifierSeparator + objectID().URIRepresentation();
}

// Splits at each separator and keeps empty parts, so the result holds at least one part: a text
// without a separator comes back whole, and an empty text gives one empty part. The separator must
// not be empty, or start would stop advancing.
std::vector<std::string> KVManagedObject::localIdentifierComponents(
    std::string_view localIdentifier) {
  std::vector<std::string> components;
  const std::string_view separator(kLocalIdentifierSeparator);
  std::size_t start = 0;
  while (true) {
    const std::size_t found = localIdentifier.find(separator, start);
    if (found == std::string_view::npos) {
      components.emplace_back(localIdentifier.substr(start));
      break;
    }
    components.emplace_back(localIdentifier.substr(start, found - start));
    start = found + separator.size();
  }
  return components;
}

std::shared_ptr<store::ManagedObject> KVManagedObject::managedObjectWithLocalIdentifier(
    std::string_view localIdentifier, std::string* error) {
  const auto components = localIdentifierComponents(localIdentifier);
  auto context = currentContext();
  // Just the last part, the object's URI, selects the object; the entity name in front is not
  // compared. Calling back() relies on the split returning at least one part.
  auto id = store::Stack::managedObjectIDForURIRepresentation(components.back());
  if (!context || !id) {
    if (error) *error = "No object for the local identifier " + std::string(localIdentifier);
    return nullptr;
  }
  return context->existingObjectWithID(*id, error);
}

void KVManagedObject::persistContext(store::Context* context) {
  if (auto target = contextOrCurrent(context)) target->save();
}

store::Value KVManagedObject::valueForKey(std::string_view key) const {
  // The call is qualified to reach the store's own lookup directly; an unqualified one would
  // dispatch to the override and recurse.
  return store::ManagedObject::valueForKey(key);
}

std::shared_ptr<store::ManagedObject> KVManagedObject::createEntityNamed(std::string_view entity,
                                                                         store::Context* context) {
  auto target = contextOrCurrent(context);
  return target ? target->insert(entity) : nullptr;
}

std::vector<std::shared_ptr<store::ManagedObject>> KVManagedObject::findAllNamed(
    std::string_view entity, const store::Predicate& predicate,
    const std::vector<store::SortDescriptor>& sort) {
  auto context = currentContext();
  const store::EntityDescription* description = context ? context->entity(entity) : nullptr;
  // An unknown entity gives the same empty list as a search without matches.
  if (!description) return {};
  return context->findAll(*description, predicate, sort);
}

std::shared_ptr<store::ManagedObject> KVManagedObject::findFirstNamed(
    std::string_view entity, const store::Predicate& predicate) {
  auto context = currentContext();
  const store::EntityDescription* description = context ? context->entity(entity) : nullptr;
  return description ? context->findFirst(*description, predicate) : nullptr;
}

std::shared_ptr<store::ManagedObject> KVManagedObject::findFirstByAttributeNamed(
    std::string_view entity, std::string_view attribute, const store::Value& value,
    store::Context* context) {
  auto target = contextOrCurrent(context);
  const store::EntityDescription* description = target ? target->entity(entity) : nullptr;
  // The attribute name is checked first, so a name the entity lacks ends in null and not in a
  // query.
  if (!description || !description->attribute(attribute)) return nullptr;
  return target->findFirstByAttribute(*description, attribute, value);
}

void KVManagedObject::deleteAllNamed(std::string_view entity) {
  auto context = currentContext();
  if (const store::EntityDescription* description = context ? context->entity(entity) : nullptr) {
    context->deleteAll(*description);
  }
}

std::shared_ptr<store::ManagedObject> KVManagedObject::managedObjectNamed(
    std::string_view entity, const std::optional<store::ObjectID>& id, store::Context* context) {
  // The order of the tests matters: the ID must be present and valid before its entity is
  // followed. An ID of another entity is refused here, so the object found belongs to the entity
  // asked for.
  if (!id || !id->isValid() || id->entity()->name() != entity) return nullptr;
  auto target = contextOrCurrent(context);
  return target ? target->existingObjectWithID(*id) : nullptr;
}

std::shared_ptr<store::ManagedObject> KVManagedObject::fetchWithIdentifierNamed(
    std::string_view entity, std::string_view identifierAttribute,
    const std::optional<std::string>& identifier, store::Context* context) {
  // No identifier means no object, without asking the store; an empty text is still looked up.
  if (!identifier) return nullptr;
  return findFirstByAttributeNamed(entity, identifierAttribute, store::Value(*identifier), context);
}

// Looks for an object only when the key is a known attribute and a value is given. In the other
// cases it inserts a new object on each call, so two calls without a value make two objects.
std::shared_ptr<store::ManagedObject> KVManagedObject::fetchOrCreateNamed(
    std::string_view entity, store::Context* context, const std::optional<std::string>& key,
    const std::optional<std::string>& value) {
  auto target = contextOrCurrent(context);
  const store::EntityDescription* description = target ? target->entity(entity) : nullptr;
  if (!description) return nullptr;
  const store::AttributeDescription* attribute = key ? description->attribute(*key) : nullptr;
  if (attribute && value) {
    if (auto found = findByText(*target, *description, *attribute, *value)) return found;
  }
  auto created = target->insert(*description);
  // The new object gets its identifier at once, so that a later lookup of the same value can match
  // it.
  if (created && attribute && value) created->setPrimitiveValue(attribute->index, *value);
  return created;
}

std::shared_ptr<store::ManagedObject> KVManagedObject::findByText(store::Context& context,
                                                                  const store::EntityDescription& entity,
                                                                  const store::AttributeDescription& attribute,
                                                                  std::string_view text) {
  // An indexed attribute is searched with the text as it is; the other path has to wrap it in a
  // store value first.
  if (attribute.indexed) return context.findFirstByText(entity, attribute, text);
  return context.findFirstByAttribute(entity, attribute.name, store::Value(text));
}

// Does the work of persistNamed for a list of name and value pairs, but moves the values into the
// object and does not save. The caller must not rely on the contents of the list afterwards.
std::shared_ptr<store::ManagedObject> KVManagedObject::persistValuesNamed(std::string_view entity,
                                                                          std::string_view identifierAttribute,
                                                                          KVAttributeValues& values, int policy) {
  auto context = currentContext();
  const store::EntityDescription* description = context ? context->entity(entity) : nullptr;
  if (!description) {
    foundation::Log::error("ERROR: Not persisting ", entity, ": no object store for it");
    return nullptr;
  }
  // Each attribute's value, found once by name: the first given for it, as in a dictionary.
  const auto& attributes = description->attributes();
  constexpr std::size_t kOnStack = 64;
  // One slot per attribute, null meaning that no value was given. Up to 64 attributes fit in the
  // array; an entity with 65 takes the vector. Slots are addressed by the attribute's index, so
  // indexes must stay below the number of attributes.
  std::array<store::Value*, kOnStack> onStack{};
  std::vector<store::Value*> onHeap;
  store::Value** slots = onStack.data();
  if (attributes.size() > kOnStack) {
    onHeap.assign(attributes.size(), nullptr);
    slots = onHeap.data();
  }
  for (auto& [name, value] : values) {
    const store::AttributeDescription* attribute = description->attribute(name);
    // With title given as "A" and then "B", the slot keeps pointing at "A" and "B" is never used.
    // Names the entity does not know are dropped.
    if (attribute && !slots[attribute->index]) slots[attribute->index] = &value;
  }
  // Fetched or made by the identifier as a dictionary's text read gives it (a number as its
  // decimal text), looked up without a copy of it.
  const store::AttributeDescription* key = description->attribute(identifierAttribute);
  store::Value* given = key ? slots[key->index] : nullptr;
  std::shared_ptr<store::ManagedObject> object;
  if (given && (given->isString() || given->isNumber())) {
    // Declared outside the expression below because text is a view into it and must not outlive
    // it.
    std::string number;
    if (!given->isString()) number = KVJSON::stringValueOfNumber(*given);
    const std::string_view text = given->isString() ? std::string_view(*given->asString()) : std::string_view(number);
    object = findByText(*context, *description, *key, text);
    // A new object is named at once, unless the set rule below stores the given value anyway.
    if (!object && (object = context->insert(*description)) && !key->accepts(*given)) {
      // If the attribute refuses the given number, the set rule below leaves this text in place: a
      // refused 42 ends up stored as "42".
      object->setPrimitiveValue(key->index, std::string(text));
    }
  } else {
    // A missing identifier, or one that is neither text nor number, cannot be looked up, so each
    // such call makes a new object.
    object = context->insert(*description);
  }
  if (auto* managed = dynamic_cast<KVManagedObject*>(object.get())) {
    // This loop moves the values away, so it must come after the last use of text, which may view
    // the identifier's own string.
    for (const auto& attribute : attributes) managed->applySetRuleTaking(attribute, slots[attribute.index], policy);
  }
  return object;
}

// Leaves out null and empty text, so that persistValuesNamed sees the attribute as missing and the
// policy decides; 0 and false are kept. Names are not checked for repeats, and since the first
// entry wins there, an empty first value lets a later one through.
void KVPutValue(KVAttributeValues& values, std::string_view name, store::Value value) {
  if (value.isNull()) return;
  if (const std::string* text = value.asString(); text && text->empty()) return;
  values.emplace_back(name, std::move(value));
}

std::shared_ptr<store::ManagedObject> KVManagedObject::persistNamed(
    std::string_view entity, std::string_view identifierAttribute, const store::Value& dictionary,
    bool save, int policy) {
  static const store::Dictionary kNoDictionary;
  // A null value counts as an empty dictionary: it has no identifier, so a new object is inserted.
  // A value of another kind is logged and gives null.
  const store::Dictionary* values = &kNoDictionary;
  if (const store::Dictionary* given = dictionary.asDictionary()) {
    values = given;
  } else if (!dictionary.isNull()) {
    foundation::Log::error("ERROR: Not persisting ", entity, ": the value given is no dictionary");
    return nullptr;
  }
  auto context = currentContext();
  if (!context || !context->entity(entity)) {
    foundation::Log::error("ERROR: Not persisting ", entity, ": no object store for it");
    return nullptr;
  }
  const std::string key(identifierAttribute);
  // The identifier is read as text and used for the lookup; the set rule then runs over the whole
  // dictionary, identifier included.
  auto object = fetchOrCreateNamed(entity, context.get(), key, KVJSON::stringForKey(*values, key));
  if (auto managed = std::dynamic_pointer_cast<KVManagedObject>(object)) {
    managed->setValuesForAttributeWithDictionary(*values, policy);
  }
  // This saves the context as a whole, so other pending changes in it go along with this object.
  if (save) context->save();
  return object;
}

const store::RelationshipDescription* KVManagedObject::relationshipAt(std::size_t index) const {
  if (!hasEntity()) return nullptr;
  const auto& relationships = entity().relationships();
  // An index past the end gives null, which setToOneAt turns into doing nothing.
  return index < relationships.size() ? &relationships[index] : nullptr;
}

void KVManagedObject::setToOneAt(std::size_t index,
                                 const std::shared_ptr<store::ManagedObject>& destination) {
  if (const auto* relationship = relationshipAt(index)) setToOne(*relationship, destination);
}

// Like the other typed getters below, this answers nullopt when the attribute is empty or holds
// another type, and otherwise a copy.
std::optional<std::string> KVManagedObject::stringAt(std::size_t index) const {
  const std::string* text = primitiveValue(index).asString();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The typed setters write straight to the attribute, past the type test and log of applySetRuleTo.
// Nullopt empties the attribute, while an empty text is stored as a text.
void KVManagedObject::setStringAt(std::size_t index, const std::optional<std::string>& value) {
  setPrimitiveValue(index, value ? store::Value(*value) : store::Value());
}

std::optional<store::Date> KVManagedObject::dateAt(std::size_t index) const {
  const store::Date* date = primitiveValue(index).asDate();
  return date ? std::optional<store::Date>(*date) : std::nullopt;
}

void KVManagedObject::setDateAt(std::size_t index, const std::optional<store::Date>& value) {
  setPrimitiveValue(index, value ? store::Value(*value) : store::Value());
}

std::optional<std::int64_t> KVManagedObject::integerAt(std::size_t index) const {
  const store::Value& value = primitiveValue(index);
  // The number test keeps an empty attribute apart from a stored 0, which comes back as 0 and not
  // as nullopt.
  return value.isNumber() ? std::optional<std::int64_t>(value.integerValue()) : std::nullopt;
}

void KVManagedObject::setIntegerAt(std::size_t index, const std::optional<std::int64_t>& value) {
  setPrimitiveValue(index, value ? store::Value(*value) : store::Value());
}

std::optional<bool> KVManagedObject::boolAt(std::size_t index) const {
  const store::Value& value = primitiveValue(index);
  // Booleans are recognised by the same number test.
  return value.isNumber() ? std::optional<bool>(value.boolValue()) : std::nullopt;
}

void KVManagedObject::setBoolAt(std::size_t index, const std::optional<bool>& value) {
  setPrimitiveValue(index, value ? store::Value(*value) : store::Value());
}

std::optional<float> KVManagedObject::floatAt(std::size_t index) const {
  const store::Value& value = primitiveValue(index);
  // Narrowing to float loses precision beyond 24 significant bits: 16777217 comes back as
  // 16777216.
  return value.isNumber() ? std::optional<float>(static_cast<float>(value.doubleValue()))
                          : std::nullopt;
}

void KVManagedObject::setFloatAt(std::size_t index, const std::optional<float>& value) {
  setPrimitiveValue(index, value ? store::Value(*value) : store::Value());
}

std::optional<store::Value> KVManagedObject::transformableAt(std::size_t index) const {
  const store::Value& value = primitiveValue(index);
  // No type is checked here; whatever is stored comes back as a copy unless it is null.
  return value.isNull() ? std::nullopt : std::optional<store::Value>(value);
}

void KVManagedObject::setTransformableAt(std::size_t index,
                                         const std::optional<store::Value>& value) {
  setPrimitiveValue(index, value ? *value : store::Value());
}
