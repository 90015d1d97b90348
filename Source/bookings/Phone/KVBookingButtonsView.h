#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The reply area of a phone booking card (front or back side): a round decline button on the
// left, a round accept button on the right, the result text between them after a reply, and the
// OK button of a cancelled request. The buttons sit on their centres: decline at
// `declineLeading` from the left edge, accept at `acceptTrailing` from the right edge, each as
// wide as it is high. The reply sequences move and shrink them through these four values.
class KVBookingButtonsView : public ui::View {
 public:
  static constexpr double kRestOffset = 68;
  static constexpr double kRestHeight = 78;

  static std::shared_ptr<KVBookingButtonsView> create(const ui::Rect& frame);
  explicit KVBookingButtonsView(const ui::Rect& frame);

  const std::shared_ptr<ui::Button>& declineButton() const { return declineButton_; }
  const std::shared_ptr<ui::Button>& acceptButton() const { return acceptButton_; }
  const std::shared_ptr<ui::Label>& actionLabel() const { return actionLabel_; }
  const std::shared_ptr<ui::Button>& okButton() const { return okButton_; }

  double declineLeading() const { return declineLeading_; }
  void setDeclineLeading(double value) { declineLeading_ = value; setNeedsLayout(); }
  double declineHeight() const { return declineHeight_; }
  void setDeclineHeight(double value) { declineHeight_ = value; setNeedsLayout(); }
  double acceptTrailing() const { return acceptTrailing_; }
  void setAcceptTrailing(double value) { acceptTrailing_ = value; setNeedsLayout(); }
  double acceptHeight() const { return acceptHeight_; }
  void setAcceptHeight(double value) { acceptHeight_ = value; setNeedsLayout(); }
  void resetConstraints();
  // Selected reply buttons are filled with their colour.
  static void setReplySelected(ui::Button& button, bool selected);

  void layoutSubviews() override;

 private:
  void setup();
  std::shared_ptr<ui::Button> declineButton_;
  std::shared_ptr<ui::Button> acceptButton_;
  std::shared_ptr<ui::Label> actionLabel_;
  std::shared_ptr<ui::Button> okButton_;
  double declineLeading_ = kRestOffset;
  double declineHeight_ = kRestHeight;
  double acceptTrailing_ = kRestOffset;
  double acceptHeight_ = kRestHeight;
};
