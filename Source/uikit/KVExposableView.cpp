/*
 * Moves a header by its top constraint, between 0 (shown) and minus its height (hidden), as the
 * scroll offset changes. Scroll steps nudge it by one point and record a direction; the final
 * update uses that direction to finish the slide.
 */
#include "Source/uikit/KVExposableView.h"

void KVExposableView::adjustInsetsForControlScrollView() {
  if (auto s = controlScrollView()) s->setContentInset({frame().height(), 0, 0, 0});
}

void KVExposableView::animateSearchViewTopConstraintTo(int value) {
  auto sup = superview();
  // Pending layout is settled first, so that the animation covers just the constraint's change.
  if (sup) sup->layoutIfNeeded();
  if (auto c = exposableViewTopConstraint()) c->setConstant(value);
  ui::View::animate(0.5, [sup] {
    if (sup) sup->layoutIfNeeded();
  });
}

void KVExposableView::updatePosition() {
  auto s = controlScrollView();
  auto c = exposableViewTopConstraint();
  if (!s) return;
  const double y = s->contentOffset().y;
  const double inset = s->contentInset().top;
  const double contentHeight = s->contentSize().height;
  const double frameHeight = s->frame().height();
  const double ownHeight = frame().height();
  // With content 1000 high in a frame of 600, this holds from offset 400. Tested before the
  // direction, it keeps the header hidden while a bounce at the end moves back.
  const bool atBottom = contentHeight > frameHeight && y >= contentHeight - frameHeight;
  if (y <= -inset) {
    lastScrollDirection_ = 2;
    animateSearchViewTopConstraintTo(0);
  } else if (atBottom) {
    lastScrollDirection_ = 1;
    animateSearchViewTopConstraintTo(static_cast<int>(-ownHeight));
  } else if (y > lastContentOffset_) {
    lastScrollDirection_ = 1;
    if (c && c->constant() > -ownHeight) c->setConstant(c->constant() - 1);
  } else if (y < lastContentOffset_) {
    lastScrollDirection_ = 2;
    if (c && c->constant() < 0) c->setConstant(c->constant() + 1);
  }
  lastContentOffset_ = y;
}

void KVExposableView::updateFinalPosition() {
  if (lastScrollDirection_ == 1) animateSearchViewTopConstraintTo(static_cast<int>(-frame().height()));
  else if (lastScrollDirection_ == 2) animateSearchViewTopConstraintTo(0);
}
