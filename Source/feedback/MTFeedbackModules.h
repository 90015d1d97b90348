#pragma once

// Registers the screens of this feature with the router at start.
class MTFeedbackModules {
 public:
  static constexpr const char* kStoryboard = "FeedbackList";
  static constexpr const char* kListScene = "feedbackList";
  static constexpr const char* kReplyScene = "feedbackReply";

  static void registerModules();
  // The storyboard "FeedbackList": the list (in its navigation controller) and the reply screen,
  // with the push between them.
  static void registerScenes();
};
