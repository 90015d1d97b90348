#include "Source/notifications/KVPushRegistrationRecord.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Source/backend/KVPushAPIClient.h"
#include "Source/shell/KVBasicStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"

namespace {

using foundation::Json;
using Record = KVPushRegistrationRecord;

// Wall-clock times outside this are no time a run wrote (seconds since 2001).
constexpr double kLatestWallTime = 4e9;
// Two readings of one instant through the disk may differ by the rounding of the clocks' sum.
constexpr double kSameInstant = 1e-3;

const char* nameOf(Record::Wanted wanted) { return wanted == Record::Wanted::registered ? "registered" : "withdrawn"; }

const char* nameOf(Record::Known known) {
  switch (known) {
    case Record::Known::unconfirmed:
      return "unconfirmed";
    case Record::Known::onItsWay:
      return "onItsWay";
    case Record::Known::confirmed:
      return "confirmed";
  }
  return "unconfirmed";
}

std::optional<std::string> textAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

// A wall-clock time read back as this run's time: at most `bound` from now. Absent: none; not a
// time a run could have written: damaged.
bool timeAt(const Json& object, const char* key, double bound, std::optional<Record::Time>& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_number()) return false;
  const double wall = found->get<double>();
  if (!std::isfinite(wall) || wall < 0 || wall > kLatestWallTime) return false;
  const auto& loop = foundation::RunLoop::main();
  // A time passed stays passed; one ahead waits at most what it was made for.
  out = loop.uptime() + std::min(wall - loop.now(), bound);
  return true;
}

// A back end's time read back: seconds since 2001 as an answer's Date gives them. Absent: none;
// not such a time: damaged.
bool backEndTimeAt(const Json& object, const char* key, std::optional<Record::BackEndTime>& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_number()) return false;
  const double time = found->get<double>();
  if (!std::isfinite(time) || time < 0 || time > kLatestWallTime) return false;
  out = time;
  return true;
}

std::optional<Record::BackEndTime> later(std::optional<Record::BackEndTime> a, std::optional<Record::BackEndTime> b) {
  if (!a) return b;
  if (!b) return a;
  return std::max(*a, *b);
}

// An entry as the store holds it, or none when it cannot be read. An earlier version's form
// ("state") is read too.
std::optional<Record::Entry> entryOf(const Json& stored) {
  if (!stored.is_object()) return std::nullopt;
  Record::Entry entry;
  const auto integer = [&stored](const char* key) -> std::optional<int> {
    const auto found = stored.find(key);
    if (found == stored.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int>();
  };
  const auto platform = integer("platform");
  const auto deployment = integer("deployment");
  if (!platform || (*platform != 0 && *platform != 1) || !deployment) return std::nullopt;
  entry.to.platform = *platform;
  entry.to.deployment = *deployment;
  entry.to.countryCode = textAt(stored, "countryCode");
  entry.to.merchantId = textAt(stored, "merchantId");
  entry.to.merchantUUID = textAt(stored, "merchantUUID");
  entry.to.clientId = textAt(stored, "clientId");
  entry.to.deviceId = textAt(stored, "deviceId");
  entry.baseURL = textAt(stored, "baseURL").value_or("");
  entry.deviceToken = textAt(stored, "deviceToken").value_or("");
  entry.authorization = textAt(stored, "authorization").value_or("");
  // An address no request can be sent to (no host) is no entry: it would fail at every try.
  const auto url = foundation::Url::parse(entry.baseURL);
  if (!url || !url->isAbsolute() || url->host().empty() || entry.deviceToken.empty() || entry.authorization.empty()) {
    return std::nullopt;
  }
  if (const auto channels = stored.find("channels"); channels != stored.end()) {
    if (!channels->is_array()) return std::nullopt;
    for (const auto& channel : *channels) {
      if (!channel.is_string()) return std::nullopt;
      entry.channels.push_back(channel.get<std::string>());
    }
  }
  if (const auto tries = stored.find("tries"); tries != stored.end()) {
    if (!tries->is_number_integer() || tries->get<long long>() < 0 || tries->get<long long>() > Record::kMostTries) {
      return std::nullopt;
    }
    entry.tries = tries->get<int>();
  }
  if (!timeAt(stored, "unknownUntil", Record::kMayLandSeconds, entry.unknownUntil) ||
      !timeAt(stored, "notBefore", Record::kLongestRetrySeconds, entry.notBefore)) {
    return std::nullopt;
  }
  for (auto [key, flag] : {std::pair{"givenUp", &entry.givenUp}, std::pair{"askedAfterMark", &entry.askedAfterMark},
                           std::pair{"agreed", &entry.agreed}, std::pair{"fromOwnDate", &entry.fromOwnDate},
                           std::pair{"registrationMayLand", &entry.registrationMayLand},
                           std::pair{"released", &entry.released}}) {
    const auto found = stored.find(key);
    if (found == stored.end()) continue;
    if (!found->is_boolean()) return std::nullopt;
    *flag = found->get<bool>();
  }
  if (!backEndTimeAt(stored, "heardAt", entry.heardAt) || !backEndTimeAt(stored, "confirmedAt", entry.confirmedAt)) {
    return std::nullopt;
  }
  if (entry.confirmedAt) entry.agreed = true;

  const auto wanted = textAt(stored, "wanted");
  const auto known = textAt(stored, "known");
  if (wanted || known) {
    if (wanted == std::string("registered")) {
      entry.wanted = Record::Wanted::registered;
    } else if (wanted == std::string("withdrawn")) {
      entry.wanted = Record::Wanted::withdrawn;
    } else {
      return std::nullopt;
    }
    if (known == std::string("unconfirmed")) {
      entry.known = Record::Known::unconfirmed;
    } else if (known == std::string("onItsWay")) {
      entry.known = Record::Known::onItsWay;
    } else if (known == std::string("confirmed")) {
      entry.known = Record::Known::confirmed;
    } else {
      return std::nullopt;
    }
    return entry;
  }
  // The earlier form: asked, registered, given up without an answer, or to be withdrawn (with the
  // time a registration given up before it could land, or the time to go once more for it).
  const auto state = textAt(stored, "state").value_or("");
  std::optional<Record::Time> mayLandUntil;
  if (!timeAt(stored, "mayLandUntil", Record::kMayLandSeconds, mayLandUntil)) return std::nullopt;
  if (state == "asked") {
    entry.known = Record::Known::onItsWay;
  } else if (state == "registered") {
    entry.known = Record::Known::confirmed;
  } else if (state == "givenUp") {
    entry.unknownUntil = mayLandUntil.value_or(foundation::RunLoop::main().uptime() + Record::kMayLandSeconds);
  } else if (state == "withdraw") {
    entry.wanted = Record::Wanted::withdrawn;
    entry.unknownUntil = mayLandUntil;
    if (entry.notBefore) {
      // Answered already; once more once the registration given up could have landed.
      entry.known = Record::Known::confirmed;
      entry.unknownUntil = std::min(*entry.notBefore, foundation::RunLoop::main().uptime() + Record::kMayLandSeconds);
      entry.notBefore.reset();
    }
  } else {
    return std::nullopt;
  }
  return entry;
}

std::string merchantOf(const Record::Entry& entry) { return entry.to.merchantUUID.value_or(""); }

// Two entries of one business (an earlier version keyed it by country too): the newest wish
// stays, with whatever either knows may still land; what is known of it is asked again unless
// both agree.
Record::Entry merged(Record::Entry a, Record::Entry b, const std::optional<std::string>& storedLogin) {
  const auto rank = [&storedLogin](const Record::Entry& entry) {
    if (entry.wanted != Record::Wanted::registered) return 0;
    return storedLogin && entry.authorization == *storedLogin ? 2 : 1;
  };
  // Chosen once: the entry moved into `keep` ranks otherwise afterwards.
  const bool keepB = rank(b) > rank(a);
  Record::Entry keep = keepB ? std::move(b) : std::move(a);
  const Record::Entry& other = keepB ? a : b;
  if (other.unknownUntil) {
    keep.unknownUntil = std::max(keep.unknownUntil.value_or(*other.unknownUntil), *other.unknownUntil);
    keep.askedAfterMark = false;
  }
  if (other.known == Record::Known::onItsWay) {
    keep.known = Record::Known::onItsWay;
  } else if (keep.known == Record::Known::confirmed &&
             (other.wanted != keep.wanted || other.known != Record::Known::confirmed)) {
    keep.known = Record::Known::unconfirmed;
  }
  keep.heardAt = later(keep.heardAt, other.heardAt);
  keep.registrationMayLand = keep.registrationMayLand || other.registrationMayLand;
  keep.released = keep.released && other.released;
  return keep;
}

// What this run wrote last, as it wrote it: read back unchanged, its times stay on this run's
// clock, whatever the wall clock did since. None until this run writes one.
struct LastWritten {
  std::string text;
  Record record;
};
// Why the record could not vouch, as said in this run.
std::set<std::string>& saidCannotVouch() {
  static std::set<std::string> said;
  return said;
}

std::optional<LastWritten>& lastWritten() {
  static std::optional<LastWritten> written;
  return written;
}

}  // namespace

std::optional<std::string> KVPushRegistrationRecord::businessOf(const KVAPIClientFields& fields) {
  if (!fields.merchantUUID || fields.merchantUUID->empty() || !fields.deviceId || fields.deviceId->empty()) {
    return std::nullopt;
  }
  const auto client = KVAPIClient::APIClientWithPlatform<KVPushAPIClient>(fields);
  return client ? client->registrationPath() : std::nullopt;
}

std::optional<std::string> KVPushRegistrationRecord::earlierKeyOf(const KVAPIClientFields& fields) {
  if (!fields.merchantUUID || fields.merchantUUID->empty() || !fields.deviceId || fields.deviceId->empty()) {
    return std::nullopt;
  }
  return std::to_string(fields.platform) + "/" + fields.countryCode.value_or("") + "/" + *fields.merchantUUID + "/" +
         *fields.deviceId;
}

KVPushRegistrationRecord KVPushRegistrationRecord::fromJson(const Json& stored,
                                                             const std::optional<std::string>& storedLogin) {
  KVPushRegistrationRecord record;
  if (!stored.is_object()) {
    record.cannotVouch("its record could not be read");
    return record;
  }
  // This form holds the device's part beside the entries; an earlier version's is the entries alone.
  const auto entriesAt = stored.find("entries");
  const bool earlier = entriesAt == stored.end() || !entriesAt->is_object();
  const Json& entries = earlier ? stored : *entriesAt;
  bool dropped = false;
  if (!earlier && !record.readDevice(stored)) {
    foundation::Log::warning("What the push registrations' record knows of this device could not be read");
    dropped = true;
  }
  for (const auto& [key, value] : entries.items()) {
    auto entry = entryOf(value);
    // Not said (an earlier version): whatever is on its way or marked may be a registration.
    if (entry && !value.contains("registrationMayLand")) {
      entry->registrationMayLand = entry->unknownUntil || entry->known == Known::onItsWay;
    }
    const auto business = entry ? businessOf(entry->to) : std::nullopt;
    std::optional<BackEndTime> letGoAt;
    if (!business || (key != *business && key != earlierKeyOf(entry->to)) ||
        (earlier && !backEndTimeAt(value, "letGoAt", letGoAt)) ||
        (entry->released && (entry->wanted != Wanted::withdrawn || entry->registrationMayLand))) {
      foundation::Log::warning("An entry of the push registrations' record could not be read; it is dropped");
      dropped = true;
      continue;
    }
    // An earlier version kept the let-go per entry.
    if (letGoAt) record.letGoAt_ = later(record.letGoAt_, letGoAt);
    auto [at, added] = record.entries_.try_emplace(*business, *entry);
    if (!added) {
      foundation::Log::info("Two entries of the push registrations' record are one business at the back end; ",
                            "the newest wish stays");
      at->second = merged(std::move(at->second), std::move(*entry), storedLogin);
    }
  }
  // A confirmed withdrawal with nothing that may still land is done with.
  std::erase_if(record.entries_, [](const auto& pair) {
    const Entry& entry = pair.second;
    return entry.wanted == Wanted::withdrawn && entry.known == Known::confirmed && !entry.unknownUntil;
  });
  if (earlier) {
    record.cannotVouch("its record is an earlier version's");
  } else if (dropped) {
    record.cannotVouch("a part of its record could not be read");
  }
  return record;
}

bool KVPushRegistrationRecord::readDevice(const Json& stored) {
  const auto device = stored.find("device");
  if (device == stored.end() || !device->is_object()) return false;
  if (!backEndTimeAt(*device, "letGoAt", letGoAt_)) return false;
  if (const auto vouches = device->find("vouches"); vouches != device->end()) {
    if (!vouches->is_boolean()) return false;
    if (!vouches->get<bool>()) vouches_ = Vouches::untilADatedRegistration;
  }
  const auto pending = device->find("letGoWithoutDate");
  if (pending == device->end()) return true;
  if (!pending->is_object()) return false;
  for (const auto& [baseURL, at] : pending->items()) {
    std::optional<Time> since;
    // When its answer came; a later run's requests all leave after it.
    if (!timeAt(*pending, baseURL.c_str(), 0, since) || !since) return false;
    letGoWithoutDate_[baseURL] = *since;
  }
  return true;
}

Json KVPushRegistrationRecord::toJson() const {
  const auto& loop = foundation::RunLoop::main();
  const double wallOffset = loop.now() - loop.uptime();
  Json all = Json::object();
  for (const auto& [business, entry] : entries_) {
    Json stored = {{"platform", entry.to.platform},
                   {"deployment", entry.to.deployment},
                   {"baseURL", entry.baseURL},
                   {"deviceToken", entry.deviceToken},
                   {"authorization", entry.authorization},
                   {"channels", entry.channels},
                   {"wanted", nameOf(entry.wanted)},
                   {"known", nameOf(entry.known)},
                   {"tries", entry.tries}};
    const auto put = [&stored](const char* key, const std::optional<std::string>& value) {
      if (value) stored[key] = *value;
    };
    put("countryCode", entry.to.countryCode);
    put("merchantId", entry.to.merchantId);
    put("merchantUUID", entry.to.merchantUUID);
    put("clientId", entry.to.clientId);
    put("deviceId", entry.to.deviceId);
    if (entry.unknownUntil) stored["unknownUntil"] = *entry.unknownUntil + wallOffset;
    if (entry.notBefore) stored["notBefore"] = *entry.notBefore + wallOffset;
    if (entry.givenUp) stored["givenUp"] = true;
    if (entry.askedAfterMark) stored["askedAfterMark"] = true;
    if (entry.heardAt) stored["heardAt"] = *entry.heardAt;
    if (entry.agreed) stored["agreed"] = true;
    if (entry.confirmedAt) stored["confirmedAt"] = *entry.confirmedAt;
    if (entry.fromOwnDate) stored["fromOwnDate"] = true;
    stored["registrationMayLand"] = entry.registrationMayLand;
    if (entry.released) stored["released"] = true;
    all[business] = std::move(stored);
  }
  Json device = {{"vouches", vouches_ == Vouches::yes}};
  if (letGoAt_) device["letGoAt"] = *letGoAt_;
  if (!letGoWithoutDate_.empty()) {
    Json pending = Json::object();
    for (const auto& [baseURL, since] : letGoWithoutDate_) pending[baseURL] = since + wallOffset;
    device["letGoWithoutDate"] = std::move(pending);
  }
  return Json{{"device", std::move(device)}, {"entries", std::move(all)}};
}

KVPushRegistrationRecord KVPushRegistrationRecord::load() {
  const auto secret = KVBasicStore::stringInKeyChainForKey(kPushRegistrationRecordStoreKey);
  if (!secret) {
    KVPushRegistrationRecord record;
    // A token from before the record: this device may have been registered for a business the
    // record never saw.
    const auto token = KVBasicStore::stringForKey(kTokenStoreKey);
    if (token && !token->empty()) record.cannotVouch("this device had a push token before its record");
    return record;
  }
  if (lastWritten() && secret->reveal() == lastWritten()->text) return lastWritten()->record;
  const Json stored = Json::parse(secret->reveal(), nullptr, false);
  if (!stored.is_object()) {
    foundation::Log::warning("The record of this device's push registrations could not be read; it is set aside");
    KVPushRegistrationRecord record;
    record.cannotVouch("its record could not be read");
    record.save();
    return record;
  }
  return fromStored(stored);
}

void KVPushRegistrationRecord::forgetWhatThisRunWrote() {
  lastWritten().reset();
  saidCannotVouch().clear();
}

bool KVPushRegistrationRecord::stored() {
  return KVBasicStore::stringInKeyChainForKey(kPushRegistrationRecordStoreKey).has_value();
}

KVPushRegistrationRecord KVPushRegistrationRecord::fromStored(const Json& stored) {
  const auto storedLogin = KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey);
  return fromJson(stored, storedLogin ? std::optional<std::string>(storedLogin->reveal()) : std::nullopt);
}

bool KVPushRegistrationRecord::save() const {
  // Kept also with no entry: what it knows of the device's holders outlives them.
  const std::string text = toJson().dump();
  if (!KVBasicStore::setInKeyChainNilString(foundation::Secret(text), kPushRegistrationRecordStoreKey)) {
    foundation::Log::warning("The record of this device's push registrations could not be written");
    return false;
  }
  lastWritten() = LastWritten{text, *this};
  return true;
}

const KVPushRegistrationRecord::Entry* KVPushRegistrationRecord::find(const std::string& business) const {
  const auto found = entries_.find(business);
  return found == entries_.end() ? nullptr : &found->second;
}

KVPushRegistrationRecord::Step KVPushRegistrationRecord::next(const std::string& business, Time now) const {
  const Entry* entry = find(business);
  if (!entry || entry->givenUp || entry->known == Known::onItsWay) return {};
  if (entry->known == Known::confirmed) {
    // Agrees; once what may still land could have, once more.
    if (!entry->unknownUntil) return {};
    return {true, std::max(now, *entry->unknownUntil)};
  }
  return {true, std::max(now, entry->notBefore.value_or(now))};
}

KVPushGate KVPushRegistrationRecord::pushGate(const std::string& business) const {
  using State = KVPushGate::State;
  const Entry* entry = find(business);
  if (!entry || entry->wanted != Wanted::registered || entry->givenUp) return {State::closed};
  for (const auto& [other, otherEntry] : entries_) {
    if (other != business && !otherEntry.released) {
      return {State::undecided, 0, "another business may still hold this device"};
    }
  }
  if (!entry->agreed) return {State::undecided, 0, "its registration is not answered yet"};
  if (!letGoWithoutDate_.empty()) {
    return {State::undecided, 0,
            "the back end's time at which another business let go of this device is not known yet"};
  }
  std::optional<BackEndTime> bound = letGoAt_;
  if (entry->fromOwnDate) {
    if (!entry->confirmedAt) {
      return {State::undecided, 0,
              "who held this device before cannot be told, and its registration's Date is not known"};
    }
    bound = later(bound, entry->confirmedAt);
  }
  if (!bound) return {State::open};
  return {State::open, *bound + kDateGranularitySeconds};
}

void KVPushRegistrationRecord::letGo(BackEndTime at) { letGoAt_ = later(letGoAt_, at); }

void KVPushRegistrationRecord::heardAfterLetGo(const std::string& baseURL, BackEndTime date) {
  if (letGoWithoutDate_.erase(baseURL) == 0) return;
  foundation::Log::info("A withdrawal answered without the back end's time lets go at the Date of a later answer");
  letGo(date);
}

void KVPushRegistrationRecord::cannotVouch(const char* why) {
  // A warning: only the log's warnings show that another business's pushes may be told. A record
  // that is not stored is made anew at every reading: each reason is said once until it vouches again.
  if (vouches_ == Vouches::yes && saidCannotVouch().insert(why).second) {
    foundation::Log::warning("Who held this device before cannot be told (", why,
                             "): the business logged in counts its pushes from its own registration's Date");
  }
  vouches_ = Vouches::untilADatedRegistration;
  for (auto& [business, entry] : entries_) {
    if (entry.wanted != Wanted::registered) continue;
    entry.fromOwnDate = true;
    if (entry.confirmedAt) continue;
    // Asked again: its answer's Date is what its pushes count from.
    entry.agreed = false;
    if (entry.known == Known::confirmed) entry.known = Known::unconfirmed;
  }
}

void KVPushRegistrationRecord::wantRegistered(const std::string& business, Entry wanted) {
  auto found = entries_.find(business);
  if (found == entries_.end()) {
    wanted.wanted = Wanted::registered;
    wanted.known = Known::unconfirmed;
    wanted.unknownUntil.reset();
    wanted.notBefore.reset();
    wanted.tries = 0;
    wanted.givenUp = false;
    wanted.askedAfterMark = false;
    wanted.heardAt.reset();
    wanted.agreed = false;
    wanted.confirmedAt.reset();
    wanted.fromOwnDate = vouches_ != Vouches::yes;
    entries_.emplace(business, std::move(wanted));
    return;
  }
  Entry& entry = found->second;
  if (entry.wanted == Wanted::registered && entry.deviceToken == wanted.deviceToken &&
      entry.authorization == wanted.authorization && entry.channels == wanted.channels) {
    // Asked anew by its login (a set-up, the token's arrival): a failed one goes now.
    if (entry.givenUp) entry.tries = 0;
    entry.givenUp = false;
    if (entry.known == Known::unconfirmed) entry.notBefore.reset();
    return;
  }
  // Wanted registered all along (other channels, a renewed token, a login that replaced the one
  // before without a withdrawal between): the device stayed the business's, and its pushes count
  // from when they did.
  if (entry.wanted != Wanted::registered || entry.givenUp) {
    entry.agreed = false;
    entry.confirmedAt.reset();
    entry.fromOwnDate = vouches_ != Vouches::yes;
  }
  entry.released = false;
  entry.to = wanted.to;
  entry.baseURL = wanted.baseURL;
  entry.deviceToken = wanted.deviceToken;
  entry.authorization = wanted.authorization;
  entry.channels = wanted.channels;
  entry.wanted = Wanted::registered;
  entry.tries = 0;
  entry.notBefore.reset();
  entry.givenUp = false;
  if (entry.known != Known::onItsWay) entry.known = Known::unconfirmed;
}

void KVPushRegistrationRecord::wantWithdrawn(const std::string& business,
                                             const std::optional<std::string>& authorization) {
  auto found = entries_.find(business);
  if (found == entries_.end() || found->second.wanted == Wanted::withdrawn) return;
  Entry& entry = found->second;
  if (authorization && !authorization->empty()) entry.authorization = *authorization;
  entry.wanted = Wanted::withdrawn;
  entry.tries = 0;
  entry.notBefore.reset();
  entry.givenUp = false;
  entry.agreed = false;
  entry.confirmedAt.reset();
  entry.fromOwnDate = false;
  if (entry.known != Known::onItsWay) entry.known = Known::unconfirmed;
}

KVPushRegistrationRecord::Sent KVPushRegistrationRecord::sent(const std::string& business, Time now) {
  Entry& entry = entries_.at(business);
  entry.known = Known::onItsWay;
  if (entry.unknownUntil && now + kSameInstant >= *entry.unknownUntil) entry.askedAfterMark = true;
  Sent request{entry.wanted, entry.deviceToken, entry.authorization, {}, now};
  if (entry.wanted == Wanted::registered) {
    request.channels = entry.channels;
    entry.registrationMayLand = true;
  }
  return request;
}

void KVPushRegistrationRecord::answered(const std::string& business, const Sent& request, Answer answer, Time now,
                                        std::optional<BackEndTime> backEndTime) {
  auto found = entries_.find(business);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  const bool forWanted = request.wanted == entry.wanted && request.deviceToken == entry.deviceToken &&
                         request.authorization == entry.authorization &&
                         (entry.wanted == Wanted::withdrawn || request.channels == entry.channels);
  entry.heardAt = later(entry.heardAt, backEndTime);
  if (entry.known == Known::onItsWay) entry.known = Known::unconfirmed;
  if (answer == Answer::unknown) {
    const Time until = std::max(entry.unknownUntil.value_or(now), now + kMayLandSeconds);
    if (until != entry.unknownUntil) entry.askedAfterMark = false;
    entry.unknownUntil = until;
  }
  // Answered, with nothing given up before it that may still land.
  if (!entry.unknownUntil) entry.registrationMayLand = false;
  // An answer to what was wanted before: what is wanted now goes at once.
  if (!forWanted) return;
  switch (answer) {
    case Answer::success: {
      entry.known = Known::confirmed;
      entry.tries = 0;
      entry.notBefore.reset();
      entry.givenUp = false;
      if (entry.wanted == Wanted::registered) {
        entry.agreed = true;
        if (!entry.confirmedAt) entry.confirmedAt = backEndTime;
        // Registered at a known time: from here the record has seen every holder.
        if (backEndTime && entry.fromOwnDate) {
          vouches_ = Vouches::yes;
          // What makes it stop vouching from now on is said again.
          saidCannotVouch().clear();
        }
        if (entry.fromOwnDate && !entry.confirmedAt) {
          foundation::Log::info("The push registration for the business ", merchantOf(entry), " was answered without ",
                                "the back end's time: its pushes wait until it is asked again");
        }
      }
      if (entry.unknownUntil && request.at + kSameInstant >= *entry.unknownUntil) {
        entry.unknownUntil.reset();
        entry.askedAfterMark = false;
        entry.registrationMayLand = false;
      }
      if (entry.unknownUntil) {
        foundation::Log::info("The push registration for the business ", merchantOf(entry), " is answered; it is ",
                              "asked once more once a request given up before could have landed");
      }
      const bool done = entry.wanted == Wanted::withdrawn && !entry.unknownUntil;
      if (done) {
        foundation::Log::info("The withdrawal of the push registration for the business ", merchantOf(entry),
                              " is done with: answered");
      }
      if (entry.wanted == Wanted::withdrawn && !entry.registrationMayLand && !entry.released) {
        // Only withdrawals of it may still land: from this answer on it holds nothing.
        if (backEndTime) {
          letGo(*backEndTime);
        } else {
          // Not at an older answer's time: the back end may have acted long after it.
          auto& since = letGoWithoutDate_[entry.baseURL];
          since = std::max(since, now);
          foundation::Log::info("The withdrawal was answered without the back end's time: pushes wait for the Date ",
                                "of a later answer of that back end");
        }
        entry.released = true;
      }
      if (done) entries_.erase(found);
      return;
    }
    case Answer::unknown:
    case Answer::tryAgain:
      triedWithoutAgreement(business, entry, now);
      return;
    case Answer::refused:
      giveUp(business, "refused by the back end");
      return;
    case Answer::expiredToken:
      return;
  }
}

void KVPushRegistrationRecord::triedWithoutAgreement(const std::string& business, Entry& entry, Time now) {
  entry.tries += 1;
  if (entry.tries >= kMostTries) {
    giveUp(business, std::to_string(entry.tries) + " tries without an answer that agrees");
    return;
  }
  double wait = kFirstRetrySeconds;
  for (int i = 1; i < entry.tries && wait < kLongestRetrySeconds; ++i) wait *= 2;
  wait = std::min(wait, kLongestRetrySeconds);
  entry.notBefore = now + wait;
  foundation::Log::info(entry.wanted == Wanted::withdrawn ? "The withdrawal of the push registration"
                                                          : "The push registration",
                        " got no answer that agrees; it goes again in ", static_cast<long>(wait),
                        " s and at the next start");
}

void KVPushRegistrationRecord::renewed(const std::string& business, const std::string& authorization) {
  auto found = entries_.find(business);
  if (found == entries_.end() || authorization.empty()) return;
  found->second.authorization = authorization;
  if (found->second.known != Known::onItsWay) found->second.known = Known::unconfirmed;
}

void KVPushRegistrationRecord::started(Time now) {
  for (auto& [business, entry] : entries_) {
    if (entry.known == Known::onItsWay) {
      entry.unknownUntil = std::max(entry.unknownUntil.value_or(now), now + kMayLandSeconds);
      entry.askedAfterMark = false;
    } else if (entry.unknownUntil) {
      if (entry.askedAfterMark) {
        // The run that wrote it asked once more after it: a request from now on settles it.
        entry.unknownUntil = now;
      } else if (*entry.unknownUntil <= now) {
        // Read as past, perhaps under a slow clock: it may still land for its whole time.
        entry.unknownUntil = now + kMayLandSeconds;
      }
    }
    // What may have landed while no run watched is not known to agree: a start asks at once, and
    // once more after the mark's time. So is a registration whose pushes wait for its Date.
    if (entry.unknownUntil) entry.known = Known::unconfirmed;
    if (entry.wanted == Wanted::registered && entry.fromOwnDate && !entry.confirmedAt &&
        entry.known == Known::confirmed) {
      entry.known = Known::unconfirmed;
    }
    entry.notBefore.reset();
  }
}

void KVPushRegistrationRecord::giveUp(const std::string& business, const std::string& why) {
  auto found = entries_.find(business);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  const std::string merchant = merchantOf(entry);
  if (entry.released) {
    // Let go already; only its once-more is given up.
    entries_.erase(found);
    foundation::Log::info("The once-more withdrawal of the push registration for the business ", merchant,
                          " is given up (", why, "); the back end let go of this device already");
    return;
  }
  if (entry.wanted == Wanted::withdrawn) {
    entries_.erase(found);
    foundation::Log::warning("The withdrawal of the push registration for the business ", merchant, " is given up (",
                             why, "): this device may still be registered for it");
    cannotVouch("a withdrawal was given up");
    return;
  }
  entry.givenUp = true;
  entry.notBefore.reset();
  if (entry.known != Known::onItsWay) entry.known = Known::unconfirmed;
  foundation::Log::warning("The push registration for the business ", merchant, " is given up (", why,
                           "): this device may not receive its pushes");
}
