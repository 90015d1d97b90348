#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// What a banner's view reports: a tap on its body (the action), or a tap on its handle, an
// upward swipe or drag, or Escape (the dismissal).
class NotificationViewDelegate {
 public:
  virtual ~NotificationViewDelegate() = default;
  virtual void didTapActionButton() = 0;
  virtual void didTapDismissButton() = 0;
};

// The in-application banner's view: the icon, one or two lines of text, a button over the whole
// banner for the action and the handle at the bottom centre for the dismissal.
class NotificationView : public ui::View {
 public:
  static constexpr double kHeight = 75;
  static constexpr double kTextLeft = 54;
  static constexpr double kHandleWidth = 44;
  static constexpr double kHandleHeight = 24;
  // How far up a drag must go, past the move that made it a drag, to dismiss the banner.
  static constexpr double kDismissDragDistance = 10;

  // The only working way to make one: builds the layout for the frame.
  static std::shared_ptr<NotificationView> create(const ui::Rect& frame, const std::string& title,
                                                  const std::string& imageName,
                                                  std::weak_ptr<NotificationViewDelegate> delegate);
  explicit NotificationView(const ui::Rect& frame) : ui::View(frame) {}

  const std::string& title() const { return title_; }
  const std::string& imageName() const { return imageName_; }
  std::shared_ptr<NotificationViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NotificationViewDelegate> delegate) { delegate_ = std::move(delegate); }

  std::shared_ptr<ui::ImageView> imageView();
  std::shared_ptr<ui::Label> titleLabel();
  std::shared_ptr<ui::Button> dismissButton();
  std::shared_ptr<ui::Button> actionButton();

  void didTapActionButton();
  void didTapDismissButton();
  void handleSwipeGesture(ui::SwipeGestureRecognizer& recognizer);
  void handleDragGesture(ui::PanGestureRecognizer& recognizer);

 private:
  void build();
  static std::shared_ptr<ui::Image> handleImage();

  std::string title_;
  std::string imageName_;
  std::weak_ptr<NotificationViewDelegate> delegate_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Button> dismissButton_;
  std::shared_ptr<ui::Button> actionButton_;
};
