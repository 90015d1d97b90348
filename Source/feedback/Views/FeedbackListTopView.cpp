/*
 * Centres a segmented control in a band and works out its width from its titles and the room
 * around it. setupWithSegments fills the control and asks for new constraints; updateConstraints
 * computes the width, and layoutSubviews places the control by hand from that constant.
 * sizedForWidth_ ties the last two together: it holds the width the constant was computed for, so
 * a layout at another width computes it again.
 */
#include "Source/feedback/Views/FeedbackListTopView.h"

#include <algorithm>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/SegmentedControl.h"

std::shared_ptr<FeedbackListTopView> FeedbackListTopView::create() {
  auto view = std::make_shared<FeedbackListTopView>();
  // The constraints refer to this view through sharedAs, which needs an owning shared_ptr, so they
  // cannot be made in the constructor.
  view->loadContent();
  return view;
}

void FeedbackListTopView::loadContent() {
  auto control = std::make_shared<ui::SegmentedControl>();
  control->setTranslatesAutoresizingMaskIntoConstraints(false);
  control->setAccessibilityIdentifier("feedback_segments");
  addSubview(control);
  feedbackSegments_ = control;
  // Starts at 0; updateConstraints fills it in once there are titles and a width to go by.
  auto width = ui::LayoutConstraint::make(control, ui::LayoutAttribute::Width, ui::LayoutRelation::Equal, 0);
  control->addConstraint(width);
  feedbackSegmentsWidthConstraint_ = width;
  addConstraint(ui::LayoutConstraint::make(control, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal,
                                           sharedAs<ui::View>(), ui::LayoutAttribute::CenterX));
  addConstraint(ui::LayoutConstraint::make(control, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal,
                                           sharedAs<ui::View>(), ui::LayoutAttribute::CenterY));
  addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[control(29)]", 0, {}, {{"control", control}}));
}

void FeedbackListTopView::setupWithSegments(const std::vector<FeedbackListSegmentDO>& segments, long selectedIndex) {
  auto control = feedbackSegments();
  if (!control) return;
  // Without this, a second setup would put the new segments in front of the old ones.
  control->removeAllSegments();
  for (std::size_t i = 0; i < segments.size(); ++i) control->insertSegment(segments[i].title(), static_cast<int>(i), false);
  // Comes after the insertions, because the index refers to the new segments.
  control->setSelectedSegmentIndex(static_cast<int>(selectedIndex));
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  control->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  control->setTintColor(UIColorMerchant::MTDarkGrayColor());
  ui::TextAttributes attributes;
  attributes.foregroundColor = UIColorMerchant::MTDarkGrayColor();
  attributes.font = UIFontRedemption1::MTLightFontWithSize(14);
  control->setTitleTextAttributes(attributes, ui::ControlState::Normal);
  // The selected segment is filled with the tint; its title takes the band's colour.
  ui::TextAttributes selected = attributes;
  selected.foregroundColor = UIColorMerchant::MTBackgroundGrayColor();
  control->setTitleTextAttributes(selected, ui::ControlState::Selected);
  // Other titles may need another width, even when the band keeps its own.
  setNeedsUpdateConstraints();
}

double FeedbackListTopView::sideMargin() {
  const auto& application = ui::Application::shared();
  if (!application.isPad()) return 16;
  const auto orientation = application.statusBarOrientation();
  return orientation == ui::InterfaceOrientation::LandscapeLeft ||
                 orientation == ui::InterfaceOrientation::LandscapeRight
             ? 200
             : 100;
}

void FeedbackListTopView::updateConstraints() {
  auto control = feedbackSegments();
  auto width = feedbackSegmentsWidthConstraint();
  if (control && width) {
    const double fitted = control->sizeThatFits({0, 0}).width;
    auto parent = superview();
    const double available = parent ? parent->bounds().width() : bounds().width();
    const double margin = sideMargin();
    // With 320 available and a margin of 16, segments needing 250 are stretched to 288, those
    // needing 300 keep 300, and those needing 315 are cut to 310. The outer max gives 0 instead of
    // a negative width while there is no room yet.
    width->setConstant(std::max(0.0, fitted >= available - 10 ? available - 10 : std::max(fitted, available - 2 * margin)));
    sizedForWidth_ = available;
  }
  ui::View::updateConstraints();
}

void FeedbackListTopView::layoutSubviews() {
  ui::View::layoutSubviews();
  auto control = feedbackSegments();
  auto width = feedbackSegmentsWidthConstraint();
  if (!control || !width) return;
  // The window's layout solves this band's constraints before the band updates them (and the
  // band may get its width only then): the control is placed here as they now say, centred.
  auto parent = superview();
  const double available = parent ? parent->bounds().width() : bounds().width();
  // sizedForWidth_ starts at -1, so the first layout computes the width even if no constraint pass
  // has run.
  if (available != sizedForWidth_) updateConstraints();
  const double height = control->frame().height();
  // A control 288 wide in a band of 320 starts at x 16.
  const ui::Rect wanted{(bounds().width() - width->constant()) / 2, (bounds().height() - height) / 2,
                        width->constant(), height};
  // A frame that is already right is not set again, which spares the control needless work on each
  // layout.
  if (control->frame() != wanted) control->setFrame(wanted);
}
