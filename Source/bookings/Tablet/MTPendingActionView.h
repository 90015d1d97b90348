/*
 * Declares a view that is driven by two status numbers and reports taps through a delegate. The
 * owner sets the delegate and the alignment, then calls showStatus, and showProcessingMessage
 * while it waits. The view never moves to the next state on a tap by itself.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The reply buttons of a pending card (decline and accept, or acknowledge), the spinning progress
// message while a reply is under way and the result message afterwards.
class MTPendingActionView : public ui::View {
 public:
  // Tells what is on view now. It is set by showStatus and showProcessingMessage and read from
  // outside through state().
  enum class State { Nothing, Buttons, AcknowledgeButton, Progress, Accepted, Declined };
  // Each call passes the view that was tapped, so one delegate can serve several views and tell
  // them apart.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void pendingActionViewDidTapDeclineButton(MTPendingActionView& view) = 0;
    virtual void pendingActionViewDidTapAcceptAction(MTPendingActionView& view) = 0;
    virtual void pendingActionViewDidTapAckAction(MTPendingActionView& view) = 0;
  };

  explicit MTPendingActionView(const ui::Rect& frame);

  std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
  // Call this before the buttons are first shown: each button keeps the delegate that was set when
  // it was built.
  void setDelegate(const std::shared_ptr<Delegate>& delegate) { delegate_ = delegate; }

  void showStatus(std::uint64_t bookingStatus, std::uint64_t pendingStatus);
  void showProcessingMessage();
  void setEnableAcceptButton(bool enabled);
  bool isAcceptButtonEnabled() const { return enableAcceptButton_; }
  // Takes effect only if set before the accept and decline pair is first built.
  void setAlignButtonsToLeft(bool left) { alignButtonsToLeft_ = left; }
  bool alignButtonsToLeft() const { return alignButtonsToLeft_; }
  State state() const { return state_; }

  // The buttons, label and image view are created on demand, so these getters return null until
  // the matching group has been shown once.
  const std::shared_ptr<ui::Button>& declineButton() const { return declineButton_; }
  const std::shared_ptr<ui::Button>& acceptButton() const { return acceptButton_; }
  const std::shared_ptr<ui::Button>& ackButton() const { return ackButton_; }
  const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
  const std::shared_ptr<ui::ImageView>& messageImageView() const { return messageImageView_; }
  bool isSpinning() const { return spinning_; }

 private:
  void mt_hideAll();
  void mt_buildButtons();
  void mt_buildAckButton();
  void mt_showMessage(const char* image, const char* key, ui::Color color, bool spinner);
  std::shared_ptr<ui::Button> mt_button(const ui::Rect& frame, const char* normal, const char* highlighted,
                                        const char* disabled, void (Delegate::*event)(MTPendingActionView&));

  // Weak, so an owner that holds this view can be its delegate without the two keeping each other
  // alive.
  std::weak_ptr<Delegate> delegate_;
  std::shared_ptr<ui::View> acceptDeclineView_;
  std::shared_ptr<ui::Button> declineButton_;
  std::shared_ptr<ui::Button> acceptButton_;
  std::shared_ptr<ui::Button> ackButton_;
  std::shared_ptr<ui::View> messageView_;
  std::shared_ptr<ui::ImageView> messageImageView_;
  std::shared_ptr<ui::Label> messageLabel_;
  // Held apart from the button, so it can be set and read before the button exists.
  bool enableAcceptButton_ = true;
  bool alignButtonsToLeft_ = false;
  bool spinning_ = false;
  State state_ = State::Nothing;
};
