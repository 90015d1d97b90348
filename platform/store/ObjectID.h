#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store {

class EntityDescription;

// The identity of one object of the store. A new object has a temporary identity until its
// context is saved or asked for permanent identities. Both forms have a URI text that the
// store that issued it turns back into the identity.
class ObjectID {
 public:
  ObjectID() = default;
  ObjectID(const EntityDescription* entity, std::string storeIdentifier, std::uint64_t number,
           bool temporary)
      : entity_(entity), storeIdentifier_(std::move(storeIdentifier)), number_(number),
        temporary_(temporary) {}

  bool isValid() const { return entity_ != nullptr; }
  const EntityDescription* entity() const { return entity_; }
  const std::string& storeIdentifier() const { return storeIdentifier_; }
  std::uint64_t number() const { return number_; }
  bool isTemporaryID() const { return temporary_; }

  // "x-mcstore://<store>/<Entity>/p<number>", or ".../t<number>" while temporary.
  std::string URIRepresentation() const;

  bool operator==(const ObjectID& other) const {
    return entity_ == other.entity_ && number_ == other.number_ &&
           temporary_ == other.temporary_ && storeIdentifier_ == other.storeIdentifier_;
  }

 private:
  const EntityDescription* entity_ = nullptr;
  std::string storeIdentifier_;
  std::uint64_t number_ = 0;
  bool temporary_ = true;
};

// The parts of a URI made by URIRepresentation(); none when the text has another form.
struct ObjectURI {
  std::string storeIdentifier;
  std::string entityName;
  std::uint64_t number = 0;
  bool temporary = false;

  static std::optional<ObjectURI> parse(std::string_view uri);
};

}  // namespace store
