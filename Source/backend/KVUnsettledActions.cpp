#include "Source/backend/KVUnsettledActions.h"

#include <memory>
#include <utility>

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
  entries_.insert_or_assign(key, Entry{std::move(sent), std::move(answer), false, 0, ++generations_});
}

void KVUnsettledActions::forget(const KVActionKey& key) { entries_.erase(key); }

void KVUnsettledActions::forgetAll() { entries_.clear(); }

std::uint64_t KVUnsettledActions::markOut(const KVActionKey& key, std::any sent, foundation::DomainError answer) {
  const std::uint64_t generation = ++generations_;
  entries_.insert_or_assign(
      key, Entry{std::move(sent), std::move(answer), true, foundation::RunLoop::main().now(), generation});
  return generation;
}

void KVUnsettledActions::ended(const KVActionKey& key, std::uint64_t generation, const KVActionResult& result) {
  auto* open = entry(key);
  if (!open || open->generation != generation) return;
  if (result.kind == KVActionResult::Kind::kNotKnown) {
    open->out = false;
  } else {
    entries_.erase(key);
  }
}

void KVUnsettledActions::perform(Action action, KVOutcomeCheck::Completion completion) {
  auto shared = std::make_shared<Action>(std::move(action));
  auto* open = entry(shared->key);
  if (!open) return sendNow(shared, completion);
  if (open->out && foundation::RunLoop::main().now() - open->since < inFlightBound()) {
    // Sent again now, it might be made twice: the press that is out settles it.
    foundation::Log::info("an action pressed again while the same one is still out: nothing sent");
    foundation::RunLoop::main().post([completion] {
      if (completion) completion(stillOut());
    });
    return;
  }
  // Looked up first: the earlier press may be there already.
  const std::any earlier = open->sent;
  const foundation::DomainError answer = open->answer;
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
