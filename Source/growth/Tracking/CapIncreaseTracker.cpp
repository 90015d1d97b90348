/*
 * Sends the cap increase events to analytics under one category, and the push events to Spoorix as
 * well. The flags that hold back repeated change events belong to the tracker instance, while the
 * message and push events are static and keep no state.
 */
#include "Source/growth/Tracking/CapIncreaseTracker.h"

#include "Source/tracking/Tracking.h"

void CapIncreaseTracker::send(const char* action, const std::optional<std::string>& label,
                              std::optional<long long> value) {
  Tracking::GASendEventWithCategory(GCategory, action, label, value);
}

void CapIncreaseTracker::sendOnce(bool& flag, const char* action) {
  if (flag) return;
  send(action);
  flag = true;
}

void CapIncreaseTracker::trackDone(std::optional<long long> value) {
  send("DONE", std::nullopt, value);
  // Clearing the flags starts a new count: five slider moves before this point send one
  // CHANGE_SLIDER, and the next move after it sends a second.
  sliderChanged_ = false;
  totalChanged_ = false;
  percentChanged_ = false;
}

void CapIncreaseTracker::sliderChange() { sendOnce(sliderChanged_, "CHANGE_SLIDER"); }
void CapIncreaseTracker::totalChange() { sendOnce(totalChanged_, "CHANGE_TOTAL"); }
void CapIncreaseTracker::percentChange() { sendOnce(percentChanged_, "CHANGE_PERCENT"); }

void CapIncreaseTracker::selectionChange(bool selected) {
  send(selected ? "CHANGE_SELECT_OPTION" : "CHANGE_UNSELECT_OPTION");
}

void CapIncreaseTracker::inAppMessageShown() { send("INAPP_MESSAGE", std::string("SHOWN")); }
void CapIncreaseTracker::inAppMessageOpened() { send("INAPP_MESSAGE", std::string("OPENED")); }

void CapIncreaseTracker::pushShown() {
  send("PUSH_MESSAGE", std::string("SHOWN"));
  Tracking::SXTrackPushShown(SXPushWidget);
}

void CapIncreaseTracker::pushOpened() {
  send("PUSH_MESSAGE", std::string("OPENED"));
  Tracking::SXTrackPushOpened(SXPushWidget);
}
