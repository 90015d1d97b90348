#include "Source/shell/MTMerchantData.h"

#include <vector>

#include "Source/shell/KVBasicStore.h"
#include "platform/foundation/Log.h"

namespace {
// Set when the registry has gone at exit: holders that go after it have nothing to remove.
bool registryGone = false;
}  // namespace

MTMerchantData::Registration& MTMerchantData::Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    if (id_ && !registryGone) MTMerchantData::shared().remove(id_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

MTMerchantData::Registration::~Registration() {
  if (id_ && !registryGone) MTMerchantData::shared().remove(id_);
}

MTMerchantData& MTMerchantData::shared() {
  static MTMerchantData instance;
  return instance;
}

MTMerchantData::~MTMerchantData() { registryGone = true; }

MTMerchantData::MTMerchantData() {
  // The count behind the bookings badges and the place chosen for the old merchant.
  const std::uint64_t id = next_++;
  clears_[id] = Entry{"stored merchant keys", [] {
                        for (const char* key : {kPendingBookingsCount, kPlaceIdStoreKey, kPlaceNameStoreKey}) {
                          KVBasicStore::setNilString(std::optional<std::string>(), key);
                        }
                      }};
}

MTMerchantData::Registration MTMerchantData::add(std::string name, Clear clear) {
  const std::uint64_t id = next_++;
  clears_[id] = Entry{std::move(name), std::move(clear)};
  return Registration(id);
}

void MTMerchantData::remove(std::uint64_t id) { clears_.erase(id); }

void MTMerchantData::clearAll() {
  ++generation_;
  std::vector<std::uint64_t> ids;
  ids.reserve(clears_.size());
  for (const auto& [id, entry] : clears_) ids.push_back(id);
  foundation::Log::info("Clearing the merchant's data (", ids.size(), " holders)");
  for (auto id : ids) {
    auto it = clears_.find(id);
    if (it == clears_.end()) continue;
    auto clear = it->second.clear;  // a copy: the clearing may remove itself
    if (clear) clear();
  }
}
