#pragma once

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& s) { (void)s; }
  virtual void scrollViewWillBeginDragging(ScrollView& s) { (void)s; }
  // The delegate may change where the scrolling comes to rest.
  virtual void scrollViewWillEndDragging(ScrollView& s, Point velocity, Point& targetContentOffset) {
    (void)s; (void)velocity; (void)targetContentOffset;
  }
  virtual void scrollViewDidEndDragging(ScrollView& s, bool willDecelerate) { (void)s; (void)willDecelerate; }
  virtual void scrollViewDidEndDecelerating(ScrollView& s) { (void)s; }
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& s) { (void)s; }
};

// A view whose bounds origin is the content offset over a content size. Tests drag it with
// drag(), which runs the delegate calls a finger would.
class ScrollView : public View {
 public:
  static constexpr double kScrollAnimationDuration = 0.3;
  // How often a timed deceleration moves the content (a display frame).
  static constexpr double kDecelerationStep = 1.0 / 60;
  explicit ScrollView(const Rect& frame = {});
  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s) { contentSize_ = s; }
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point p);
  void setContentOffset(Point p, bool animated);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets i) { contentInset_ = i; }
  EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(EdgeInsets i) { indicatorInsets_ = i; }
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool p) { paging_ = p; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool e) { scrollEnabled_ = e; }
  bool bounces() const { return bounces_; }
  void setBounces(bool b) { bounces_ = b; }
  bool alwaysBounceVertical() const { return bounceV_; }
  void setAlwaysBounceVertical(bool b) { bounceV_ = b; }
  bool alwaysBounceHorizontal() const { return bounceH_; }
  void setAlwaysBounceHorizontal(bool b) { bounceH_ = b; }
  bool showsVerticalScrollIndicator() const { return showsV_; }
  void setShowsVerticalScrollIndicator(bool s) { showsV_ = s; }
  bool showsHorizontalScrollIndicator() const { return showsH_; }
  void setShowsHorizontalScrollIndicator(bool s) { showsH_ = s; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return tracking_; }
  bool isDecelerating() const { return decelerating_ != nullptr; }
  void flashScrollIndicators() {}

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ScrollViewDelegate>& d) { delegate_ = d; }

  // The offsets the content can rest at.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  void scrollRectToVisible(const Rect& rect, bool animated);

  // A finger drag by `translation` (content moves with the finger), lifted with `velocity`:
  // will-begin, did-scroll, will-end (the delegate may move the target), did-end, then the
  // deceleration to the target. Paging snaps to a page.
  void drag(Point translation, Point velocity = {0, 0});
  // A drag in steps, for drivers that let time pass while the finger is down: put down,
  // moved (translation since the finger went down), lifted. While a drag or its deceleration
  // lasts the main run loop is in tracking mode, so default-mode timers wait.
  void beginDragging();
  void dragTo(Point translation);
  void endDragging(Point velocity);
  // Lifted, with the deceleration to the resting offset spread over `decelerationSeconds` of
  // the loop's clock (none: it comes to rest at once). A new drag catches it.
  void endDragging(Point velocity, double decelerationSeconds);

 protected:
  // Subclasses follow the offset (tables and collections lay out their visible cells).
  virtual void didScroll() {}
  // Where a drag comes to rest before the delegate is asked (collections ask their layout).
  virtual Point targetContentOffset(Point proposed, Point velocity) { (void)velocity; return proposed; }

 private:
  Point clamp(Point p) const;
  void decelerationStep(Point from, Point to, double elapsed, double duration);
  void finishDeceleration(Point target);
  void holdTrackingMode(bool hold);
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  bool paging_ = false;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool bounceV_ = false;
  bool bounceH_ = false;
  bool showsV_ = true;
  bool showsH_ = true;
  bool scrollsToTop_ = true;
  bool tracking_ = false;
  // Held while the content decelerates by steps of its own: the screen is not at rest meanwhile.
  std::unique_ptr<TimedAnimation> decelerating_;
  bool holdsTrackingMode_ = false;
  Point dragStart_;
  foundation::WorkHandle deceleration_;
  std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace ui
