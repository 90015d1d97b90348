#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "Source/backend/KVBackEndClock.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "platform/foundation/Json.h"

// What this device should be at the back end for each business, and what is known of it; kept in
// the secret store. A business is what the back end keys a registration by: the registration's
// path without the host (its merchant and device, and the country where the path names one), so
// two logins of one merchant under two countries of one back end are one entry.
//
//   wanted     registered (for the login of now) or withdrawn (its login ended), with the token of
//              the login it is wanted for
//   known      unconfirmed, onItsWay (a request left and is not answered; a run that ends so leaves
//              it), or confirmed (a success answer to a request for what is wanted)
//   unknownUntil  a request given up without an answer may still land until then: only a success
//              answer to a request sent at or after it takes the mark away
//
// next() decides from those and the time: nothing while confirmed without a mark (a confirmed
// withdrawal leaves the record); the wanted state once the mark's time has passed; otherwise the
// wanted state now, or after the wait of the tries before. The transitions below are the only
// writers. Times are this run's monotonic clock; on the disk they are wall-clock times: what this
// run wrote reads back unchanged, and one an earlier run wrote waits at most what it was made for
// from now, whatever the clock that wrote it said; a mark read at a start brings its once-more
// counted from that start.
//
// Pushes name no business but carry the back end's time of their event. The record keeps, for the
// device, the back end's time at which the last other business let go of it (the Date of that
// withdrawal's success; it never moves back and stays when no entry is left, as the record does):
// a push counts for the business logged in, once its registration is answered and no other entry
// may hold the device, when sent more than the Date's granularity after it; with none let go since
// the record began, every push counts. Where the record cannot vouch for who held the device (an
// earlier version's record, a damaged one set aside, a device registered before its record, a
// withdrawal given up, an entry dropped at load, a let-go whose time is not known), the business's
// own registration Date bounds its pushes too, so a registration read without it is asked again.
class KVPushRegistrationRecord {
 public:
  using Time = double;

  // Seconds since 2001 on the back end's clock, as its answers' Date and the pushes carry them.
  using BackEndTime = double;

  enum class Wanted { registered, withdrawn };
  enum class Known { unconfirmed, onItsWay, confirmed };
  // How the back end answered a request.
  enum class Answer {
    success,
    unknown,   // no answer, lost, timed out, 502-504: it may have acted, and may still land
    tryAgain,  // 408, 429, other 5xx, or never sent: not acted
    refused,   // a refusal no retry changes
    expiredToken,  // the token of the entry's login refused: asked again once it is renewed
  };

  // Seconds after a request was given up during which it may still land.
  static constexpr double kMayLandSeconds = 240;
  // The wait before a request that got no answer goes again; it doubles with each try.
  static constexpr double kFirstRetrySeconds = 30;
  static constexpr double kLongestRetrySeconds = 1800;
  // Tries of one wanted state, over every run, before it is given up.
  static constexpr int kMostTries = 8;
  // An answer's Date is whole seconds: the back end acted within the second after it.
  static constexpr double kDateGranularitySeconds = KVBackEndClock::kDateGranularitySeconds;
  // How the record knows who held this device: it has seen every holder since it began, or it
  // cannot vouch until a registration answered with a Date (the pushes of a business registered
  // meanwhile count from its own registration's Date).
  enum class Vouches { yes, untilADatedRegistration };

  struct Entry {
    KVAPIClientFields to;  // where it goes (no credentials)
    std::string baseURL;
    std::string deviceToken;
    std::string authorization;          // the token of the login it is wanted for
    std::vector<std::string> channels;  // what a registration asks
    Wanted wanted = Wanted::registered;
    Known known = Known::unconfirmed;
    std::optional<Time> unknownUntil;
    std::optional<Time> notBefore;  // the wait after a try that did not agree
    int tries = 0;
    bool givenUp = false;  // a registration refused: asked again only when wanted anew
    bool askedAfterMark = false;  // a request left at or after the mark's time
    std::optional<BackEndTime> heardAt;      // the newest Date of an answer for this business
    bool agreed = false;  // this wish's registration has had a success
    std::optional<BackEndTime> confirmedAt;  // the Date of this wish's first success that carried one
    bool fromOwnDate = false;  // its pushes count from its own registration's Date too
    // A registration of it may still land (unanswered, or given up before its mark's time).
    bool registrationMayLand = false;
    // Withdrawn, answered, and no registration of it can land: kept only for its once-more, it
    // holds nothing of this device meanwhile.
    bool released = false;
  };
  // A request as it left: compared with the entry when its answer comes.
  struct Sent {
    Wanted wanted = Wanted::registered;
    std::string deviceToken;
    std::string authorization;
    std::vector<std::string> channels;
    Time at = 0;
  };
  // The next request for a business: none, or the wanted state at a time (now or later).
  struct Step {
    bool ask = false;
    Time at = 0;
  };

  // The secret store's record; a damaged entry is dropped with a log line, and entries of one
  // business under an earlier key form are merged. None stored: a new record, which cannot vouch
  // when this device had a push token before it. A stored text that is not an object (an empty
  // one too) is set aside with a log line, and the record cannot vouch.
  static KVPushRegistrationRecord load();
  // Forgets what this run wrote, as a new run starts (tests).
  static void forgetWhatThisRunWrote();
  // Whether the secret store holds a record, readable or not.
  static bool stored();
  // Written back; false (and said) when the store refused.
  bool save() const;

  // A business as the back end keeps a registration: its path but for the host.
  static std::optional<std::string> businessOf(const KVAPIClientFields& fields);
  // The key an earlier version gave a business: platform, country, merchant and device.
  static std::optional<std::string> earlierKeyOf(const KVAPIClientFields& fields);

  const std::map<std::string, Entry>& entries() const { return entries_; }
  const Entry* find(const std::string& business) const;
  Step next(const std::string& business, Time now) const;
  // How pushes read for `business`, the one logged in.
  KVPushGate pushGate(const std::string& business) const;
  // The back end's time the last other business let go of this device; none since the record began.
  std::optional<BackEndTime> letGoAt() const { return letGoAt_; }
  Vouches vouches() const { return vouches_; }
  // Withdrawals answered without a Date, per back end, with when the answer came (this run's
  // clock): they let go at the Date of a request to that back end sent after it.
  const std::map<std::string, Time>& letGoWithoutDate() const { return letGoWithoutDate_; }
  // A Date of the back end at `baseURL` for a request sent after its withdrawal's answer came.
  void heardAfterLetGo(const std::string& baseURL, BackEndTime date);

  // Transitions.
  // A login wants this registration: a different one than wanted so far is asked anew. Wanted
  // registered all along, it keeps the time its pushes count from.
  void wantRegistered(const std::string& business, Entry wanted);
  // Its login ended; with `authorization` when that login's token of now is known.
  void wantWithdrawn(const std::string& business, const std::optional<std::string>& authorization);
  // A request for the wanted state leaves (written before it does).
  Sent sent(const std::string& business, Time now);
  // Its answer, with the back end's time when it carried one. What ended the entry or gave it up
  // is said in the log.
  void answered(const std::string& business, const Sent& request, Answer answer, Time now,
                std::optional<BackEndTime> backEndTime = std::nullopt);
  // The token of the entry's login, renewed.
  void renewed(const std::string& business, const std::string& authorization);
  // A start: what was on its way when the run before ended may still land, and whatever may
  // still land is asked again at once, and once more when it could have landed counting from
  // this start (unless the run that wrote it had asked once more after it already).
  void started(Time now);
  // A refusal no retry changes: a withdrawal leaves the record, a registration stays unasked.
  void giveUp(const std::string& business, const std::string& why);

  // The stored form (for tests and the migration of an earlier version's form, a map of entries,
  // which cannot vouch). Two entries of one business keep the newest wish: the registration of
  // `storedLogin` (the stored login's token), else a registration, with what either knows that
  // may still land.
  foundation::Json toJson() const;
  static KVPushRegistrationRecord fromJson(const foundation::Json& stored,
                                           const std::optional<std::string>& storedLogin = std::nullopt);
  // The same, with the stored login's token from the secret store.
  static KVPushRegistrationRecord fromStored(const foundation::Json& stored);

 private:
  // A failed try: waits before the next, or gives up after the last.
  void triedWithoutAgreement(const std::string& business, Entry& entry, Time now);
  // The device's part of this form; false when it cannot be read.
  bool readDevice(const foundation::Json& stored);
  // Another business let go of the device at the back end's time `at`.
  void letGo(BackEndTime at);
  // Who held the device is not known from here: registrations count from their own Date, and one
  // answered without it is asked again.
  void cannotVouch(const char* why);
  std::map<std::string, Entry> entries_;
  std::optional<BackEndTime> letGoAt_;
  Vouches vouches_ = Vouches::yes;
  std::map<std::string, Time> letGoWithoutDate_;
};
