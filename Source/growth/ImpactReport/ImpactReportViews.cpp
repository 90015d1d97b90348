/*
 * Draws the parts of the impact report screen: the tab bar, section headers, error panels and
 * cards with their per-platform figures. Each view creates its children in its constructor and
 * adds them once, when it is first put into a parent or, for a card, when awakeFromNib runs. After
 * that, setup calls bring in the texts and layoutSubviews computes frames from the current bounds.
 * A tap on a card's help icon is tracked and then passed to the delegate with the item's texts.
 */
#include "Source/growth/ImpactReport/ImpactReportViews.h"

#include <algorithm>

#include "Source/growth/ImpactReport/ImpactReportItemDO.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;

bool isPhoneIdiom() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Phone; }

std::string upper(const std::string& text) { return KVLocalizedUppercase(text); }
}  // namespace

// The cast gives the formatter one fixed type, as std::int64_t is long on some platforms and long
// long on others.
std::string impactReportFormattedCount(std::int64_t count) {
  foundation::NumberFormatter formatter(foundation::NumberFormatter::Style::Decimal);
  return formatter.string(static_cast<long long>(count));
}

// MARK: Top view

ImpactReportTopView::ImpactReportTopView(const ui::Rect& frame) : ui::View(frame) {
  // The three segments must exist from the start, because the screen's localize sets their titles
  // by index.
  timeSlots_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"", "", ""});
  timeSlots_->setAccessibilityIdentifier("impactreport_time_slots");
  lineSeparatorView_ = std::make_shared<ui::View>();
}

// Subviews join once the view is owned (it cannot take them while it is being built).
void ImpactReportTopView::willMoveToSuperview(const std::shared_ptr<ui::View>& superview) {
  ui::View::willMoveToSuperview(superview);
  // A view can change its parent more than once; the flag keeps the children from being added
  // again.
  if (assembled_) return;
  assembled_ = true;
  addSubview(timeSlots_);
  addSubview(lineSeparatorView_);
}

// Chooses the measures that layoutSubviews uses. It can run again after a change of idiom, so both
// branches set the same fields and nothing of the old idiom is left.
void ImpactReportTopView::setup() {
  if (!isPhoneIdiom()) {
    lineSeparatorView_->setHidden(true);
    separatorHeight_ = 0;
    top_ = 20;
    leading_ = 180;
    trailing_ = 180;
    height_ = 29;
    bottom_ = 1;
  } else {
    lineSeparatorView_->setHidden(false);
    separatorHeight_ = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
    top_ = 0;
    // Negative margins widen the control past both edges: a bar 375 wide gets a control 377 wide
    // starting at -1, so its outer sides fall outside the bar.
    leading_ = -1;
    trailing_ = -1;
    height_ = 40;
    bottom_ = 0;
  }
  setNeedsLayout();
}

// Both branches set the same properties, even where the value is no colour, so that switching
// idiom overwrites everything the other one left.
void ImpactReportTopView::customize() {
  ui::TextAttributes normal;
  normal.foregroundColor = C::MTDarkGrayColor();
  normal.font = F::MTLightFontWithSize(14);
  if (!isPhoneIdiom()) {
    setBackgroundColor(C::MTBackgroundGrayColor());
    timeSlots_->setBackgroundColor(C::MTBackgroundGrayColor());
    timeSlots_->setTintColor(C::MTDarkGrayColor());
    timeSlots_->setTitleTextAttributes(normal, ui::ControlState::Normal);
    // The selected segment is filled with the tint: its title reads in white.
    ui::TextAttributes selected = normal;
    selected.foregroundColor = ui::Color::white();
    timeSlots_->setTitleTextAttributes(selected, ui::ControlState::Selected);
    timeSlots_->setApportionsSegmentWidthsByContent(false);
    lineSeparatorView_->setBackgroundColor(std::nullopt);
  } else {
    setBackgroundColor(std::nullopt);
    lineSeparatorView_->setBackgroundColor(C::MTMediumGrayColor());
    timeSlots_->setBackgroundColor(ui::Color::white());
    timeSlots_->setTintColor(C::MTBackgroundGrayColor());
    timeSlots_->setTitleTextAttributes(normal, ui::ControlState::Normal);
    // The selected title gets the normal look, replacing the white that the tablet branch gives
    // it.
    timeSlots_->setTitleTextAttributes(normal, ui::ControlState::Selected);
    timeSlots_->setApportionsSegmentWidthsByContent(true);
  }
}

void ImpactReportTopView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = bounds().size.width;
  timeSlots_->setFrame(ui::Rect(leading_, top_, std::max(0.0, width - leading_ - trailing_), height_));
  // The line sits below the control, at 0 + 40 + 0 = 40 on a phone. On a tablet it comes at 20 +
  // 29 + 1 = 50 with no height.
  lineSeparatorView_->setFrame(ui::Rect(0, top_ + height_ + bottom_, width, separatorHeight_));
}

// MARK: Header

ImpactReportHeaderView::ImpactReportHeaderView() {
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, 300, 40));
}

void ImpactReportHeaderView::willMoveToSuperview(const std::shared_ptr<ui::View>& superview) {
  ui::CollectionReusableView::willMoveToSuperview(superview);
  if (assembled_) return;
  assembled_ = true;
  addSubview(titleLabel_);
}

void ImpactReportHeaderView::layoutSubviews() {
  ui::CollectionReusableView::layoutSubviews();
  titleLabel_->setFrame(ui::Rect(4, 0, std::max(0.0, bounds().size.width - 8), bounds().size.height));
}

void ImpactReportHeaderView::setup(const std::string& title) {
  setBackgroundColor(C::MTBackgroundGrayColor());
  titleLabel_->setFont(F::MTLightFontWithSize(20));
  titleLabel_->setTextColor(C::MTDarkGrayColor());
  titleLabel_->setText(title);
}

// MARK: Error panel

ImpactReportErrorView::ImpactReportErrorView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::white());
  imageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 48, 48));
  imageView_->setImage(ui::Image::named("tablet_ic_error"));
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  titleLabel_ = std::make_shared<ui::Label>();
  // Zero lines means no limit, so long texts wrap and layoutSubviews measures the height they
  // need.
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  detailsLabel_ = std::make_shared<ui::Label>();
  detailsLabel_->setNumberOfLines(0);
  detailsLabel_->setTextAlignment(ui::TextAlignment::Center);
}

void ImpactReportErrorView::willMoveToSuperview(const std::shared_ptr<ui::View>& superview) {
  ui::View::willMoveToSuperview(superview);
  if (assembled_) return;
  assembled_ = true;
  addSubview(imageView_);
  addSubview(titleLabel_);
  addSubview(detailsLabel_);
}

void ImpactReportErrorView::customize() {
  layer()->setBorderColor(C::MTLightGrayColor());
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  titleLabel_->setFont(F::MTRegularFontWithSize(20));
  titleLabel_->setTextColor(C::MTDarkGrayColor());
  detailsLabel_->setFont(F::MTRegularFontWithSize(16));
  detailsLabel_->setTextColor(C::MTMediumGrayColor());
}

void ImpactReportErrorView::setup(const std::string& title, const std::string& details) {
  titleLabel_->setText(title);
  detailsLabel_->setText(details);
  setNeedsLayout();
}

// Stacks the parts downwards: the image ends at 24 + 48 = 72, the title starts at 88 and the
// details 10 below its measured height. With a title 24 high the details start at 122. The panel's
// own height does not follow the texts.
void ImpactReportErrorView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = bounds().size.width;
  const double inner = std::max(0.0, width - 40);
  imageView_->setFrame(ui::Rect((width - 48) / 2, 24, 48, 48));
  const double titleHeight = titleLabel_->sizeThatFits({inner, 1000}).height;
  titleLabel_->setFrame(ui::Rect(20, 88, inner, titleHeight));
  const double detailsHeight = detailsLabel_->sizeThatFits({inner, 1000}).height;
  detailsLabel_->setFrame(ui::Rect(20, 88 + titleHeight + 10, inner, detailsHeight));
}

// MARK: Platform figure

ImpactReportPlatformView::ImpactReportPlatformView() : ui::View(ui::Rect(0, 0, kWidth, kHeight)) {
  // The number fills 0 to 28 and its caption 30 to 48; the width set here is what the card reads
  // when it spreads the figures.
  valueLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, kWidth, 28));
  valueLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 30, kWidth, 18));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
}

void ImpactReportPlatformView::willMoveToSuperview(const std::shared_ptr<ui::View>& superview) {
  ui::View::willMoveToSuperview(superview);
  if (assembled_) return;
  assembled_ = true;
  addSubview(valueLabel_);
  addSubview(titleLabel_);
}

void ImpactReportPlatformView::setup(std::int64_t count, const std::string& title) {
  titleLabel_->setFont(F::MTRegularFontWithSize(13));
  titleLabel_->setTextColor(C::MTMediumGrayColor());
  valueLabel_->setFont(F::MTRegularFontWithSize(20));
  valueLabel_->setTextColor(C::MTKolvaneGreenColor());
  titleLabel_->setText(title);
  valueLabel_->setText(impactReportFormattedCount(count));
}

// MARK: Card

ImpactReportItemCollectionViewCell::ImpactReportItemCollectionViewCell(const std::string& reuseIdentifier)
    : ruid_(reuseIdentifier) {
  // The reuse identifier doubles as the kind of card: it decides here whether platform figures
  // exist and in onHelp which event is tracked.
  setReuseIdentifier(reuseIdentifier);
  totalValueLabel_ = std::make_shared<ui::Label>();
  totalValueLabel_->setTextAlignment(ui::TextAlignment::Center);
  totalValueLabel_->setAccessibilityIdentifier(reuseIdentifier + "_total");
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setNumberOfLines(2);
  helpImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 24, 24));
  helpImageView_->setImage(ui::Image::named("icon-info-b"));
  helpImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  helpImageView_->setAccessibilityIdentifier(reuseIdentifier + "_help");
  // Only the views card carries the platform figures.
  if (reuseIdentifier == ImpactReportImpressionsKolvaneDO::kRuid) {
    emailPlatformView_ = std::make_shared<ImpactReportPlatformView>();
    mobilePlatformView_ = std::make_shared<ImpactReportPlatformView>();
    webPlatformView_ = std::make_shared<ImpactReportPlatformView>();
  }
}

void ImpactReportItemCollectionViewCell::applyStyle() {
  setBackgroundColor(ui::Color::white());
  layer()->setBorderColor(C::MTLightGrayColor());
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  totalValueLabel_->setFont(F::MTLightFontWithSize(48));
  totalValueLabel_->setTextColor(C::MTKolvaneGreenColor());
  titleLabel_->setFont(F::MTLightFontWithSize(18));
  titleLabel_->setTextColor(C::MTDarkGrayColor());
}

void ImpactReportItemCollectionViewCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  if (!assembled_) {
    // The content joins the cell only once the cell is owned.
    assembled_ = true;
    auto content = contentView();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{totalValueLabel_, titleLabel_, helpImageView_}) {
      content->addSubview(view);
    }
    for (const auto& platform : {emailPlatformView_, mobilePlatformView_, webPlatformView_}) {
      if (platform) content->addSubview(platform);
    }
  }
  applyStyle();
}

// Only the look is renewed. Texts and the delegate stay until setupWithItem overwrites them, so
// that call must follow each reuse.
void ImpactReportItemCollectionViewCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  applyStyle();
}

// Fills the card from its item and runs again on each reuse, so it replaces the texts and the
// delegate each time. A null item leaves the card as it was.
void ImpactReportItemCollectionViewCell::setupWithItem(
    const std::shared_ptr<ImpactReportItemDO>& item,
    const std::weak_ptr<ImpactReportItemCollectionViewCellDelegate>& delegate) {
  if (!item) return;
  delegate_ = delegate;
  helpTitle_ = item->helpTitle();
  helpBody_ = item->helpText();
  titleLabel_->setText(item->title());
  totalValueLabel_->setText(impactReportFormattedCount(item->count()));
  // One recognizer serves the card for life. Adding one on each reuse would make a single tap ask
  // for the help several times.
  if (!tapInstalled_) {
    tapInstalled_ = true;
    helpImageView_->setUserInteractionEnabled(true);
    // The cell owns the image, the image its recognizer and the recognizer this handler, so the
    // handler holds the cell weakly to avoid a cycle.
    std::weak_ptr<ImpactReportItemCollectionViewCell> weakSelf = sharedAs<ImpactReportItemCollectionViewCell>();
    helpImageView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
      if (auto self = weakSelf.lock()) self->onHelp();
    }));
  }
  // The remaining steps need the per-platform counts, which only this kind of item has.
  auto views = std::dynamic_pointer_cast<ImpactReportImpressionsKolvaneDO>(item);
  if (!views) return;
  if (emailPlatformView_) {
    // Must be settled before layoutPlatformViews looks at it. An email count of 0 drops the figure
    // and leaves two to spread, while mobile and web show even at 0.
    emailPlatformView_->setHidden(views->emailCount() < 1);
    emailPlatformView_->setup(views->emailCount(), upper(KVLocalizedString("impactreport_seen_on_mail_short")));
  }
  if (mobilePlatformView_) {
    mobilePlatformView_->setup(views->mobileCount(), upper(KVLocalizedString("impactreport_seen_on_mobile_short")));
  }
  if (webPlatformView_) {
    webPlatformView_->setup(views->webCount(), upper(KVLocalizedString("impactreport_seen_on_web_short")));
  }
  layoutPlatformViews();
}

// Collects the figures to show, from left to right, for layoutSubviews to place. A hidden email
// figure is skipped, so the row closes up instead of keeping an empty place.
void ImpactReportItemCollectionViewCell::layoutPlatformViews() {
  std::vector<std::shared_ptr<ImpactReportPlatformView>> views;
  if (emailPlatformView_ && !emailPlatformView_->isHidden()) views.push_back(emailPlatformView_);
  if (mobilePlatformView_) views.push_back(mobilePlatformView_);
  if (webPlatformView_) views.push_back(webPlatformView_);
  if (views.empty() || views.size() > 3) return;
  laidOut_.clear();
  for (const auto& view : views) laidOut_.push_back(view);
  setNeedsLayout();
}

void ImpactReportItemCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  contentView()->setFrame(bounds());
  const double width = bounds().size.width;
  const double height = bounds().size.height;
  const bool hasPlatforms = !laidOut_.empty();
  helpImageView_->setFrame(ui::Rect(width - 36, 12, 24, 24));
  // Without platform figures the number moves 30 down into the free room; the title follows 70
  // below it, so at 130 or 160.
  const double numberTop = hasPlatforms ? 60 : 90;
  totalValueLabel_->setFrame(ui::Rect(12, numberTop, std::max(0.0, width - 24), 64));
  titleLabel_->setFrame(ui::Rect(20, numberTop + 70, std::max(0.0, width - 40), 50));
  if (!hasPlatforms) return;
  // Figures spread evenly: equal gaps between and around them (the standard margin for one).
  double used = 0;
  for (const auto& weak : laidOut_) {
    if (auto view = weak.lock()) used += view->frame().size.width;
  }
  const std::size_t count = laidOut_.size();
  double x = 8;
  platformSpacing_ = 0;
  // Two figures make three gaps and three make four. In a card 355 wide, two figures taking 160
  // leave 195, so each gap is 65; three taking 240 leave 115, so each gap is 28.75.
  if (count == 2) platformSpacing_ = (width - used) / 3;
  if (count == 3) platformSpacing_ = (width - used) * 0.25;
  if (count > 1) x = platformSpacing_;
  // The row ends 20 above the card's lower edge.
  const double top = height - ImpactReportPlatformView::kHeight - 20;
  for (const auto& weak : laidOut_) {
    auto view = weak.lock();
    if (!view) continue;
    const double w = count == 1 ? std::max(0.0, width - 16) : view->frame().size.width;
    view->setFrame(ui::Rect(x, top, w, ImpactReportPlatformView::kHeight));
    x += w + platformSpacing_;
  }
}

// Tracks by the card's ruid, then passes on the texts stored by setupWithItem. If the delegate is
// gone, the tap is still tracked but opens nothing.
void ImpactReportItemCollectionViewCell::onHelp() {
  if (ruid_ == ImpactReportImpressionsKolvaneDO::kRuid) {
    tracker_.trackViewsToolTip();
  } else if (ruid_ == ImpactReportClicksKolvaneDO::kRuid) {
    tracker_.trackClicksToolTip();
  }
  if (auto delegate = delegate_.lock()) delegate->helpTouchUpInside(helpTitle_, helpBody_);
}
