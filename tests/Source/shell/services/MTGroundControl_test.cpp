/*
 * Exercises the experiment store: which records it accepts, when an experiment counts as enabled,
 * what it persists and what it sends to the tracking hub. The tests push JSON lists through
 * updateExperiments and compare the list in memory, the raw value under the "experiments" key and
 * the calls seen by a recording tracker. User defaults, the shared store and the hub are
 * process-wide, so the fixture clears them before each test. A store built on the stack uses the
 * same defaults as the shared one, so building a second store stands in for a restart.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Source/shell/ExampleExperiment.h"
#include "Source/shell/MTGroundControl.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using foundation::Json;

// Has the shape the store both reads and writes back, so one value can serve as the input and as
// the expected stored output.
Json record(const std::string& name, const std::string& variant, std::uint64_t bucket) {
  return Json{{"experiment", name}, {"variant", variant}, {"bucket", bucket}};
}

// Goes to user defaults directly, past the store, so a check on it proves the write and not only
// the state in memory.
std::optional<Json> stored() { return foundation::UserDefaults::standard().object("experiments"); }

class MTGroundControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A store loads the stored list when it is built, so leftovers from an earlier test would come
    // back as experiments. If the removal fails, the fatal assertion keeps the test body from
    // running.
    ASSERT_TRUE(foundation::UserDefaults::standard().removeAll());
    MTGroundControl::resetSharedInstanceForTesting();
    Tracking::setSharedInstance(nullptr);
  }
  void TearDown() override {
    MTGroundControl::resetSharedInstanceForTesting();
    Tracking::setSharedInstance(nullptr);
  }
};

// Before a record fills it in, a known experiment carries "not_in_experiment" and the largest
// 64-bit number as its bucket. A name outside the known set gives nothing, and names are compared
// with case.
TEST_F(MTGroundControlTest, KnowsOneExperimentWithItsDefaults) {
  auto known = MTGroundControl::makeKnownExperiment("mx-app-example");
  ASSERT_TRUE(known);
  EXPECT_EQ(known->experiment(), "mx-app-example");
  EXPECT_EQ(known->variant(), "not_in_experiment");
  EXPECT_EQ(known->bucket(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(MTGroundControl::makeKnownExperiment("mx-app-other"));
  EXPECT_FALSE(MTGroundControl::makeKnownExperiment("MX-APP-EXAMPLE"));
}

TEST_F(MTGroundControlTest, KeepsKnownExperimentsAndStoresThemUnderExperiments) {
  MTGroundControl store;
  store.updateExperiments(Json::array({record("mx-app-example", "A", 3), record("mx-app-unknown", "B", 1)}));

  ASSERT_EQ(store.experiments().size(), 1u);
  EXPECT_EQ(store.experiments()[0]->variant(), "A");
  EXPECT_EQ(store.experiments()[0]->bucket(), 3u);
  // The unknown record is filtered out before the write: two records came in, one is stored.
  EXPECT_EQ(stored(), Json::array({record("mx-app-example", "A", 3)}));
  EXPECT_TRUE(store.experimentEnabled("mx-app-example"));
  EXPECT_FALSE(store.experimentEnabled("mx-app-unknown"));

  // A new store (a new process) reads what was stored.
  MTGroundControl reloaded;
  ASSERT_EQ(reloaded.experiments().size(), 1u);
  EXPECT_EQ(reloaded.experiments()[0]->asDictionary(), record("mx-app-example", "A", 3));
}

// Each record is judged on its own. Seven unreadable ones come before the good one, so a reader
// that gave up at the first failure would leave the list empty. The variant "kept" shows which
// record survived.
TEST_F(MTGroundControlTest, DropsRecordsThatCannotBeRead) {
  MTGroundControl store;
  store.updateExperiments(Json::array({
      Json{{"variant", "A"}, {"bucket", 1}},                                  // no name
      Json{{"experiment", 7}, {"variant", "A"}, {"bucket", 1}},               // name not a text
      Json{{"experiment", "mx-app-example"}, {"bucket", 1}},                  // no variant
      Json{{"experiment", "mx-app-example"}, {"variant", "A"}},               // no bucket
      Json{{"experiment", "mx-app-example"}, {"variant", "A"}, {"bucket", -1}},   // negative bucket
      Json{{"experiment", "mx-app-example"}, {"variant", "A"}, {"bucket", "2"}},  // bucket as text
      Json("mx-app-example"),                                                 // not a record
      record("mx-app-example", "kept", 9),
  }));
  ASSERT_EQ(store.experiments().size(), 1u);
  EXPECT_EQ(store.experiments()[0]->variant(), "kept");
  EXPECT_EQ(stored(), Json::array({record("mx-app-example", "kept", 9)}));
}

// An experiment is enabled when exactly one held record has its name and that record's variant is
// not "no_changes". The variant is compared with case, so "No_Changes" still enables it.
TEST_F(MTGroundControlTest, EnablementByVariantAndUniqueness) {
  struct Case {
    Json records;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {Json::array({record("mx-app-example", "A", 3)}), true},
      {Json::array({record("mx-app-example", "no_changes", 3)}), false},
      {Json::array({record("mx-app-example", "No_Changes", 3)}), true},
      // A name held twice identifies nothing.
      {Json::array({record("mx-app-example", "A", 3), record("mx-app-example", "B", 4)}), false},
      {Json::array(), false},
  };
  for (const auto& c : cases) {
    // Each new store first loads what the previous case stored; the last case, for example, starts
    // with both duplicates. An update replaces the whole list, so the result depends on the case's
    // own records only.
    MTGroundControl store;
    store.updateExperiments(c.records);
    EXPECT_EQ(store.experimentEnabled("mx-app-example"), c.enabled) << c.records.dump();
  }
  // Both duplicates are kept, in order.
  MTGroundControl store;
  store.updateExperiments(Json::array({record("mx-app-example", "A", 3), record("mx-app-example", "B", 4)}));
  ASSERT_EQ(store.experiments().size(), 2u);
  EXPECT_EQ(store.experiments()[1]->variant(), "B");
}

// Separates three inputs that are easily confused: no value and a value that is not a list leave
// everything as it was, while an empty list is a real answer and clears both memory and storage.
TEST_F(MTGroundControlTest, NothingKeepsAndAnEmptyListOrResetClears) {
  auto& shared = MTGroundControl::sharedInstance();
  shared.updateExperiments(Json::array({record("mx-app-example", "A", 3)}));

  shared.updateExperiments(std::nullopt);  // a failed request
  EXPECT_EQ(shared.experiments().size(), 1u);
  EXPECT_EQ(stored(), Json::array({record("mx-app-example", "A", 3)}));

  shared.updateExperiments(Json::object());  // not a list
  EXPECT_EQ(shared.experiments().size(), 1u);

  shared.updateExperiments(Json::array());
  EXPECT_TRUE(shared.experiments().empty());
  // Clearing stores an empty list; the key is not removed.
  EXPECT_EQ(stored(), Json::array());

  shared.updateExperiments(Json::array({record("mx-app-example", "A", 3)}));
  shared.resetExperiments();
  EXPECT_TRUE(shared.experiments().empty());
  EXPECT_EQ(stored(), Json::array());
  // The next shared instance loads from defaults, so its empty list proves that the reset reached
  // storage. It is fetched anew because the reference taken at the top belongs to the instance
  // given up here.
  MTGroundControl::resetSharedInstanceForTesting();
  EXPECT_TRUE(MTGroundControl::sharedInstance().experiments().empty());
}

// Building a store only reads. An unusable stored value counts as no experiments and stays in
// place until an update overwrites it.
TEST_F(MTGroundControlTest, StoredValueThatIsNotAListIsIgnored) {
  ASSERT_TRUE(foundation::UserDefaults::standard().setObject("experiments", Json("garbage")));
  MTGroundControl store;
  EXPECT_TRUE(store.experiments().empty());
  EXPECT_EQ(stored(), Json("garbage"));  // nothing written back
}

// Keeps only the experiment calls; the other overrides have empty bodies because the interface
// needs them for the class to be built.
class RecordingSX : public SXTrackingServiceProtocol {
 public:
  std::vector<std::string> experiments;
  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string&) override {}
  void SXTrackClick(const std::string&, const std::string&) override {}
  void SXTrackClick(const std::string&, const std::string&, const std::optional<ClickData>&, std::uint64_t,
                    const std::optional<std::string>&) override {}
  void SXTrackExperiment(const std::string& experiment, const std::string& layer, const std::string& variant,
                         std::uint64_t bucket) override {
    // The four arguments are joined into one text, so a single comparison covers their values,
    // their order and the number of calls.
    experiments.push_back(experiment + "|" + layer + "|" + variant + "|" + std::to_string(bucket));
  }
  void SXTrackPushShown(const std::string&) override {}
  void SXTrackPushOpened(const std::string&) override {}
  void SXTrackDeeplinkAlertShown(const std::string&) override {}
  void SXUpdateUserId(const std::optional<std::string>&) override {}
  void SXUpdateMerchantId(const std::optional<std::string>&) override {}
  void SXUpdateSessionWithReferralSource(const std::string&, const std::optional<std::string>&) override {}
  void SXCleanupSessionWithReferralSource(const std::string&) override {}
  std::optional<std::string> SXPageNameForPageId(const std::string&) override { return std::nullopt; }
};

TEST_F(MTGroundControlTest, TracksAFoundExperimentWithItsNameAsLayer) {
  MTGroundControl store;
  store.updateExperiments(Json::array({record("mx-app-example", "A", 3)}));
  store.trackExperiment("mx-app-example");  // no hub yet: nothing, and no crash

  auto sx = std::make_shared<RecordingSX>();
  Tracking::configure(nullptr, sx);
  store.trackExperiment("mx-app-example");
  store.trackExperiment("mx-app-unknown");
  // One entry after three calls: the first came before the hub existed and was not queued for
  // later, and the last named an experiment the store does not hold.
  EXPECT_EQ(sx->experiments, (std::vector<std::string>{"mx-app-example|mx-app-example|A|3"}));

  store.updateExperiments(Json::array({record("mx-app-example", "A", 3), record("mx-app-example", "B", 4)}));
  store.trackExperiment("mx-app-example");
  // With the name held twice the lookup finds no single experiment, so the count stays at 1.
  EXPECT_EQ(sx->experiments.size(), 1u);
}

}  // namespace
