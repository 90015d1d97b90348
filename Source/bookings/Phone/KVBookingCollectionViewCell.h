#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Source/bookings/Phone/KVBookingButtonsView.h"
#include "Source/bookings/Phone/KVBookingCollectionViewCellDelegate.h"
#include "Source/bookings/Phone/KVBookingUndoView.h"
#include "Source/uikit/KVFontImageView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class KVBooking;

// The phone's card of one pending reservation request, the base of the fixed-time and the
// tentative card: the status, the customer, the deal, and the reply sequences (decline, accept,
// undo, redo, done) whose timing ends before the queued reply falls due.
//
// The collection view places the cell; what moves, shrinks and falls is the card view inside it
// (the layout would put the cell itself back on the next pass).
class KVBookingCollectionViewCell : public ui::CollectionViewCell {
 public:
  // How long an accept or decline waits (the time left to undo), an acknowledge, and how long the
  // undo bar stays before the card falls away.
  static constexpr double kReplyDelay = 3.4;
  static constexpr double kAckDelay = 0.4;
  static constexpr double kUndoDuration = 2.0;

  enum Animation : int { kAnimationNone = 0, kAnimationDecline, kAnimationAccept, kAnimationUndo, kAnimationRedo,
                         kAnimationDone };

  explicit KVBookingCollectionViewCell(const ui::Rect& frame);
  // Builds the views once (the prototype's outlets), then the card's look.
  void setup();
  virtual void awakeFromNib() override;
  void prepareForReuse() override;
  virtual void setupForBooking(const std::shared_ptr<KVBooking>& booking,
                               const std::shared_ptr<KVBookingCollectionViewCellDelegate>& delegate);

  std::shared_ptr<ui::Image> screenshot();
  void animateForDecline(std::function<void(bool)> completion);
  void animateForAccept(std::function<void(bool)> completion);
  void animateForUndo();
  void animateForRedo();
  void animateForDone();
  void updateSize();
  void updateOnScroll();
  void undoAction();
  // A reply given with the keyboard can be undone by the keys from its first frame: Return or
  // Space on its button while its sequence still plays (before the bar with UNDO is up) undoes it
  // at once, and the card is restored when the sequence ends. Answers whether the press was that
  // undo; the reply buttons ask this before anything else.
  bool takeUndoDuringReply();
  // Undo state, then the card falls away kUndoDuration later unless undone or reused.
  void showUndoStateAndScheduleDone();
  // A reply was refused: the card shows its booking as it is stored now, without a sequence.
  void showStoredBooking();
  // The reply could not be saved on this device (it is sent all the same): the undo bar says so,
  // also when it shows only after this.
  void showReplyNotKept();

  void layoutSubviews() override;
  // The analytics event of a reply button ("ACCEPT", "REJECT", "SEEN", "UNDO").
  static void trackReplyEvent(const std::string& label);

  std::shared_ptr<KVBookingCollectionViewCellDelegate> delegate() const { return delegate_.lock(); }
  const std::string& bookingId() const { return bookingId_; }
  int currentAnimation() const { return currentAnimation_; }
  ui::Rect originalFrame() const { return originalFrame_; }
  bool showsUndoState() const { return undoBackgroundImageView_ && undoBackgroundImageView_->image() != nullptr; }
  bool isDoneScheduled() const { return doneWork_.isPending(); }

  const std::shared_ptr<ui::View>& cardView() const { return cardView_; }
  const std::shared_ptr<ui::View>& cardContentView() const { return cardContentView_; }
  std::shared_ptr<ui::Button> declineButton() const { return buttons_->declineButton(); }
  std::shared_ptr<ui::Button> acceptButton() const { return buttons_->acceptButton(); }
  std::shared_ptr<ui::Label> actionLabel() const { return buttons_->actionLabel(); }
  std::shared_ptr<ui::Button> okButton() const { return frontButtons_->okButton(); }
  const std::shared_ptr<KVBookingButtonsView>& buttonsView() const { return buttons_; }
  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::Label>& urgentDateLabel() const { return urgentDateLabel_; }
  const std::shared_ptr<ui::Label>& dealDescriptionLabel() const { return dealDescriptionLabel_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& phoneLabel() const { return phoneLabel_; }
  const std::shared_ptr<ui::Label>& sizeLabel() const { return sizeLabel_; }
  const std::shared_ptr<ui::Label>& oldDateLabel() const { return oldDateLabel_; }
  const std::shared_ptr<KVBookingUndoView>& undoView() const { return undoView_; }

 protected:
  // Subclasses add their own views to the card's content once.
  virtual void buildContent() {}
  // Where the subclass's views go; `top` is below the customer and deal block.
  virtual void layoutContent(double width, double height) { (void)width; (void)height; }
  // The reply sequences play on another side's buttons (the tentative card's back side).
  void setReplyButtons(const std::shared_ptr<KVBookingButtonsView>& buttons) { buttons_ = buttons; }
  const std::shared_ptr<KVBookingButtonsView>& frontButtons() const { return frontButtons_; }
  void setCurrentAnimation(int animation) { currentAnimation_ = animation; }
  void setCardBorderColor(ui::Color color);
  std::shared_ptr<KVBookingCollectionViewCell> self() { return sharedAs<KVBookingCollectionViewCell>(); }

  std::shared_ptr<KVFontImageView> timeFontImageView_;
  std::shared_ptr<KVFontImageView> userFontImageView_;
  std::shared_ptr<KVFontImageView> dealFontImageView_;

 private:
  void mt_cancelScheduledDone();
  // Decline and accept play the same sequence on their own button.
  void mt_animateReply(bool accept, std::function<void(bool)> completion);
  std::shared_ptr<ui::View> mt_container() const;
  // After an undo given with the keyboard: the focus goes back to the reply the card was
  // answered with, else to a reply of the restored card.
  bool mt_focusRestoredCard();

  std::weak_ptr<KVBookingCollectionViewCellDelegate> delegate_;
  std::string bookingId_;
  ui::Rect originalFrame_;
  int currentAnimation_ = kAnimationNone;
  std::shared_ptr<ui::View> cardView_;
  std::shared_ptr<ui::View> cardContentView_;
  std::shared_ptr<KVBookingButtonsView> frontButtons_;
  std::shared_ptr<KVBookingButtonsView> buttons_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::Label> urgentDateLabel_;
  std::shared_ptr<ui::Label> dealDescriptionLabel_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> phoneLabel_;
  std::shared_ptr<ui::Label> sizeLabel_;
  std::shared_ptr<ui::Label> oldDateLabel_;
  std::shared_ptr<ui::ImageView> undoBackgroundImageView_;
  std::shared_ptr<KVBookingUndoView> undoView_;
  bool replyNotKept_ = false;
  foundation::WorkHandle doneWork_;
  // The control a reply was given with by the keyboard, and whether an undo by the keyboard
  // waits for the card to be whole again to put the focus back.
  std::weak_ptr<ui::View> keyReply_;
  bool focusAfterRedo_ = false;
  // Undone by the keys while the reply played: the sequence's end restores the card.
  bool undoneDuringReply_ = false;
};
