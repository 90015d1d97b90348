/*
 * Builds and lays out one choice row of the filter screen. The views are created once, then setup
 * fills them for an item and stores two layout numbers, the title's top and the divider's left
 * edge. The later layout pass reads these numbers together with the check mark's hidden state, so
 * setup has to ask for a new layout after changing them.
 */
#include "Source/vouchers/Filter/FilterOptionsTableViewCell.h"

#include <numbers>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
// Returns null when the asset is missing; otherwise the image takes the tint colour of the view
// that shows it.
std::shared_ptr<ui::Image> templateImage(const char* name) {
  auto image = ui::Image::named(name);
  return image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr;
}
}  // namespace

std::shared_ptr<FilterOptionsTableViewCell> FilterOptionsTableViewCell::create() {
  auto cell = std::make_shared<FilterOptionsTableViewCell>();
  cell->dividerLineView = std::make_shared<ui::View>();
  cell->subtitleLabel = std::make_shared<ui::Label>();
  cell->titleLabel = std::make_shared<ui::Label>();
  cell->checkmarkImageView = std::make_shared<ui::ImageView>(templateImage("ic_filter_checkmark"));
  // The arrow asset points right; inside the turned view it stands upright, so the quarter turn
  // of the row's style makes it point right again.
  cell->disclosureImageView = std::make_shared<ui::ImageView>();
  auto arrow = std::make_shared<ui::ImageView>(templateImage("Caret_Arrow"));
  arrow->setFrame({2, 0, 8, 12});
  arrow->setTransform(ui::AffineTransform::makeRotation(-std::numbers::pi / 2));
  arrow->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  cell->disclosureImageView->addSubview(arrow);
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{cell->titleLabel, cell->subtitleLabel, cell->checkmarkImageView,
                                                                 cell->disclosureImageView, cell->dividerLineView}) {
    cell->contentView()->addSubview(view);
  }
  // The cell is built in code, so the styling hook is called by hand. It must come after the views
  // are created, because it dereferences them.
  cell->awakeFromNib();
  return cell;
}

void FilterOptionsTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  dividerLineView->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  titleLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  titleLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
  subtitleLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  subtitleLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
  disclosureImageView->setTintColor(UIColorMerchant::MTMediumGrayColor());
  // This quarter turn cancels the opposite one given to the inner arrow in create(), so the two
  // angles must be changed together.
  disclosureImageView->setTransform(ui::AffineTransform::makeRotation(std::numbers::pi / 2));
}

// Cells are reused, so both branches set the arrow's visibility and the subtitle's is set in
// either case; otherwise a plain row could keep the look of a custom campaign row.
void FilterOptionsTableViewCell::setup(const FilterOptionsItemDO& item, bool lastSectionItem) {
  titleLabel->setText(item.title);
  checkmarkImageView->setHidden(!item.selected);
  checkmarkImageView->setTintColor(UIColorMerchant::MTKolvaneGreenColor());
  bool subtitleShown = false;
  if (item.isCustomCampaignItem()) {
    disclosureImageView->setHidden(false);
    subtitleShown = !item.subtitle.empty();
    subtitleLabel->setText(item.subtitle);
  } else {
    disclosureImageView->setHidden(true);
  }
  subtitleLabel->setHidden(!subtitleShown);
  // With a subtitle the title moves up to make room: in a row of 48 the title spans 3 to 25 and
  // the subtitle 25 to 41. Alone, the title spans 12 to 34.
  titleLabelTopConstraint = subtitleShown ? 3 : 12;
  // The divider is indented between choices and runs the full width under the last one, closing
  // the section.
  dividerLineViewLeading = lastSectionItem ? 0 : 16;
  setAccessibilityLabel(item.accessibilityId);
  setNeedsLayout();
}

void FilterOptionsTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const ui::Rect b = contentView()->bounds();
  const double trailing = 48;
  titleLabel->setFrame({16, titleLabelTopConstraint, b.width() - 16 - trailing, 22});
  subtitleLabel->setFrame({16, titleLabelTopConstraint + 22, b.width() - 16 - trailing, 16});
  checkmarkImageView->setFrame({b.width() - 16 - 20, (b.height() - 20) / 2, 20, 20});
  // The arrow moves left by 28 when the check mark is shown. At a width of 320 the mark starts at
  // 284; the arrow then spans 264 to 276, leaving a gap of 8, and without the mark it spans 292 to
  // 304.
  disclosureImageView->setFrame({b.width() - 16 - 12 - (checkmarkImageView->isHidden() ? 0 : 28), (b.height() - 12) / 2, 12, 12});
  const double pixel = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  dividerLineView->setFrame({dividerLineViewLeading, b.height() - pixel, b.width() - dividerLineViewLeading, pixel});
}
