#include "Source/backend/KVUnsettledActions.h"

#include <memory>
#include <utility>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

KVActionResult stillOut() {
  return KVActionResult{KVActionResult::Kind::kNotKnown, KVError::errorWithCode(KVError::kOutcomeUnknown)};
}

}  // namespace

double KVUnsettledActions::inFlightBound() {
  return KVAPIClient::kRequestDeadline + 2 * KVOutcomeCheck::kCheckDeadline;
}

KVUnsettledActions& KVUnsettledActions::shared() {
  static KVUnsettledActions actions;
  return actions;
}

KVUnsettledActions::Entry* KVUnsettledActions::entry(const KVActionKey& key) {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

std::optional<KVUnsettledActions::Open> KVUnsettledActions::find(const KVActionKey& key) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return Open{found->second.sent, found->second.answer};
}

void KVUnsettledActions::keep(const KVActionKey& key, std::any sent, foundation::DomainError answer) {
  entries_.insert_or_assign(key, Entry{std::move(sent), std::move(answer), false, 0, ++generations_, takeWaiting(key)});
}

std::vector<std::shared_ptr<KVUnsettledActions::Waiting>> KVUnsettledActions::takeWaiting(const KVActionKey& key) {
  auto* open = entry(key);
  return open ? std::exchange(open->waiting, {}) : std::vector<std::shared_ptr<Waiting>>{};
}

void KVUnsettledActions::forget(const KVActionKey& key) {
  auto found = entries_.find(key);
  if (found == entries_.end()) return;
  auto waiting = std::move(found->second.waiting);
  entries_.erase(found);
  tellStillOut(waiting);
}

void KVUnsettledActions::forgetAll() {
  auto entries = std::exchange(entries_, {});
  for (auto& [key, entry] : entries) tellStillOut(entry.waiting);
}

void KVUnsettledActions::tellStillOut(const std::vector<std::shared_ptr<Waiting>>& waiting) {
  // Nobody settles what they waited for now: each still hears once, as not known.
  for (const auto& press : waiting) {
    press->bound.cancel();
    if (auto done = std::exchange(press->completion, nullptr)) {
      foundation::RunLoop::main().post([done] { done(stillOut()); });
    }
  }
}

std::uint64_t KVUnsettledActions::markOut(const KVActionKey& key, std::any sent, foundation::DomainError answer) {
  const std::uint64_t generation = ++generations_;
  // Presses waiting on the key go on waiting for whichever press of it goes out now.
  entries_.insert_or_assign(key, Entry{std::move(sent), std::move(answer), true, KVRequestDoor::openSeconds(),
                                       generation, takeWaiting(key)});
  return generation;
}

void KVUnsettledActions::ended(const KVActionKey& key, std::uint64_t generation, const KVActionResult& result) {
  auto* open = entry(key);
  if (!open || open->generation != generation) return;
  auto waiting = std::exchange(open->waiting, {});
  const std::any sent = open->sent;
  if (result.kind == KVActionResult::Kind::kNotKnown) {
    open->out = false;
  } else {
    entries_.erase(key);
  }
  for (const auto& press : waiting) answerWaiting(press, sent, result);
}

void KVUnsettledActions::perform(Action action, KVOutcomeCheck::Completion completion) {
  auto shared = std::make_shared<Action>(std::move(action));
  auto* open = entry(shared->key);
  if (!open) return sendNow(shared, completion);
  if (open->out && KVRequestDoor::openSeconds() - open->since < inFlightBound()) {
    return wait(*open, shared, completion);
  }
  // Looked up first: the earlier press may be there already.
  lookUpFirst(shared, open->sent, open->answer, completion);
}

void KVUnsettledActions::wait(Entry& open, const std::shared_ptr<Action>& action,
                              const KVOutcomeCheck::Completion& completion) {
  // Sent again now, it might be made twice: the press that is out settles it.
  foundation::Log::info("an action pressed again while the same one is still out: nothing sent, its answer awaited");
  auto waiting = std::make_shared<Waiting>(Waiting{action, completion, {}});
  const double left = open.since + inFlightBound() - KVRequestDoor::openSeconds();
  // Held by its timer too: it hears once whatever becomes of the entry.
  waiting->bound = KVRequestDoor::after(left, [this, key = action->key, press = waiting] {
    if (auto* now = entry(key)) std::erase(now->waiting, press);
    if (auto done = std::exchange(press->completion, nullptr)) done(stillOut());
  });
  open.waiting.push_back(std::move(waiting));
}

void KVUnsettledActions::answerWaiting(const std::shared_ptr<Waiting>& waiting, const std::any& sent,
                                       const KVActionResult& result) {
  waiting->bound.cancel();
  auto completion = std::exchange(waiting->completion, nullptr);
  if (!completion) return;
  const auto& action = waiting->action;
  // Not known, nothing more can be said of either press; asking the same, the answer is its own.
  if (result.kind == KVActionResult::Kind::kNotKnown || !action->asksAs || action->asksAs(sent)) {
    return completion(result);
  }
  // It asks otherwise: the record, as that press left it, decides whether this one goes.
  auto* open = entry(action->key);
  if (open && open->out) return wait(*open, action, completion);
  if (open) return lookUpFirst(action, open->sent, open->answer, completion);
  lookUpFirst(action, sent, KVError::errorWithCode(KVError::kOutcomeUnknown), completion);
}

void KVUnsettledActions::lookUpFirst(const std::shared_ptr<Action>& shared, std::any earlier,
                                     foundation::DomainError answer, const KVOutcomeCheck::Completion& completion) {
  const std::uint64_t generation = markOut(shared->key, earlier, answer);
  KVOutcomeCheck::StateCheck check = shared->check ? shared->check(&earlier) : nullptr;
  // A refusal kept open (its check could not tell) is checked again, not told as it came.
  KVOutcomeCheck::settle(answer, shared->refusalMayBeDone, check,
                         [this, shared, generation, completion](const KVActionResult& result) {
                           auto* now = entry(shared->key);
                           if (result.kind == KVActionResult::Kind::kNotDone && now && now->generation == generation) {
                             return sendNow(shared, completion);
                           }
                           ended(shared->key, generation, result);
                           if (completion) completion(result);
                         });
}

void KVUnsettledActions::sendNow(const std::shared_ptr<Action>& action, const KVOutcomeCheck::Completion& completion) {
  // Out from before it leaves: a press elsewhere meanwhile does not send it again.
  const std::uint64_t generation =
      markOut(action->key, action->sent, KVError::errorWithCode(KVError::kOutcomeUnknown));
  if (!action->send) {
    ended(action->key, generation, KVActionResult{KVActionResult::Kind::kNotDone, std::nullopt});
    if (completion) completion(KVActionResult{KVActionResult::Kind::kNotDone, std::nullopt});
    return;
  }
  action->send([this, action, generation, completion](const std::optional<foundation::DomainError>& answer) {
    KVOutcomeCheck::StateCheck check = action->check ? action->check(nullptr) : nullptr;
    KVOutcomeCheck::settle(answer, action->refusalMayBeDone, check,
                           [this, action, generation, answer, completion](const KVActionResult& result) {
                             if (auto* open = entry(action->key); open && open->generation == generation && answer &&
                                                                   result.kind == KVActionResult::Kind::kNotKnown) {
                               // Kept with the answer that could not tell, for the next look-up.
                               open->answer = *answer;
                             }
                             ended(action->key, generation, result);
                             if (completion) completion(result);
                           });
  });
}
