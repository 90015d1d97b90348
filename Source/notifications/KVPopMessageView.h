/*
 * Declares a message pop-up that is created complete by one factory call and answers through one
 * callback. The factory takes the texts and the handler; a later showMessage swaps the message
 * while titles and handler stay. Layout constants are shared by the card, its text and its
 * buttons, so changing one moves them all.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Source/notifications/KVMessageDO.h"
#include "Source/uikit/MTPopupViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// The pop-up of a marketplace message over the whole window: the subject, the content and two
// buttons (left: not now, right: the message's answer).
class KVPopMessageView : public KVPopupView {
 public:
  // (the view, true for the right button)
  using Handler = std::function<void(KVPopMessageView& view, bool right)>;
  static constexpr double kMaxCardWidth = 400;
  static constexpr double kMargin = 20;
  static constexpr double kButtonHeight = 44;

  // The way to get a usable view: the inherited constructors alone leave the subviews null, and
  // showMessage and layoutSubviews dereference them.
  static std::shared_ptr<KVPopMessageView> popMessageViewForMessage(const KVMessageDO& message,
                                                                     const std::string& leftButtonTitle,
                                                                     const std::string& rightButtonTitle,
                                                                     Handler handler);
  using KVPopupView::KVPopupView;

  void showMessage(const KVMessageDO& message);
  void buttonAction(const ui::Button& sender);

  const std::shared_ptr<ui::View>& innerView() const { return innerView_; }
  const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
  const std::shared_ptr<ui::Button>& leftButton() const { return leftButton_; }
  const std::shared_ptr<ui::Label>& subjectLabel() const { return subjectLabel_; }
  const std::shared_ptr<ui::Label>& contentLabel() const { return contentLabel_; }
  const std::shared_ptr<ui::Label>& sizingLabel() const { return sizingLabel_; }

  void layoutSubviews() override;

 private:
  // Called once per view, before any text or font is set, since it creates the labels and buttons.
  void build();

  std::shared_ptr<ui::View> innerView_;
  std::shared_ptr<ui::Button> rightButton_;
  std::shared_ptr<ui::Button> leftButton_;
  std::shared_ptr<ui::Label> subjectLabel_;
  std::shared_ptr<ui::Label> contentLabel_;
  std::shared_ptr<ui::Label> sizingLabel_;
  // May be empty; buttonAction checks before calling.
  Handler handlerBlock_;
};
