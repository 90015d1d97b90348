#include "Source/notifications/KVPushRegistrationRecord.h"

#include <algorithm>
#include <cmath>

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
  if (!foundation::Url::parse(entry.baseURL) || entry.deviceToken.empty() || entry.authorization.empty()) {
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
  for (auto [key, flag] : {std::pair{"givenUp", &entry.givenUp}, std::pair{"askedAfterMark", &entry.askedAfterMark}}) {
    const auto found = stored.find(key);
    if (found == stored.end()) continue;
    if (!found->is_boolean()) return std::nullopt;
    *flag = found->get<bool>();
  }
  if (!backEndTimeAt(stored, "heardAt", entry.heardAt) || !backEndTimeAt(stored, "confirmedAt", entry.confirmedAt) ||
      !backEndTimeAt(stored, "letGoAt", entry.letGoAt)) {
    return std::nullopt;
  }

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
  keep.letGoAt = later(keep.letGoAt, other.letGoAt);
  return keep;
}

// What this run wrote last, as it wrote it: read back unchanged, its times stay on this run's
// clock, whatever the wall clock did since.
struct LastWritten {
  std::string text;
  std::map<std::string, Record::Entry> entries;
};
LastWritten& lastWritten() {
  static LastWritten written;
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
  if (!stored.is_object()) return record;
  for (const auto& [key, value] : stored.items()) {
    auto entry = entryOf(value);
    const auto business = entry ? businessOf(entry->to) : std::nullopt;
    if (!business || (key != *business && key != earlierKeyOf(entry->to))) {
      foundation::Log::warning("An entry of the push registrations' record could not be read; it is dropped");
      continue;
    }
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
  return record;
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
    if (entry.confirmedAt) stored["confirmedAt"] = *entry.confirmedAt;
    if (entry.letGoAt) stored["letGoAt"] = *entry.letGoAt;
    all[business] = std::move(stored);
  }
  return all;
}

KVPushRegistrationRecord KVPushRegistrationRecord::load() {
  const auto secret = KVBasicStore::stringInKeyChainForKey(kPushRegistrationRecordStoreKey);
  if (!secret) return {};
  if (secret->reveal() == lastWritten().text) {
    KVPushRegistrationRecord record;
    record.entries_ = lastWritten().entries;
    return record;
  }
  const Json stored = Json::parse(secret->reveal(), nullptr, false);
  if (!stored.is_object()) {
    foundation::Log::warning("The record of this device's push registrations could not be read; it is dropped");
    KVBasicStore::setInKeyChainNilString(std::nullopt, kPushRegistrationRecordStoreKey);
    return {};
  }
  return fromStored(stored);
}

KVPushRegistrationRecord KVPushRegistrationRecord::fromStored(const Json& stored) {
  const auto storedLogin = KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey);
  return fromJson(stored, storedLogin ? std::optional<std::string>(storedLogin->reveal()) : std::nullopt);
}

bool KVPushRegistrationRecord::save() const {
  const std::string text = entries_.empty() ? std::string() : toJson().dump();
  const bool written = text.empty()
                           ? KVBasicStore::setInKeyChainNilString(std::nullopt, kPushRegistrationRecordStoreKey)
                           : KVBasicStore::setInKeyChainNilString(foundation::Secret(text),
                                                                  kPushRegistrationRecordStoreKey);
  if (!written) {
    foundation::Log::warning("The record of this device's push registrations could not be written");
    return false;
  }
  lastWritten() = {text, entries_};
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
  const Entry* entry = find(business);
  if (!entry || entry->wanted != Wanted::registered || entry->givenUp) return {KVPushGate::State::closed, 0};
  // Another business may still hold the device, or this one's registration is not answered yet.
  if (entries_.size() > 1 || !entry->confirmedAt) return {KVPushGate::State::undecided, 0};
  const BackEndTime alone = std::max(*entry->confirmedAt, entry->letGoAt.value_or(*entry->confirmedAt));
  return {KVPushGate::State::open, alone + kDateGranularitySeconds};
}

std::optional<KVPushRegistrationRecord::BackEndTime> KVPushRegistrationRecord::lastHeard() const {
  std::optional<BackEndTime> newest;
  for (const auto& [business, entry] : entries_) newest = later(newest, entry.heardAt);
  return newest;
}

void KVPushRegistrationRecord::letGo(const std::string& business, std::optional<BackEndTime> at) {
  if (!at) return;
  for (auto& [key, entry] : entries_) {
    if (key != business && entry.wanted == Wanted::registered) entry.letGoAt = later(entry.letGoAt, at);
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
    wanted.confirmedAt.reset();
    wanted.letGoAt.reset();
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
    entry.confirmedAt.reset();
    entry.letGoAt.reset();
  }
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
  entry.confirmedAt.reset();
  entry.letGoAt.reset();
  if (entry.known != Known::onItsWay) entry.known = Known::unconfirmed;
}

KVPushRegistrationRecord::Sent KVPushRegistrationRecord::sent(const std::string& business, Time now) {
  Entry& entry = entries_.at(business);
  entry.known = Known::onItsWay;
  if (entry.unknownUntil && now + kSameInstant >= *entry.unknownUntil) entry.askedAfterMark = true;
  Sent request{entry.wanted, entry.deviceToken, entry.authorization, {}, now};
  if (entry.wanted == Wanted::registered) request.channels = entry.channels;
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
  // An answer to what was wanted before: what is wanted now goes at once.
  if (!forWanted) return;
  switch (answer) {
    case Answer::success:
      if (entry.wanted == Wanted::registered && !entry.confirmedAt && !backEndTime) {
        // Pushes could not be told from another business's: asked again for an answer that says.
        foundation::Log::info("The push registration for the business ", merchantOf(entry),
                              " was answered without the back end's time");
        triedWithoutAgreement(business, entry, now);
        return;
      }
      entry.known = Known::confirmed;
      entry.tries = 0;
      entry.notBefore.reset();
      entry.givenUp = false;
      if (entry.wanted == Wanted::registered && !entry.confirmedAt) entry.confirmedAt = backEndTime;
      if (entry.unknownUntil && request.at + kSameInstant >= *entry.unknownUntil) {
        entry.unknownUntil.reset();
        entry.askedAfterMark = false;
      }
      if (entry.unknownUntil) {
        foundation::Log::info("The push registration for the business ", merchantOf(entry), " is answered; it is ",
                              "asked once more once a request given up before could have landed");
      } else if (entry.wanted == Wanted::withdrawn) {
        foundation::Log::info("The withdrawal of the push registration for the business ", merchantOf(entry),
                              " is done with: answered");
        // Without a time of its own, at the back end's time last heard, as a give-up.
        letGo(business, backEndTime ? backEndTime : lastHeard());
        entries_.erase(found);
      }
      return;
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
    // once more after the mark's time.
    if (entry.unknownUntil) entry.known = Known::unconfirmed;
    entry.notBefore.reset();
  }
}

void KVPushRegistrationRecord::giveUp(const std::string& business, const std::string& why) {
  auto found = entries_.find(business);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  const std::string merchant = merchantOf(entry);
  if (entry.wanted == Wanted::withdrawn) {
    // Its pushes are no longer held back for it, from the back end's time last heard.
    letGo(business, lastHeard());
    entries_.erase(found);
    foundation::Log::warning("The withdrawal of the push registration for the business ", merchant, " is given up (",
                             why, "): this device may still be registered for it");
    return;
  }
  entry.givenUp = true;
  entry.notBefore.reset();
  if (entry.known != Known::onItsWay) entry.known = Known::unconfirmed;
  foundation::Log::warning("The push registration for the business ", merchant, " is given up (", why,
                           "): this device may not receive its pushes");
}
