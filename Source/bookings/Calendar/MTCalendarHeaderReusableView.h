/*
 * Declares a calendar header and the interface through which it reports taps on its arrows. The
 * header does not change month itself: its owner implements the delegate, reacts to a tap and then
 * sets the new title. The constructor leaves the subviews null, and setup(), reached through
 * create(), fills them in, so the title and weekday methods rely on that step.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// Declared ahead because the delegate's methods take the header by reference before its class is
// defined.
class MTCalendarHeaderReusableView;

class MTCalendarHeaderReusableViewDelegate {
 public:
  virtual ~MTCalendarHeaderReusableViewDelegate() = default;
  virtual void calendarHeaderReusableViewDidTapPreviousButton(MTCalendarHeaderReusableView& header) = 0;
  virtual void calendarHeaderReusableViewDidTapNextButton(MTCalendarHeaderReusableView& header) = 0;
};

// The month title between the previous and next buttons, over the seven weekday initials.
class MTCalendarHeaderReusableView : public ui::CollectionReusableView {
 public:
  static std::string reuseIdentifier() { return "MTCalendarHeaderReusableView"; }
  explicit MTCalendarHeaderReusableView(const ui::Rect& frame = {0, 0, 360, 80});
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTCalendarHeaderReusableView> create(const ui::Rect& frame = {0, 0, 360, 80});

  // Gives null once the delegate has been destroyed, even if it was set before.
  std::shared_ptr<MTCalendarHeaderReusableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTCalendarHeaderReusableViewDelegate>& delegate) { delegate_ = delegate; }
  void setTitleString(const std::string& title) { titleLabel_->setText(title); }
  std::string titleString() const { return titleLabel_->text(); }
  // Seven names, upper-cased in order; any other count changes nothing.
  void setWeekDays(const std::vector<std::string>& weekDays);
  void didTapPreviousButton();
  void didTapNextButton();

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Button>& previousButton() const { return previousButton_; }
  const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
  const std::vector<std::shared_ptr<ui::Label>>& weekDayLabelsArray() const { return weekDayLabelsArray_; }

 protected:
  void setup();

 private:
  std::shared_ptr<ui::Button> mt_button(const ui::Rect& frame, const std::string& glyph, void (MTCalendarHeaderReusableView::*action)());
  // Weak, so a delegate that owns this header does not form an ownership cycle with it; someone
  // else must keep the delegate alive.
  std::weak_ptr<MTCalendarHeaderReusableViewDelegate> delegate_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Button> previousButton_;
  std::shared_ptr<ui::Button> nextButton_;
  std::vector<std::shared_ptr<ui::Label>> weekDayLabelsArray_;
};
