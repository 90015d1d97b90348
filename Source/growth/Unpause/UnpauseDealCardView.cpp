/*
 * Draws a bordered deal card: a coloured status badge, a title of up to two lines, the location, a
 * divider and four titled figures in a grid of two by two. The constructor creates and styles the
 * labels, the first move to a superview attaches them, and setup fills in the texts and asks for a
 * new layout. Layout then works from top to bottom, with everything below the title shifted by the
 * title's measured height.
 */
#include "Source/growth/Unpause/UnpauseDealCardView.h"

#include <algorithm>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;
constexpr double kPadding = 16;
}  // namespace

UnpauseDealCardView::UnpauseDealCardView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::white());
  layer()->setBorderColor(C::MTLightGrayColor());
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  statusLabel_ = std::make_shared<ui::Label>();
  statusLabel_->setFont(F::MTSemiBoldFontWithSize(12));
  statusLabel_->setTextColor(ui::Color::white());
  statusLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setFont(F::MTRegularFontWithSize(18));
  titleLabel_->setTextColor(C::MTDarkGrayColor());
  titleLabel_->setNumberOfLines(2);
  locationLabel_ = std::make_shared<ui::Label>();
  locationLabel_->setFont(F::MTRegularFontWithSize(13));
  locationLabel_->setTextColor(C::MTMediumGrayColor());
  divider_ = std::make_shared<ui::View>();
  divider_->setBackgroundColor(C::MTLightGrayColor());
  for (std::size_t i = 0; i < 4; ++i) {
    figureTitles_[i] = std::make_shared<ui::Label>();
    figureTitles_[i]->setFont(F::MTRegularFontWithSize(11));
    figureTitles_[i]->setTextColor(C::MTMediumGrayColor());
    // Long titles shrink to fit their half of the card, down to 70% of the font size, so 11 points
    // can become 7.7.
    figureTitles_[i]->setAdjustsFontSizeToFitWidth(true);
    figureTitles_[i]->setMinimumScaleFactor(0.7);
    figureTexts_[i] = std::make_shared<ui::Label>();
    figureTexts_[i]->setFont(F::MTLightFontWithSize(22));
    figureTexts_[i]->setTextColor(C::MTDarkGrayColor());
    figureTexts_[i]->setAdjustsFontSizeToFitWidth(true);
    figureTexts_[i]->setMinimumScaleFactor(0.6);
  }
}

// Subviews join once the view is owned (it cannot take them while it is being built).
void UnpauseDealCardView::willMoveToSuperview(const std::shared_ptr<ui::View>& superview) {
  ui::View::willMoveToSuperview(superview);
  // The hook can run again when the card moves to another parent, so the flag keeps the subviews
  // from being added twice.
  if (assembled_) return;
  assembled_ = true;
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{statusLabel_, titleLabel_, locationLabel_, divider_}) {
    addSubview(view);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    addSubview(figureTitles_[i]);
    addSubview(figureTexts_[i]);
  }
}

void UnpauseDealCardView::setupWithDealStatus(const std::string& status, ui::Color statusColor, const std::string& title,
                                              const std::string& location, const std::string& status1Title,
                                              const std::string& status1Text, const std::string& status2Title,
                                              const std::string& status2Text, const std::string& status3Title,
                                              const std::string& status3Text, const std::string& status4Title,
                                              const std::string& status4Text) {
  statusLabel_->setText(status);
  statusLabel_->setBackgroundColor(statusColor);
  titleLabel_->setText(title);
  locationLabel_->setText(location);
  // The arrays hold pointers to the arguments, which avoids copying the strings and lets one loop
  // fill the figures. Both arrays must keep the same order, as an index pairs a title with its
  // text.
  const std::array<const std::string*, 4> titles{&status1Title, &status2Title, &status3Title, &status4Title};
  const std::array<const std::string*, 4> texts{&status1Text, &status2Text, &status3Text, &status4Text};
  for (std::size_t i = 0; i < 4; ++i) {
    figureTitles_[i]->setText(*titles[i]);
    figureTexts_[i]->setText(*texts[i]);
  }
  // The badge width and the title height are measured from the texts, so new texts make the old
  // frames out of date.
  setNeedsLayout();
}

void UnpauseDealCardView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = bounds().size.width;
  const double inner = std::max(0.0, width - 2 * kPadding);
  // The extra 16 leaves 8 points on each side of the centred status text.
  const double statusWidth = statusLabel_->sizeThatFits({inner, 20}).width + 16;
  statusLabel_->setFrame(ui::Rect(kPadding, kPadding, statusWidth, 20));
  // The title takes its measured height but at most 50, so a long one can't push the figures
  // further down.
  const double titleHeight = std::min(50.0, titleLabel_->sizeThatFits({inner, 100}).height);
  titleLabel_->setFrame(ui::Rect(kPadding, 46, inner, titleHeight));
  locationLabel_->setFrame(ui::Rect(kPadding, 50 + titleHeight, inner, 18));
  // The location starts at 50 plus the title height and is 18 high, which leaves a gap of 10 above
  // the divider. With a title height of 44 it runs from 94 to 112 and the divider sits at 122.
  const double dividerTop = 78 + titleHeight;
  divider_->setFrame(ui::Rect(kPadding, dividerTop, inner, UIViewExtensions::onePixelScreenScaleBasedLineWidth()));
  // A card 320 wide has an inner width of 288 and columns of 144, so the figures start at x 16 and
  // 160, each 136 wide after the gap of 8.
  const double column = inner / 2;
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = kPadding + static_cast<double>(i % 2) * column;
    // Integer division gives the row and the remainder above gives the column: index 1 is top
    // right, index 2 bottom left. The last row ends 116 below the divider (12 + 56 + 18 + 30), so
    // the card needs at least 194 plus the title height.
    const double y = dividerTop + 12 + static_cast<double>(i / 2) * 56;
    figureTitles_[i]->setFrame(ui::Rect(x, y, column - 8, 16));
    figureTexts_[i]->setFrame(ui::Rect(x, y + 18, column - 8, 30));
  }
}
