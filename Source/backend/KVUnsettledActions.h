#pragma once

#include <any>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVRequestDoor.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/RunLoop.h"

// The merchant actions whose outcome can be left not known.
enum class KVActionKind { kReviewReply, kUnpause, kCapIncrease, kBillAndTip, kRedemption, kBookingReply };

// One action of one merchant on one subject (the review, deal, option, voucher or booking).
struct KVActionKey {
  std::string merchant;
  KVActionKind kind = KVActionKind::kReviewReply;
  std::string subject;

  auto operator<=>(const KVActionKey&) const = default;
};

// The actions of this process whose answer could not tell what became of them, kept until the
// back end's record settles them, whatever screen sent them: the next press of the same action
// looks the record up before anything is sent again. Main thread only.
//
// An entry keeps what its press sent (as its kind keeps it: a reply's text and flag, the totals
// and those held before, ...), so that the look-up can tell that press's action from another's.
class KVUnsettledActions {
 public:
  // Completes once with the action's answer (none: it was taken).
  using SendCompletion = std::function<void(const std::optional<foundation::DomainError>&)>;
  using Send = std::function<void(SendCompletion)>;
  // The record's state of the action this press sends. `earlier`: what the open press of the
  // same key sent, when the look-up runs before this press sends (read at once, not kept); null
  // once this press is sent.
  using CheckOf = std::function<KVOutcomeCheck::StateCheck(const std::any* earlier)>;

  struct Action {
    KVActionKey key;
    // What this press sends, kept while its outcome is not known.
    std::any sent;
    CheckOf check;
    // Sends once; its completion must come (every request has a whole deadline).
    Send send;
    // A refusal that may be the action there already (KVOutcomeCheck::isConflict): checked too.
    std::function<bool(const foundation::DomainError&)> refusalMayBeDone;
    // Whether this press asks what another press of the same key sent (`other`): then the answer
    // of one is the answer of the other. Empty: the key says all a press asks (an un-pause).
    std::function<bool(const std::any& other)> asksAs;
  };

  // An action not settled yet: what was sent, and the answer that could not tell.
  struct Open {
    std::any sent;
    foundation::DomainError answer;
  };

  // A press of the same action while one is still out is not waited for past this: its send,
  // its look-up first and its check after. Seconds of the request door's clock (monotonic, and
  // stopped while a block holds the requests): neither a step of the wall clock nor the time the
  // press's requests wait at the door shortens it.
  static double inFlightBound();

  static KVUnsettledActions& shared();

  // Check, then send only when not done: with an open entry for the key, the record is looked up
  // first (against this press and the open one) and this press is sent only when the record shows
  // neither done; then its answer is settled by KVOutcomeCheck. Left not known, this press is kept
  // open. While the same action is still out (within inFlightBound()), this press sends nothing
  // and waits for that press's answer: asking the same, it completes as that press did; asking
  // otherwise, the record is then looked up against both before it is sent. Past the bound it
  // completes as not known. Completes once, on the main queue.
  void perform(Action action, KVOutcomeCheck::Completion completion);

  // The entry of a key, open or out (none once settled).
  std::optional<Open> find(const KVActionKey& key) const;
  // Kept open, as an answer that could not tell left it (or a store read at start).
  void keep(const KVActionKey& key, std::any sent, foundation::DomainError answer);
  // Settled by the record or by a later answer. A press waiting on it is told not known.
  void forget(const KVActionKey& key);
  // Every entry gone (a fresh process, in tests); presses waiting are told not known.
  void forgetAll();

 private:
  // A press made while the same action was out, waiting for that press's answer.
  struct Waiting {
    std::shared_ptr<Action> action;
    KVOutcomeCheck::Completion completion;
    KVRequestDoor::Deadline bound;
  };

  struct Entry {
    std::any sent;
    foundation::DomainError answer;
    // Out now (sent or looked up), since when on the request door's clock.
    bool out = false;
    double since = 0;
    // Which press the entry is: a late completion never touches a later press's entry.
    std::uint64_t generation = 0;
    std::vector<std::shared_ptr<Waiting>> waiting;
  };

  Entry* entry(const KVActionKey& key);
  // The presses waiting on the key's entry, taken from it (none without one).
  std::vector<std::shared_ptr<Waiting>> takeWaiting(const KVActionKey& key);
  // The record looked up first, against this press and `earlier` (what the open press sent).
  void lookUpFirst(const std::shared_ptr<Action>& action, std::any earlier, foundation::DomainError answer,
                   const KVOutcomeCheck::Completion& completion);
  void wait(Entry& open, const std::shared_ptr<Action>& action, const KVOutcomeCheck::Completion& completion);
  static void tellStillOut(const std::vector<std::shared_ptr<Waiting>>& waiting);
  // The press that `waiting` waited for ended so, having sent `sent`.
  void answerWaiting(const std::shared_ptr<Waiting>& waiting, const std::any& sent, const KVActionResult& result);
  std::uint64_t markOut(const KVActionKey& key, std::any sent, foundation::DomainError answer);
  void sendNow(const std::shared_ptr<Action>& action, const KVOutcomeCheck::Completion& completion);
  // The press `generation` of `key` ended so: kept open when not known, else settled.
  void ended(const KVActionKey& key, std::uint64_t generation, const KVActionResult& result);

  std::map<KVActionKey, Entry> entries_;
  std::uint64_t generations_ = 0;
};
