/*
 * Tests the search for customers by name, from the typed text to the vouchers of the chosen
 * customer, and the redemption preferences. KVRedeemByNameHelper splits the text into words;
 * MTRedeemInteractor asks the back end for one word after the other, keeps the vouchers that fit
 * every word and answers its presenter. Here the presenter is RecordingRedeemOutput, which writes
 * the answers down. A typed search first waits a second, an immediate one does not, but both
 * answer later through the main run loop, so a test has to pump the loop before it looks at the
 * output.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/redemption/Redeem/KVRedeemByNameHelper.h"
#include "Source/redemption/Redeem/MTRedeemDataManager.h"
#include "Source/redemption/Redeem/MTRedeemInteractor.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/net/DataTask.h"
#include "tests/Source/redemption/RedemptionTestSupport.h"

namespace {

using Tokens = std::optional<std::vector<std::string>>;

// Used both to script replies and to read back the requests, so it has to match the merchant that
// logInOwner() logs in.
constexpr const char* kSearch = "v2/merchants/10001/vouchers/search";

// The interactor's answers, written down; a recoverer that retries.
class RecordingRedeemOutput : public MTRedeemInteractorOutputProtocol,
                              public MTRedeemErrorRecovererProtocol,
                              public std::enable_shared_from_this<RecordingRedeemOutput> {
 public:
  // The output is its own recoverer. shared_from_this() needs an owning shared_ptr, which the
  // fixture's output_ provides.
  std::shared_ptr<MTRedeemErrorRecovererProtocol> getRedeemErrorRecoverer() override { return shared_from_this(); }
  void didValidateVoucher(const MTRedeemVoucherDO& voucher) override { validated.push_back(voucher); }
  // Only the error is kept. Failed validations and failed queries share one list, so an index in
  // failures matches failedQueries only while no validation fails.
  void didFailValidateVoucher(const std::optional<MTRedeemVoucherDO>&, const MTRedeemError& error) override {
    failures.push_back(error);
  }
  // Both lists grow together, so results[i] always belongs to queries[i].
  void didQuery(const std::string& query, const std::vector<MTRedeemVoucherDO>& vouchers) override {
    queries.push_back(query);
    results.push_back(vouchers);
  }
  void didFailQuery(const std::string& query, const MTRedeemError& error) override {
    failedQueries.push_back(query);
    failures.push_back(error);
  }
  // Runs the retry inside the call and returns whether there was one; an empty invocation gives
  // false instead of being called.
  bool eventRetry(const MTInvocation& invocation) override {
    if (invocation) invocation();
    return static_cast<bool>(invocation);
  }
  // This and the following overrides only satisfy the interface; nothing about them is recorded.
  bool eventRequestAccessForVideoAndRetry(const MTInvocation&) override { return true; }
  bool eventOpenSettings() override { return false; }
  void eventUpdateTemporaryMainCode(const std::optional<std::string>&) override {}
  void eventUpdateTemporaryCustomerCode(const std::optional<std::string>&) override {}
  void eventUpdateTemporaryDealId(const std::optional<std::string>&) override {}
  void eventValidateTemporaryCodes() override {}

  std::vector<MTRedeemVoucherDO> validated;
  std::vector<MTAbstractError> failures;
  std::vector<std::string> queries;
  std::vector<std::vector<MTRedeemVoucherDO>> results;
  std::vector<std::string> failedQueries;
};

class MTRedeemInteractorTest : public RedemptionSandboxTest {
 protected:
  void SetUp() override {
    RedemptionSandboxTest::SetUp();
    interactor_->setDataManager(std::make_shared<MTRedeemDataManager>());
    // The fixture keeps its own reference to the output, so the recorded answers can be read
    // whatever the interactor does with its presenter.
    interactor_->setPresenter(output_);
  }
  void TearDown() override {
    // The preference test ends with values stored, and it relies on finding none for scan mode and
    // keyboard.
    for (const char* key : {kLastRedemptionMode, kLastRedemptionCamera, kLastRedemptionScanMode,
                            kLastRedemptionKeyboard, kAutoredeemWarning}) {
      KVBasicStore::setNilObject(std::nullopt, key);
    }
    RedemptionSandboxTest::TearDown();
  }

  // The words the search requests asked for, in order.
  std::vector<std::string> searchedWords() const {
    std::vector<std::string> words;
    // A request without the parameter appears as an empty word, so it still counts and would spoil
    // a comparison.
    for (const auto& request : sandbox().requests("GET", kSearch)) words.push_back(request.queryValue("query").value_or(""));
    return words;
  }
  // Counts failures as well as results, so waiting for an answer also ends when the search fails.
  std::size_t answers() const { return output_->results.size() + output_->failedQueries.size(); }
  static std::vector<std::string> codesOf(const std::vector<MTRedeemVoucherDO>& vouchers) {
    std::vector<std::string> codes;
    for (const auto& voucher : vouchers) codes.push_back(voucher.mainCode().value_or(""));
    // Sorting makes the comparison independent of the order of the hits. Duplicates stay, because
    // a voucher found by two words is expected twice.
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  std::shared_ptr<MTRedeemInteractor> interactor_ = std::make_shared<MTRedeemInteractor>();
  std::shared_ptr<RecordingRedeemOutput> output_ = std::make_shared<RecordingRedeemOutput>();
};

TEST(KVRedeemByNameHelperTest, PreparingTheTypedText) {
  // Two outcomes look alike but differ: nullopt means the text is not ready and nothing is
  // searched, while an empty list means it is ready but holds no word.
  struct Case {
    std::string text;
    // While typing, the last word needs three characters unless a separator follows it: "ma" is
    // not ready, "mar" and "ma " are, and "maria lo" has to wait for "maria lop".
    Tokens typed;      // while typing
    // The return key lifts the limit of three characters, so even "m" is searched. Empty text
    // still gives nullopt.
    Tokens immediate;  // on the return key
  };
  using V = std::vector<std::string>;
  // The two accented rows pin down the counting: the first has three characters in four bytes and
  // is ready, the second has two characters in three bytes and is not. Counting bytes would accept
  // both.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"m", std::nullopt, V{"m"}},
      {"ma", std::nullopt, V{"ma"}},
      {"mar", V{"mar"}, V{"mar"}},
      {"ma ", V{"ma"}, V{"ma"}},
      {"maria lo", std::nullopt, V{"maria", "lo"}},
      {"maria lop", V{"maria", "lop"}, V{"maria", "lop"}},
      {"maria  lopez", V{"maria", "lopez"}, V{"maria", "lopez"}},
      {"  ", V{}, V{}},
      {"ana\tsou", V{"ana", "sou"}, V{"ana", "sou"}},
      // A line break is no word separator.
      {"ab\ncd", V{"ab\ncd"}, V{"ab\ncd"}},
      // Characters, not bytes.
      {"Zo\xC3\xAB", V{"Zo\xC3\xAB"}, V{"Zo\xC3\xAB"}},
      {"Z\xC3\xB6", std::nullopt, V{"Z\xC3\xB6"}},
      // A no-break space separates words too.
      {"ana\xC2\xA0sou", V{"ana", "sou"}, V{"ana", "sou"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KVRedeemByNameHelper::prepareQueryForRequest(c.text), c.typed);
    EXPECT_EQ(KVRedeemByNameHelper::prepareQueryForRequest(c.text, true), c.immediate);
    if (!c.text.empty()) {
      // Ready means that there is a list, even an empty one, as for two spaces.
      EXPECT_EQ(KVRedeemByNameHelper::isQueryReadyForRequest(c.text), c.typed.has_value());
    }
  }
}

TEST(KVRedeemByNameHelperTest, EveryWordInTheFirstOrTheLastName) {
  struct Case {
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::vector<std::string> words;
    // True if each word occurs somewhere inside the first or the last name, ignoring case. With no
    // words there is nothing to fail, so even a voucher without names belongs.
    bool belongs;
  };
  // "ARI" is found in Maria and "pez" in Lopez, but "rialo" would need the names joined together.
  // The last row shows that case is ignored for accented letters too.
  const Case cases[] = {
      {"Maria", "Lopez", {}, true},
      {"Maria", "Lopez", {"mar"}, true},
      {"Maria", "Lopez", {"ARI", "pez"}, true},
      {"Maria", "Lopez", {"maria", "lopez"}, true},
      {"Maria", "Lopez", {"maria", "tanaka"}, false},
      {"Maria", "Lopez", {"rialo"}, false},  // not across the two names
      {std::nullopt, "Lopez", {"lop"}, true},
      {std::nullopt, "Lopez", {"mar"}, false},
      {std::nullopt, std::nullopt, {"a"}, false},
      {std::nullopt, std::nullopt, {}, true},
      {"Zo\xC3\xAB", "M\xC3\xBCller", {"M\xC3\x9CLL"}, true},
  };
  for (const auto& c : cases) {
    // The dash stands for a missing name in the failure message only; the call below gets the real
    // optional.
    SCOPED_TRACE(c.first.value_or("-") + " " + c.last.value_or("-"));
    EXPECT_EQ(KVRedeemByNameHelper::voucher(c.first, c.last, c.words), c.belongs);
  }
}

TEST_F(MTRedeemInteractorTest, TheChoiceOfACustomerIsReportedByHowTheQueryMatched) {
  struct Case {
    std::string query;
    std::vector<std::string> words;
    std::optional<std::string> first;
    std::optional<std::string> last;
    // Empty if the choice must not be reported at all.
    std::optional<std::string> label;
  };
  // Full asks for first name and last name in that order, ignoring case; the same words reversed
  // count as both. A query that fits one name only is reported by that name.
  const Case cases[] = {
      {"maria lopez", {"maria", "lopez"}, "Maria", "Lopez", "MATCH_FULL"},
      {"MARIA LOPEZ", {"MARIA", "LOPEZ"}, "Maria", "Lopez", "MATCH_FULL"},
      {"lopez maria", {"lopez", "maria"}, "Maria", "Lopez", "MATCH_BOTH"},
      {"mar", {"mar"}, "Maria", "Lopez", "MATCH_FIRST_NAME"},
      {"lop ", {"lop"}, "Maria", "Lopez", "MATCH_LAST_NAME"},
      {"xyz", {"xyz"}, "Maria", "Lopez", std::nullopt},
      {"a", {"a"}, "Ana", std::nullopt, "MATCH_FIRST_NAME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    ga_->events.clear();
    KVRedeemByNameHelper::trackVoucherSelectionForFirstName(c.first, c.last, c.query, c.words);
    if (!c.label) {
      EXPECT_TRUE(ga_->events.empty());
      // Without an expected event there is no element to compare, so the checks below are skipped.
      continue;
    }
    // Asserted rather than expected, because the next line reads the first element.
    ASSERT_EQ(ga_->events.size(), 1u);
    EXPECT_EQ(ga_->events[0], (TrackedEvent{"REDEMPTION", "RBN_ATTEMPT", c.label, std::nullopt}));
  }
}

TEST_F(MTRedeemInteractorTest, SearchWaitsForOneSecondWithoutANewReadyQuery) {
  logInOwner();
  // Time now moves only through advance(), which lets the test stop just short of the second.
  foundation::RunLoop::main().useManualClock();
  auto& loop = foundation::RunLoop::main();
  // The result says whether the text was ready, and so whether it started a search or restarted
  // the wait.
  EXPECT_FALSE(interactor_->requestVouchersWithQuery("l", false));
  EXPECT_FALSE(interactor_->requestVouchersWithQuery("lo", false));
  EXPECT_TRUE(interactor_->requestVouchersWithQuery("lop", false));
  loop.advance(0.9);
  // Sent at 0.9 s, this replaces the waiting "lop" and moves the search from 1.0 s to 1.9 s.
  EXPECT_TRUE(interactor_->requestVouchersWithQuery("lope", false));
  loop.advance(0.9);
  // Not ready: the waiting search goes on.
  EXPECT_FALSE(interactor_->requestVouchersWithQuery("lope m", false));
  // The clock now stands at 0.9 + 0.9 + 0.09 = 1.89 s, just before the search is due. Had "lope m"
  // restarted the wait, it would be due at 2.8 s.
  loop.advance(0.09);
  EXPECT_TRUE(searchedWords().empty());
  // At 1.90 s the request goes out; its reply still has to be waited for.
  loop.advance(0.01);
  ASSERT_TRUE(waitFor([&] { return answers() > 0; }));
  // Lets anything else that is due run, so a second search or answer would show up in the checks
  // below.
  loop.drain();
  EXPECT_EQ(searchedWords(), std::vector<std::string>{"lope"});
  ASSERT_EQ(output_->queries, std::vector<std::string>{"lope"});
  EXPECT_EQ(codesOf(output_->results[0]), (std::vector<std::string>{"BDB-1001-REDM", "BDB-1002-REDM"}));
  EXPECT_TRUE(output_->failures.empty());
  // The task of the query, while it ran, was kept under its text.
  EXPECT_FALSE(interactor_->taskForQuery("lope"));
}

TEST_F(MTRedeemInteractorTest, WordsAreAskedOneAfterTheOtherAndEveryWordMustMatch) {
  logInOwner();
  struct Case {
    std::string query;
    // The words expected in the requests, in the order and spelling in which they were typed.
    std::vector<std::string> words;
    // Expected hits, sorted, with one entry for each word that found the voucher.
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      // Found for both words: once per word.
      {"LOPEZ maria", {"LOPEZ", "maria"},
       {"BDB-1001-REDM", "BDB-1001-REDM", "BDB-1002-REDM", "BDB-1002-REDM"}},
      // "ria" finds nobody, but the vouchers found for "lo" contain it.
      {"lo ria", {"lo", "ria"}, {"BDB-1001-REDM", "BDB-1002-REDM"}},
      // Each word finds someone whom the other word does not fit.
      {"lopez tanaka", {"lopez", "tanaka"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // Each case has to see its own requests only.
    sandbox().clearRequests();
    // answers() counts these results; left in place, they would end the wait at once with the
    // answer of the previous case.
    output_->results.clear();
    output_->queries.clear();
    ga_->events.clear();
    ASSERT_TRUE(interactor_->requestVouchersWithQuery(c.query, true));
    EXPECT_TRUE(output_->queries.empty());  // never inside the request
    settle([&] { return answers() > 0; });
    EXPECT_EQ(searchedWords(), c.words);
    ASSERT_EQ(output_->queries, std::vector<std::string>{c.query});
    EXPECT_EQ(codesOf(output_->results[0]), c.codes);
    // The interactor keeps the same list it handed to the presenter; the later choice of a
    // customer draws on it.
    EXPECT_EQ(codesOf(interactor_->lastQueryResult()), c.codes);
    // Nothing kept: "NO_NAMES".
    const bool noNames = !ga_->events.empty() &&
                         ga_->events.back() == TrackedEvent{"REDEMPTION", "RBN_RESULT", "NO_NAMES", std::nullopt};
    // The event has to come exactly when no voucher is left, which among these cases is true only
    // for "lopez tanaka".
    EXPECT_EQ(noNames, c.codes.empty());
  }
  EXPECT_TRUE(output_->failures.empty());
}

TEST_F(MTRedeemInteractorTest, SpacesOnlySearchAtOnceForNobody) {
  logInOwner();
  // Spaces are ready text without words, so the request is accepted, no word is asked and the
  // answer is an empty success, not a failure.
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("   ", true));
  settle([&] { return answers() > 0; });
  ASSERT_EQ(output_->results.size(), 1u);
  EXPECT_TRUE(output_->results[0].empty());
  EXPECT_TRUE(searchedWords().empty());
  EXPECT_EQ(ga_->events, (std::vector<TrackedEvent>{{"REDEMPTION", "RBN_RESULT", "NO_NAMES", std::nullopt}}));
}

TEST_F(MTRedeemInteractorTest, AFailedWordReportsTheFailureAndShowsNothingOfTheWordsBefore) {
  logInOwner();
  // Scripted replies are used up in order. This one lets "maria" through without delay, so that
  // the 503 hits "lopez" and not the first word.
  sandbox().script("GET", kSearch, sandbox::Fault::delay(0));
  sandbox().script("GET", kSearch, sandbox::Fault::withStatus(503));
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("maria lopez", true));
  settle([&] { return answers() > 0; });
  EXPECT_EQ(searchedWords(), (std::vector<std::string>{"maria", "lopez"}));
  // The hits for "maria" were already there, but a search that fails halfway must not show part of
  // its result.
  EXPECT_TRUE(output_->results.empty());
  ASSERT_EQ(output_->failedQueries, std::vector<std::string>{"maria lopez"});
  ASSERT_EQ(output_->failures.size(), 1u);
  const MTAbstractError& error = output_->failures[0];
  EXPECT_EQ(error.code(), 263);
  ASSERT_TRUE(error.localizedRecoveryOptions());
  // Retry is the only option offered, which is why index 0 is used for the recovery below.
  EXPECT_EQ(*error.localizedRecoveryOptions(), std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")});
  EXPECT_EQ(error.suggestedMessage(), KVLocalizedString("error_request_fail_retry_title"));
  EXPECT_TRUE(interactor_->lastQueryResult().empty());

  // Retry: the same words again, now answered.
  ASSERT_TRUE(error.attemptRecovery(0));
  // Waits for results and not for answers(), which the failed query has already raised to 1.
  settle([&] { return !output_->results.empty(); });
  // The retry begins again with the first word instead of resuming at the one that failed.
  EXPECT_EQ(searchedWords(), (std::vector<std::string>{"maria", "lopez", "maria", "lopez"}));
  EXPECT_EQ(output_->queries, std::vector<std::string>{"maria lopez"});
  // Two vouchers, each found by both words: 2 x 2 = 4.
  EXPECT_EQ(output_->results[0].size(), 4u);
}

TEST_F(MTRedeemInteractorTest, AnAnswerToAQuerySupersededByNewerTextIsDropped) {
  logInOwner();
  // The first search's answer comes late, after the newer one was sent.
  sandbox().script("GET", kSearch, sandbox::Fault::delay(0.4));
  // The delayed reply belongs to this search, so the newer one can be answered first.
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("lopez", true));
  foundation::RunLoop::main().drain();  // the first search is sent
  // The running task can be looked up by its query text, which the wait below uses to tell when
  // the late reply has been dealt with.
  ASSERT_TRUE(interactor_->taskForQuery("lopez"));
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("tanaka", true));
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("GET", kSearch).size() == 2 && answers() > 0; }));
  // The late answer arrives too.
  ASSERT_TRUE(waitFor([&] { return !interactor_->taskForQuery("lopez"); }));
  // Runs whatever the late reply has posted, so a wrongly delivered answer would be seen below.
  foundation::RunLoop::main().drain();
  // Both were asked, on separate connections: the order they reach the back end is open.
  auto words = searchedWords();
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::string>{"lopez", "tanaka"}));
  EXPECT_EQ(output_->queries, std::vector<std::string>{"tanaka"});
  ASSERT_EQ(output_->results.size(), 1u);
  EXPECT_EQ(codesOf(output_->results[0]), std::vector<std::string>{"BDB-1004-REDM"});
  EXPECT_TRUE(output_->failures.empty());

  // A newer query in the middle of a two-word search: the second word is never asked.
  sandbox().clearRequests();
  output_->queries.clear();
  output_->results.clear();
  sandbox().script("GET", kSearch, sandbox::Fault::delay(0.4));
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("maria lopez", true));
  // Sends the request for the first word; its reply is held back for 0.4 s.
  foundation::RunLoop::main().drain();
  ASSERT_TRUE(interactor_->taskForQuery("maria lopez"));
  // Not immediate, so it waits for a second before sending anything, yet it makes the older query
  // obsolete as soon as it is accepted.
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("chen", false));
  ASSERT_TRUE(waitFor([&] { return !interactor_->taskForQuery("maria lopez"); }));
  foundation::RunLoop::main().drain();
  // The reply for "maria" comes after about 0.4 s, while "chen" is still waiting for its second.
  // So neither "lopez" nor "chen" has been asked.
  EXPECT_EQ(searchedWords(), std::vector<std::string>{"maria"});
  EXPECT_TRUE(output_->queries.empty());
}

TEST_F(MTRedeemInteractorTest, EmailsAndVouchersOfAChosenCustomer) {
  logInOwner();
  // A stored voucher lends its customer code to the hit with its code.
  auto stored = KVVoucher::createEntity();
  stored->setMainCode(std::string("BDB-1002-REDM"));
  stored->setSecondaryCode(std::string("C-77"));
  // Customer k1 has three vouchers here: two with the same address and one with none. The list of
  // addresses must therefore hold a single entry, while the list of vouchers holds all three.
  sandbox().script("GET", kSearch, sandbox::Fault::withStatus(200, R"({"vouchers":[
      {"redemptionCode":"BDB-1001-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com","sameNameKey":"k1"}},
      {"redemptionCode":"BDB-1002-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.net","sameNameKey":"k2"}},
      {"redemptionCode":"BDB-1009-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com","sameNameKey":"k1"}},
      {"redemptionCode":"BDB-1010-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","sameNameKey":"k1"}},
      {"redemptionCode":"BDB-1011-REDM","consumer":{"firstName":"Mariana","lastName":"Lopez","maskedEmail":"x***@example.org","sameNameKey":"k3"}}]})"));
  // Every scripted hit has the last name Lopez, so none is filtered out and all five remain.
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("lopez", true));
  settle([&] { return answers() > 0; });
  ASSERT_EQ(interactor_->lastQueryResult().size(), 5u);
  for (const auto& voucher : interactor_->lastQueryResult()) {
    EXPECT_FALSE(voucher.alreadyValidated());
    EXPECT_TRUE(voucher.hasPersonalInfo());
    // Only the code that also exists as a stored voucher gets a customer code.
    EXPECT_EQ(voucher.customerCode(), voucher.mainCode() == "BDB-1002-REDM" ? std::optional<std::string>("C-77")
                                                                              : std::nullopt);
    // The identifier begins with the entity's name. Even the hit with a stored counterpart has to
    // keep pointing to the search entity.
    EXPECT_EQ(KVManagedObject::localIdentifierComponents(voucher.identifier()).front(), KVVoucherSearch::entityName());
  }

  // Customers are told apart by hash name: two Maria Lopez, k1 and k2.
  EXPECT_EQ(interactor_->getLastQueryEmailsForFirstName("Maria", "Lopez", std::string("k1")),
            std::vector<std::string>{"m***@example.com"});
  EXPECT_EQ(interactor_->getLastQueryEmailsForFirstName("Maria", "Lopez", std::string("k2")),
            std::vector<std::string>{"m***@example.net"});
  EXPECT_EQ(interactor_->getLastQueryEmailsForFirstName("Mariana", "Lopez", std::string("k3")),
            std::vector<std::string>{"x***@example.org"});
  // Without hash, names match only vouchers that have none: here there are none.
  EXPECT_TRUE(interactor_->getLastQueryEmailsForFirstName("Maria", "Lopez", std::nullopt).empty());
  // Leaving out the last name does not widen the match to every Maria.
  EXPECT_TRUE(interactor_->getLastQueryEmailsForFirstName("Maria", std::nullopt, std::nullopt).empty());

  // Removes what the search itself may have recorded, so only the choices below are counted.
  ga_->events.clear();
  // Picking one Maria Lopez hands over her vouchers only, never the other's.
  EXPECT_EQ(codesOf(interactor_->getLastQueryVouchersForFirstName("Maria", "Lopez", std::nullopt, std::string("k1"))),
            (std::vector<std::string>{"BDB-1001-REDM", "BDB-1009-REDM", "BDB-1010-REDM"}));
  EXPECT_EQ(codesOf(interactor_->getLastQueryVouchersForFirstName("Maria", "Lopez", std::nullopt, std::string("k2"))),
            std::vector<std::string>{"BDB-1002-REDM"});
  // An address narrows the choice further: BDB-1010-REDM has the hash k1 but no address, so it
  // drops out.
  EXPECT_EQ(codesOf(interactor_->getLastQueryVouchersForFirstName("Maria", "Lopez", std::string("m***@example.com"),
                                                                  std::string("k1"))),
            (std::vector<std::string>{"BDB-1001-REDM", "BDB-1009-REDM"}));
  // One event for each of the three choices. The label comes from the last query, "lopez", which
  // fits the last name only.
  EXPECT_EQ(ga_->events, (std::vector<TrackedEvent>{{"REDEMPTION", "RBN_ATTEMPT", "MATCH_LAST_NAME", std::nullopt},
                                                    {"REDEMPTION", "RBN_ATTEMPT", "MATCH_LAST_NAME", std::nullopt},
                                                    {"REDEMPTION", "RBN_ATTEMPT", "MATCH_LAST_NAME", std::nullopt}}));
}

TEST_F(MTRedeemInteractorTest, CustomersWithoutHashAreChosenByTheirNames) {
  logInOwner();
  // The same name three times: two hits without hash, which count as one customer despite their
  // different addresses, and one whose hash sets it apart.
  sandbox().script("GET", kSearch, sandbox::Fault::withStatus(200, R"({"vouchers":[
      {"redemptionCode":"BDB-1006-REDM","consumer":{"firstName":"Ana","lastName":"Ruiz","maskedEmail":"n***@example.com"}},
      {"redemptionCode":"BDB-1007-REDM","consumer":{"firstName":"Ana","lastName":"Ruiz","maskedEmail":"r***@example.com"}},
      {"redemptionCode":"BDB-1008-REDM","consumer":{"firstName":"Ana","lastName":"Ruiz","maskedEmail":"z***@example.com","sameNameKey":"k9"}}]})"));
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("ruiz", true));
  settle([&] { return answers() > 0; });
  ASSERT_EQ(interactor_->lastQueryResult().size(), 3u);
  // The address of the hit with hash k9 must not appear, although its names are the same.
  EXPECT_EQ(interactor_->getLastQueryEmailsForFirstName("Ana", "Ruiz", std::nullopt),
            (std::vector<std::string>{"n***@example.com", "r***@example.com"}));
  EXPECT_EQ(codesOf(interactor_->getLastQueryVouchersForFirstName("Ana", "Ruiz", std::nullopt, std::nullopt)),
            (std::vector<std::string>{"BDB-1006-REDM", "BDB-1007-REDM"}));
  // With a hash given, the vouchers without one are left out in turn.
  EXPECT_EQ(codesOf(interactor_->getLastQueryVouchersForFirstName("Ana", "Ruiz", std::nullopt, std::string("k9"))),
            std::vector<std::string>{"BDB-1008-REDM"});
}

TEST_F(MTRedeemInteractorTest, EMEASearchesEndWithTheNotOfferedError) {
  logInLindenhof();
  ASSERT_TRUE(interactor_->requestVouchersWithQuery("weber", true));
  // The error needs no back end, but it still is not delivered inside the call; draining the loop
  // brings it.
  EXPECT_TRUE(output_->failedQueries.empty());
  foundation::RunLoop::main().drain();
  ASSERT_EQ(output_->failedQueries, std::vector<std::string>{"weber"});
  ASSERT_TRUE(output_->failures[0].underlyingError());
  // The presenter gets a general error; the actual reason is found in the underlying one.
  EXPECT_EQ(output_->failures[0].underlyingError()->code(), KVError::kNotOfferedOnThisBackEnd);
  // The search is refused on the client, so no request may leave it.
  EXPECT_EQ(clientRequestCount(), 0u);
}

TEST_F(MTRedeemInteractorTest, StoredPreferencesAsFlags) {
  // Serves both loops: in the camera loop, mode is 1 if the front camera is expected and 0
  // otherwise.
  struct Case {
    long stored;
    long mode;
  };
  // Modes 1 to 3 are kept, and anything else, such as 0, 4 or -1, becomes 1.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 1}, Case{-1, 1}}) {
    SCOPED_TRACE(c.stored);
    KVBasicStore::setNilNumber(c.stored, kLastRedemptionMode);
    EXPECT_EQ(interactor_->getRedeemMode(), c.mode);
    // Writing corrects the value as well: setting 4 leaves 1 in the store, so an invalid mode is
    // not passed on.
    interactor_->setRedeemMode(c.stored);
    EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionMode), c.mode);
  }
  // Only 2 means the front camera. Nothing chosen (0), 1 and the unknown 3 all give the other one.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 0}}) {
    KVBasicStore::setNilNumber(c.stored, kLastRedemptionCamera);
    EXPECT_EQ(interactor_->getFrontCamera(), c.mode == 1) << c.stored;
  }
  interactor_->setFrontCamera(true);
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionCamera), 2);
  interactor_->setFrontCamera(false);
  // Switching off stores 1 and not 0, which keeps a deliberate choice apart from no choice.
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionCamera), 1);
  // Nothing has been stored for the scan mode yet, and that reads as off.
  EXPECT_FALSE(interactor_->getRedeemOnScan());
  interactor_->setRedeemOnScan(true);
  EXPECT_TRUE(interactor_->getRedeemOnScan());
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionScanMode), 1);
  interactor_->setRedeemOnScan(false);
  // The numbers run the other way round than for the camera: on is 1 and off is 2.
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionScanMode), 2);
  // Nothing is stored, so the US default of 2 applies, which means the number pad; the stored 1
  // below overrides it.
  EXPECT_TRUE(interactor_->getRedeemNumPadKeyboard());  // US default
  KVBasicStore::setNilNumber(1, kLastRedemptionKeyboard);
  EXPECT_FALSE(interactor_->getRedeemNumPadKeyboard());
}

}  // namespace
