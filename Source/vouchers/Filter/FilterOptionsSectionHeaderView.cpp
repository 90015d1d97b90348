/*
 * Builds, styles and lays out the header of one collapsible section, and turns a tap on it into a
 * call to its delegate. The header does not track whether its section is open: setup is told so
 * and turns the arrow to match. It remembers the section index from the last setup and reports
 * that index on a tap, so setup must run again whenever a header is reused for another section.
 */
#include "Source/vouchers/Filter/FilterOptionsSectionHeaderView.h"

#include <numbers>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<FilterOptionsSectionHeaderView> FilterOptionsSectionHeaderView::create() {
  auto header = std::make_shared<FilterOptionsSectionHeaderView>();
  header->titleLabel = std::make_shared<ui::Label>();
  header->subtitleLabel = std::make_shared<ui::Label>();
  auto image = ui::Image::named("ic-tablet-login-caret-down-green");
  // The caret asset points down; inside the turned view it points up, so the half turn of a
  // closed section makes it point down.
  header->disclosureImageView = std::make_shared<ui::ImageView>();
  // Template rendering makes the caret take the tint colour that style() sets; a missing image
  // leaves an empty view.
  auto caret =
      std::make_shared<ui::ImageView>(image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr);
  caret->setFrame({0, 0, 14, 14});
  caret->setTransform(ui::AffineTransform::makeRotation(std::numbers::pi));
  header->disclosureImageView->addSubview(caret);
  header->dividerLineView = std::make_shared<ui::View>();
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{header->titleLabel, header->subtitleLabel,
                                                                 header->disclosureImageView, header->dividerLineView}) {
    header->addSubview(view);
  }
  // The header owns the recognizer and the recognizer owns this callback, so a strong pointer here
  // would form a cycle and the header would never be freed.
  std::weak_ptr<FilterOptionsSectionHeaderView> weak = header;
  auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->toggleExpandCollapse();
  });
  header->addGestureRecognizer(tap);
  // The subviews must exist by now, since style() dereferences them.
  header->style();
  return header;
}

void FilterOptionsSectionHeaderView::style() {
  dividerLineView->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  titleLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  titleLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  subtitleLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  subtitleLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  disclosureImageView->setTintColor(UIColorMerchant::MTMediumGrayColor());
}

void FilterOptionsSectionHeaderView::setup(const FilterOptionsSectionDO& sectionDO, long sectionIndex,
                                           bool sectionExpanded) {
  style();
  titleLabel->setText(sectionDO.title);
  subtitleLabel->setText(sectionDO.subtitle);
  section = sectionIndex;
  setAccessibilityLabel(sectionDO.accessibilityId);
  // An open section shows the inner caret's half turn alone; a closed one adds a second half turn,
  // which makes a full circle and shows the caret as the asset draws it.
  disclosureImageView->setTransform(sectionExpanded ? ui::AffineTransform::identity()
                                                    : ui::AffineTransform::makeRotation(std::numbers::pi));
  setNeedsLayout();
}

void FilterOptionsSectionHeaderView::toggleExpandCollapse() {
  // Without a live delegate the tap does nothing; the arrow turns at the next setup, not here.
  if (auto target = delegate.lock()) target->toggleExpandCollapseSection(section);
}

void FilterOptionsSectionHeaderView::layoutSubviews() {
  ui::View::layoutSubviews();
  const ui::Rect b = bounds();
  // The labels stack from 10 to 28 and from 28 to 46, leaving 10 above and below at the height of
  // 56. At a width of 320 they end at 272, and the arrow starts at 290.
  titleLabel->setFrame({16, 10, b.width() - 64, 18});
  subtitleLabel->setFrame({16, 28, b.width() - 64, 18});
  disclosureImageView->setFrame({b.width() - 16 - 14, (b.height() - 14) / 2, 14, 14});
  const double pixel = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  dividerLineView->setFrame({0, b.height() - pixel, b.width(), pixel});
}
