/*
 * Checks which events the growth trackers send, by putting a hub with two recorders in place of
 * the real services and comparing the complete recorded lists, order included. The hub is one
 * shared instance for the process, so each test gets a new one and the fixture removes it
 * afterwards. Trackers find the hub when they send and not when they are created, which lets a
 * test swap it in the middle.
 */
#include <gtest/gtest.h>

#include "Source/growth/Tracking/CapIncreaseTracker.h"
#include "Source/growth/Tracking/ImpactReportTracker.h"
#include "Source/growth/Tracking/UnpauseTracker.h"
#include "tests/Source/growth/GrowthTestSupport.h"

namespace growth_test {
namespace {

class GrowthTrackersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture keeps both recorders so that a test can read them and also build another hub
    // around the same ones.
    ga_ = std::make_shared<RecordingGA>();
    sx_ = std::make_shared<RecordingSX>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, sx_));
  }
  void TearDown() override { Tracking::setSharedInstance(nullptr); }
  std::shared_ptr<RecordingGA> ga_;
  std::shared_ptr<RecordingSX> sx_;
};

// Repeats are dropped per kind of change, not only when they directly follow each other: the
// second percent change comes after a total change and is still left out.
TEST_F(GrowthTrackersTest, CapChangesAreCountedOnceBetweenUpdates) {
  CapIncreaseTracker tracker;
  for (int i = 0; i < 3; ++i) tracker.sliderChange();
  tracker.percentChange();
  tracker.totalChange();
  tracker.percentChange();
  // Selecting and unselecting are separate events, so one does not suppress the other.
  tracker.selectionChange(true);
  tracker.selectionChange(false);
  tracker.trackDone(12);
  // `trackDone` begins a new round, so the slider is reported again although it was already
  // reported before the 12. The second `trackDone` has no number, and its event carries none.
  tracker.sliderChange();
  tracker.trackDone(std::nullopt);
  using E = GAEvent;
  EXPECT_EQ(ga_->events, (std::vector<E>{{"DEAL_CAP", "CHANGE_SLIDER", std::nullopt, std::nullopt},
                                          {"DEAL_CAP", "CHANGE_PERCENT", std::nullopt, std::nullopt},
                                          {"DEAL_CAP", "CHANGE_TOTAL", std::nullopt, std::nullopt},
                                          {"DEAL_CAP", "CHANGE_SELECT_OPTION", std::nullopt, std::nullopt},
                                          {"DEAL_CAP", "CHANGE_UNSELECT_OPTION", std::nullopt, std::nullopt},
                                          {"DEAL_CAP", "DONE", std::nullopt, 12},
                                          {"DEAL_CAP", "CHANGE_SLIDER", std::nullopt, std::nullopt},
                                          {"DEAL_CAP", "DONE", std::nullopt, std::nullopt}}));
  // Cap changes go to analytics only, and the click recorder must stay empty.
  EXPECT_TRUE(sx_->clicks.empty());
}

TEST_F(GrowthTrackersTest, AChangeBeforeTheHubIsConfiguredStillSetsItsFlag) {
  // With no hub the change cannot be sent, but it still marks the slider as changed. The next
  // change on the same tracker is therefore silent even though a hub is there by then.
  Tracking::setSharedInstance(nullptr);
  CapIncreaseTracker tracker;
  tracker.sliderChange();
  EXPECT_TRUE(tracker.sliderChanged());
  Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, sx_));
  tracker.sliderChange();
  EXPECT_TRUE(ga_->events.empty());
}

TEST_F(GrowthTrackersTest, MessageAndPushEventsOfTheCapIncrease) {
  CapIncreaseTracker::inAppMessageShown();
  CapIncreaseTracker::inAppMessageOpened();
  CapIncreaseTracker::pushShown();
  CapIncreaseTracker::pushOpened();
  EXPECT_EQ(ga_->events, (std::vector<GAEvent>{{"DEAL_CAP", "INAPP_MESSAGE", "SHOWN", std::nullopt},
                                                {"DEAL_CAP", "INAPP_MESSAGE", "OPENED", std::nullopt},
                                                {"DEAL_CAP", "PUSH_MESSAGE", "SHOWN", std::nullopt},
                                                {"DEAL_CAP", "PUSH_MESSAGE", "OPENED", std::nullopt}}));
  // Only the two push calls reach this recorder; the in-app message calls appear in analytics
  // alone.
  EXPECT_EQ(sx_->pushes, (std::vector<std::string>{"shown dealcap_push", "opened dealcap_push"}));
}

TEST_F(GrowthTrackersTest, ImpactReportEventsReachSpoorixEvenWithoutAnalytics) {
  // One service may be absent without silencing the other: all five calls must still arrive as
  // clicks.
  Tracking::setSharedInstance(std::make_shared<Tracking>(nullptr, sx_));
  ImpactReportTracker tracker;
  tracker.trackChangeToDay();
  tracker.trackChangeToWeek();
  tracker.trackChangeToMonth();
  tracker.trackViewsToolTip();
  tracker.trackClicksToolTip();
  using D = SXTrackingServiceProtocol::ClickData;
  EXPECT_EQ(sx_->clicks, (std::vector<SXClick>{{"impact_report", "timeframe", D{{"days", "1"}}},
                                               {"impact_report", "timeframe", D{{"days", "7"}}},
                                               {"impact_report", "timeframe", D{{"days", "30"}}},
                                               {"impact_report", "tooltip", D{{"item", "views_for_platforms"}}},
                                               {"impact_report", "tooltip", D{{"item", "clicks_for_channels"}}}}));
  // The same tracker now finds a hub with both services. The list below holds just the two later
  // events, so nothing from the time without analytics was kept and sent afterwards.
  Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, sx_));
  tracker.trackChangeToDay();
  tracker.trackViewsToolTip();
  EXPECT_EQ(ga_->events, (std::vector<GAEvent>{{"IMPACT_REPORT", "SELECT_TIME", "1", std::nullopt},
                                                {"IMPACT_REPORT", "CLICK_TOOLTIP", "views_for_platforms", std::nullopt}}));
}

TEST_F(GrowthTrackersTest, TheUnpauseNamesPairUpAsTheFlowSendsThem) {
  UnpauseTracker tracker;
  // Converted to a string so that the text is compared, not the address of a character array.
  EXPECT_EQ(std::string(UnpauseTracker::SXMainScreen), "unpause_modal");
  // This click and the next carry the same content, "unpause_unpause", from two different
  // constants, so only the widget tells the confirmation's button from the screen's.
  tracker.sendSXClick(tracker.SXWidgetConfirmation, tracker.SXContentConfirmationUnpauseClick);
  tracker.sendSXClick(tracker.SXWidgetAction, tracker.SXContentUnpauseClick);
  // Without a widget the click is filed under the main screen's name, "unpause_modal".
  tracker.sendSXClick(tracker.SXContentBannerClick);
  EXPECT_EQ(sx_->clicks, (std::vector<SXClick>{{"unpause_confirmation", "unpause_unpause", std::nullopt},
                                               {"unpause_actions", "unpause_unpause", std::nullopt},
                                               {"unpause_modal", "unpause_banner", std::nullopt}}));
}

}  // namespace
}  // namespace growth_test
