/*
 * Puts deals in the store and checks how the cap increase interactor turns them into a proposal
 * and sends it. A test fetches a deal, may recalculate by percent or by vouchers, and then calls
 * updateCap, which sends the caps of the cached proposal and gathers the answers into one
 * didUpdate. The interactor keeps the proposal and the switched-off options between calls, so the
 * order of calls decides the result. The computation tests use a scripted data manager that
 * answers from the main run loop, which they drain before reading a report; the sandbox test runs
 * the real data manager and waits for its answers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "Source/growth/CapIncrease/CapIncreaseInteractor.h"
#include "Source/growth/CapIncrease/CapIncreasePresenter.h"
#include "tests/Source/growth/GrowthTestSupport.h"

namespace growth_test {
namespace {

// The interactor's output, as the presenter would hear it.
class RecordingCapOutput : public CapIncreaseInteractorOutputProtocol {
 public:
  // Calls are kept by name in the order they came, so a test can tell a missing report from a
  // doubled one.
  void didUpdateWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) override {
    calls.push_back("didUpdate");
    updated = capDO;
  }
  void didFailUpdate(const MTAbstractError& error) override { calls.push_back("didFailUpdate " + std::to_string(error.code())); }
  void didFetchDeal(const std::shared_ptr<CapIncreaseDO>& capDO) override {
    calls.push_back("didFetch");
    fetched = capDO;
  }
  void didFailFetchDeal(const MTAbstractError& error) override {
    calls.push_back("didFailFetch " + std::to_string(error.code()));
    failureReason = error.localizedFailureReason();
  }
  std::vector<std::string> calls;
  std::shared_ptr<CapIncreaseDO> updated;
  std::shared_ptr<CapIncreaseDO> fetched;
  std::optional<std::string> failureReason;
};

// The store's deal, and scripted answers per option, each answered on the main queue.
class ScriptedCapDataManager : public CapIncreaseDataManagerProtocol {
 public:
  std::shared_ptr<KVDeal> fetchDealWithIdentifier(const std::string& identifier) override {
    return KVDeal::fetchWithIdentifier(identifier);
  }
  // newCap is the whole new cap, not the increase: 10 raised by 3 is recorded as "deal-3/a=13".
  // The outcome is settled when the request is made, so changing the failing set before the drain
  // does not alter an answer on its way. Posting the completion keeps the answers out of updateCap
  // itself.
  void updateCapForDeal(const std::string& dealId, const std::string& optionId, std::int64_t newCap,
                        UpdateCompletion completion) override {
    sent.push_back(dealId + "/" + optionId + "=" + std::to_string(newCap));
    const bool success = !failing.count(optionId);
    foundation::RunLoop::main().post([completion, success] {
      completion(success, success ? std::nullopt : std::optional<foundation::DomainError>(foundation::DomainError("test", 500)));
    });
  }
  // A look-up here tells that the state is not known and gives no cap, so it cannot settle an
  // option.
  void requestCapStateForDeal(const std::string&, const std::string&, std::int64_t, std::int64_t,
                              const std::optional<CapIncreaseSentCap>&, KVOutcomeCheck::StateCompletion completion) override {
    foundation::RunLoop::main().post([completion] { completion(KVActionState::kNotKnown, std::nullopt); });
  }
  std::vector<std::string> sent;
  // Option ids whose sends fail. It is read at each send, so a test clears it to let the retry
  // through.
  std::set<std::string> failing;
};

// Rows as "identifier:increase:status" in their order.
std::vector<std::string> rows(const CapIncreaseDO& capDO) {
  std::vector<std::string> out;
  for (const auto& row : capDO.options()) {
    out.push_back(row->identifier() + ":" + std::to_string(row->increase()) + ":" +
                  std::to_string(static_cast<int>(row->increaseStatus())));
  }
  return out;
}

// Each test gets a new interactor, since switched-off options and the cached proposal would
// otherwise carry over.
class CapIncreaseComputationTest : public GrowthSandboxTest {
 protected:
  void SetUp() override {
    GrowthSandboxTest::SetUp();
    output_ = std::make_shared<RecordingCapOutput>();
    manager_ = std::make_shared<ScriptedCapDataManager>();
    interactor_ = std::make_shared<CapIncreaseInteractor>();
    interactor_->setPresenter(output_);
    interactor_->setDataManager(manager_);
  }
  std::shared_ptr<CapIncreaseDO> fetch(const std::string& id) { return interactor_->fetchDealWithUUID(id); }
  // Three options of cap 10, sold 9, 5 and 1.
  void threeTens() {
    // In makeDeal an option is id, title, cap, sold. Sales of 9, 5 and 1 give the order a, b, c,
    // most sold first, and make "c" the option that takes a remainder.
    makeDeal("deal-3", "Three tens", {{"a", "A", 10, 9}, {"b", "B", 10, 5}, {"c", "C", 10, 1}});
    ASSERT_TRUE(fetch("deal-3"));
  }
  // Lets the scripted answers in.
  void drain() { foundation::RunLoop::main().drain(); }

  std::shared_ptr<RecordingCapOutput> output_;
  std::shared_ptr<ScriptedCapDataManager> manager_;
  std::shared_ptr<CapIncreaseInteractor> interactor_;
};

// These must agree with the numeric values of IncreaseStatus, since rows() casts the enum:
// reordering its enumerators would break the comparisons without a compile error.
constexpr int kExcluded = 0;
constexpr int kPending = 1;
constexpr int kFailed = 2;
constexpr int kDone = 3;
std::string row(const std::string& id, int increase, int status) {
  return id + ":" + std::to_string(increase) + ":" + std::to_string(status);
}

TEST_F(CapIncreaseComputationTest, FirstProposalIsThirtyPercentWithTheRemainderOnTheLeastSoldOption) {
  // 30 % of the total cap of 30 is 9. Each option gets floor(4.5) = 4, and the 1 left over goes to
  // "low", the less sold one. "high" is stored second but listed first, as the more sold-out
  // option.
  makeDeal("deal-1", "Pastries", {{"low", "Low", 15, 3}, {"high", "High", 15, 12}});
  auto first = fetch("deal-1");
  ASSERT_TRUE(first);
  EXPECT_EQ(output_->calls, (std::vector<std::string>{"didFetch"}));
  EXPECT_EQ(output_->fetched, first);
  EXPECT_EQ(first->cap(), 30);
  EXPECT_EQ(first->percentIncrease(), 30);
  EXPECT_EQ(first->unitsIncrease(), 9);
  EXPECT_EQ(first->identifier(), "deal-1");
  EXPECT_EQ(first->title(), "Pastries");
  EXPECT_EQ(rows(*first), (std::vector<std::string>{row("high", 4, kPending), row("low", 5, kPending)}));
}

TEST_F(CapIncreaseComputationTest, PercentAndUnitsFollowTheWorkedExamples) {
  threeTens();
  struct Case {
    const char* name;
    std::optional<std::int64_t> percent;
    std::optional<std::int64_t> units;
    std::int64_t wantPercent;
    std::int64_t wantUnits;
    std::vector<std::string> wantRows;
  };
  // The total is 30 in each case. 33 % is 9.9, cut to 9. 10 vouchers are 33.3 %, cut to 33, and
  // give 3 an option with the tenth on "c". Vouchers stop at the total, while 150 % goes through
  // as 45: the limit on a typed percentage is the screen's, not the interactor's.
  const std::vector<Case> cases = {
      {"33 percent", 33, std::nullopt, 33, 9, {row("a", 3, kPending), row("b", 3, kPending), row("c", 3, kPending)}},
      {"10 vouchers", std::nullopt, 10, 33, 10, {row("a", 3, kPending), row("b", 3, kPending), row("c", 4, kPending)}},
      {"more vouchers than the caps", std::nullopt, 500, 100, 30,
       {row("a", 10, kPending), row("b", 10, kPending), row("c", 10, kPending)}},
      {"negative percent counts as none", -20, std::nullopt, 0, 0,
       {row("a", 0, kPending), row("b", 0, kPending), row("c", 0, kPending)}},
      {"negative vouchers count as none", std::nullopt, -7, 0, 0,
       {row("a", 0, kPending), row("b", 0, kPending), row("c", 0, kPending)}},
      {"a percent is not capped", 150, std::nullopt, 150, 45,
       {row("a", 15, kPending), row("b", 15, kPending), row("c", 15, kPending)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = c.percent ? interactor_->calculateUpdateWithPercent(*c.percent)
                            : interactor_->calculateUpdateWithUnits(*c.units);
    EXPECT_EQ(result->cap(), 30);
    EXPECT_EQ(result->percentIncrease(), c.wantPercent);
    EXPECT_EQ(result->unitsIncrease(), c.wantUnits);
    EXPECT_EQ(rows(*result), c.wantRows);
    // The returned object is also the cached one, which is what updateCap sends.
    EXPECT_EQ(interactor_->cachedDO(), result);
  }
}

TEST_F(CapIncreaseComputationTest, ACapTotalOfZeroGivesNothingToAdd) {
  makeDeal("deal-0", std::nullopt, {{"z", std::nullopt, 0, 0}});
  auto first = fetch("deal-0");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->percentIncrease(), 30);
  EXPECT_EQ(first->unitsIncrease(), 0);
  EXPECT_EQ(first->title(), "--");
  EXPECT_EQ(first->options().front()->title(), "--");
  // 12 vouchers are cut to the total of 0, and the percentage comes out as 0 instead of a division
  // by that total.
  auto byUnits = interactor_->calculateUpdateWithUnits(12);
  EXPECT_EQ(byUnits->percentIncrease(), 0);
  EXPECT_EQ(byUnits->unitsIncrease(), 0);
}

TEST_F(CapIncreaseComputationTest, SwitchedOffOptionsAreLeftOutOfTheTotalAndNeverSent) {
  threeTens();
  // The second argument switches an option on, the third switches one off. The switch stays with
  // the interactor: the call after these names no option and still leaves "b" out, so 30 % is
  // taken of 20 and gives 6.
  interactor_->calculateUpdateWithPercent(30, std::nullopt, std::string("b"));
  interactor_->calculateUpdateWithPercent(30, std::nullopt, std::string("b"));
  auto offTwice = interactor_->calculateUpdateWithPercent(30);
  EXPECT_EQ(offTwice->cap(), 20);
  EXPECT_EQ(rows(*offTwice), (std::vector<std::string>{row("a", 3, kPending), row("b", 0, kExcluded), row("c", 3, kPending)}));
  // One switch-on undoes both switch-offs.
  auto onAgain = interactor_->calculateUpdateWithPercent(30, std::string("b"), std::string("c"));
  // "c" was named to be switched off in the same call, yet it stays in: with both given, only the
  // switch-on takes effect.
  EXPECT_EQ(onAgain->cap(), 30);
  EXPECT_EQ(rows(*onAgain), (std::vector<std::string>{row("a", 3, kPending), row("b", 3, kPending), row("c", 3, kPending)}));

  interactor_->calculateUpdateWithPercent(30, std::nullopt, std::string("b"));
  interactor_->updateCap();
  drain();
  EXPECT_EQ(manager_->sent, (std::vector<std::string>{"deal-3/a=13", "deal-3/c=13"}));
  ASSERT_TRUE(output_->updated);
  EXPECT_EQ(rows(*output_->updated), (std::vector<std::string>{row("a", 3, kDone), row("b", 0, kExcluded), row("c", 3, kDone)}));
}

TEST_F(CapIncreaseComputationTest, WithEveryOptionOffTheUpdateReportsOnceWithoutRequests) {
  threeTens();
  for (const char* id : {"a", "b", "c"}) interactor_->calculateUpdateWithPercent(30, std::nullopt, std::string(id));
  auto none = interactor_->calculateUpdateWithPercent(30);
  EXPECT_EQ(none->cap(), 0);
  EXPECT_EQ(none->unitsIncrease(), 0);
  interactor_->updateCap();
  // Even with no answers to wait for, the report is posted to the main loop, so the caller does
  // not hear it from inside updateCap.
  EXPECT_TRUE(output_->calls.back() != "didUpdate") << "reported before the main queue ran";
  drain();
  EXPECT_TRUE(manager_->sent.empty());
  EXPECT_EQ(std::count(output_->calls.begin(), output_->calls.end(), "didUpdate"), 1);
}

TEST_F(CapIncreaseComputationTest, AnOptionWithNothingToAddIsDoneWithoutARequest) {
  threeTens();
  interactor_->calculateUpdateWithPercent(5);  // floor(0.5) = 0 on each, remainder 1 on "c"
  interactor_->updateCap();
  drain();
  // 5 % of 30 is 1.5, cut to 1, and that one voucher goes to "c": 10 + 1 = 11. Sending the others
  // would only set the caps they already have.
  EXPECT_EQ(manager_->sent, (std::vector<std::string>{"deal-3/c=11"}));
  EXPECT_EQ(rows(*output_->updated), (std::vector<std::string>{row("a", 0, kDone), row("b", 0, kDone), row("c", 1, kDone)}));
}

TEST_F(CapIncreaseComputationTest, ARetrySendsOnlyWhatFailedAndAChangedTargetIsSentAgain) {
  threeTens();
  manager_->failing = {"b"};
  interactor_->calculateUpdateWithPercent(30);
  interactor_->updateCap();
  drain();
  EXPECT_EQ(manager_->sent, (std::vector<std::string>{"deal-3/a=13", "deal-3/b=13", "deal-3/c=13"}));
  EXPECT_EQ(rows(*output_->updated), (std::vector<std::string>{row("a", 3, kDone), row("b", 3, kFailed), row("c", 3, kDone)}));

  manager_->sent.clear();
  manager_->failing.clear();
  // No recalculation in between: the retry works on the cached proposal, where "a" and "c" are
  // done and skipped.
  interactor_->updateCap();
  drain();
  EXPECT_EQ(manager_->sent, (std::vector<std::string>{"deal-3/b=13"}));
  EXPECT_EQ(rows(*output_->updated), (std::vector<std::string>{row("a", 3, kDone), row("b", 3, kDone), row("c", 3, kDone)}));

  // A new proposal whose caps were not accepted yet is sent: done means sent and accepted.
  manager_->sent.clear();
  interactor_->calculateUpdateWithPercent(50);
  interactor_->updateCap();
  drain();
  // 15 is 10 + 5: the base is still the cap the deal was fetched with, not the 13 accepted above.
  // Recalculating puts the options back to pending, so "a" and "c" go out again.
  EXPECT_EQ(manager_->sent, (std::vector<std::string>{"deal-3/a=15", "deal-3/b=15", "deal-3/c=15"}));
}

TEST_F(CapIncreaseComputationTest, MissingDealOrDisplayObjectFailsWithTheModuleErrors) {
  // Nothing was fetched, so there is no proposal to send; the failure comes at once, without a
  // drain.
  interactor_->updateCap();
  EXPECT_EQ(output_->calls, (std::vector<std::string>{"didFailUpdate 0"}));
  EXPECT_FALSE(fetch("no-such-deal"));
  EXPECT_EQ(output_->calls.back(), "didFailFetch 1");
  EXPECT_EQ(output_->failureReason, std::optional<std::string>("Something went wrong. Please try again."));
  EXPECT_FALSE(interactor_->cachedDeal());
}

TEST(CapIncreasePercentTest, WholePercentagesSurviveTheFractionAndTheSliderRoundsDown) {
  // A float can hold q / 100 slightly below its true value, 0.29 for one, and a bare floor would
  // then lose a whole percent. Real fractions of a percent still round down, as 0.999 does to 99.
  for (int q = 0; q <= 100; ++q) {
    EXPECT_EQ(CapIncreasePresenter::percentFromFraction(static_cast<float>(q) / 100.0f), q) << q;
  }
  EXPECT_EQ(CapIncreasePresenter::percentFromFraction(0.999f), 99);
  EXPECT_EQ(CapIncreasePresenter::percentFromFraction(1.0f), 100);
  EXPECT_EQ(CapIncreasePresenter::percentFromFraction(0.25f), 25);
  EXPECT_EQ(CapIncreasePresenter::percentFromFraction(-0.5f), 0);
}

// The real data manager against the sandbox: every option's request starts at once from the
// main thread and the answers are gathered into one report.
class CapIncreaseSandboxTest : public GrowthSandboxTest {};

TEST_F(CapIncreaseSandboxTest, ConcurrentUpdatesAreGatheredAndARetryResendsOnlyTheFailedOption) {
  logInBlueDoor();
  ASSERT_TRUE(storeDealDetails(kPastryBox));
  auto output = std::make_shared<RecordingCapOutput>();
  auto interactor = std::make_shared<CapIncreaseInteractor>();
  interactor->setPresenter(output);
  interactor->setDataManager(std::make_shared<CapIncreaseDataManager>());

  auto proposal = interactor->fetchDealWithUUID(kPastryBox);
  ASSERT_TRUE(proposal);
  // 200 and 100 at 30 %: +60 and +30, the more sold-out option (55 of 100) first.
  EXPECT_EQ(rows(*proposal), (std::vector<std::string>{row("401012", 30, kPending), row("401011", 60, kPending)}));

  // Refused by the back end itself (a gateway's 503 would leave the outcome unknown).
  sandbox().script("PUT", capPath(kPastryBox, "401011"), sandbox::Fault::withStatus(500, R"({"error":"busy"})"));
  interactor->updateCap();
  // Both requests are out before either answer is in.
  EXPECT_TRUE(output->calls.size() == 1u);
  answer([&] { return output->calls.size() == 2u; });
  EXPECT_EQ(output->calls.back(), "didUpdate");
  EXPECT_EQ(rows(*output->updated), (std::vector<std::string>{row("401012", 30, kDone), row("401011", 60, kFailed)}));
  EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401012")).size(), 1u);
  const auto sent = sandbox().requests("PUT", capPath(kPastryBox, "401012")).front();
  EXPECT_NE(sent.body.find("option_cap=130"), std::string::npos) << sent.body;

  // The scripted fault served one request, so this second PUT for 401011 is accepted.
  interactor->updateCap();
  answer([&] { return output->calls.size() == 3u; });
  EXPECT_EQ(rows(*output->updated), (std::vector<std::string>{row("401012", 30, kDone), row("401011", 60, kDone)}));
  EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401012")).size(), 1u);
  EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401011")).size(), 2u);
  // Gives a second report time to arrive, should the two answers have caused one each.
  settle();
  EXPECT_EQ(output->calls.size(), 3u) << "one report per update";
}

}  // namespace
}  // namespace growth_test
