/*
 * Builds a header of two labels in code and centres them as one block. The registered builder
 * constructs the view and calls awakeFromNib, which creates the labels and styles them through
 * setup. The text setters request a layout pass, because layoutSubviews measures the texts to
 * place them. The phone flag given at construction selects the font sizes and the text width.
 */
#include "Source/account/Onboarding/MTOnboardingHeaderView.h"

#include <algorithm>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"

namespace {
constexpr double kPhoneSideMargin = 24;
constexpr double kTabletTextWidth = 600;
constexpr double kSpacing = 12;
}  // namespace

std::string MTOnboardingHeaderView::nibName() {
  return ui::Application::shared().idiom() != ui::UserInterfaceIdiom::Pad ? "MTOnboardingHeaderView_iPhone"
                                                                          : "MTOnboardingHeaderView";
}

void MTOnboardingHeaderView::registerNibs() {
  for (const bool phone : {false, true}) {
    // Either name can be loaded on either device; the captured flag, not the current idiom,
    // decides which variant is built.
    ui::Nib::registerNib(phone ? "MTOnboardingHeaderView_iPhone" : "MTOnboardingHeaderView",
                         [phone](const std::shared_ptr<void>&) -> std::vector<std::shared_ptr<ui::View>> {
                           auto header = std::make_shared<MTOnboardingHeaderView>(phone);
                           header->awakeFromNib();
                           return {header};
                         });
  }
}

void MTOnboardingHeaderView::awakeFromNib() {
  auto title = std::make_shared<ui::Label>();
  auto subtitle = std::make_shared<ui::Label>();
  addSubview(title);
  addSubview(subtitle);
  // The view hierarchy owns the labels and these members only observe them, so addSubview has to
  // come before the locals go out of scope.
  titleLabel_ = title;
  subTitleLabel_ = subtitle;
  setup();
}

void MTOnboardingHeaderView::setup() {
  // The pages show through around the texts.
  setBackgroundColor(ui::Color::clear());
  setupTitleLabel();
  setupSubtitleLabel();
}

void MTOnboardingHeaderView::setupTitleLabel() {
  auto label = titleLabel();
  if (!label) return;
  label->setTextColor(ui::Color::black());
  label->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(phone_ ? 18 : 30));
  label->setTextAlignment(ui::TextAlignment::Center);
  // Zero lifts the line limit, so long texts wrap and the measured height can cover several lines.
  label->setNumberOfLines(0);
}

void MTOnboardingHeaderView::setupSubtitleLabel() {
  auto label = subTitleLabel();
  if (!label) return;
  label->setTextColor(UIColorMerchant::MTLightGrayColor());
  label->setFont(UIFontRedemption1::MTRegularFontWithSize(phone_ ? 16 : 18));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(0);
}

void MTOnboardingHeaderView::layoutSubviews() {
  ui::CollectionReusableView::layoutSubviews();
  auto title = titleLabel();
  auto subtitle = subTitleLabel();
  // The position of either label depends on the height of both, so nothing is placed unless both
  // exist.
  if (!title || !subtitle) return;
  const auto b = bounds();
  // A phone header 375 wide leaves 375 - 48 = 327 for the text. The tablet uses 600, or the full
  // width if that is smaller.
  const double width = phone_ ? std::max(0.0, b.width() - 2 * kPhoneSideMargin) : std::min(kTabletTextWidth, b.width());
  const double x = std::round((b.width() - width) / 2);
  // Rounded up so that a fractional height does not cut off the last line.
  const double titleHeight = std::ceil(title->sizeThatFits({width, 0}).height);
  const double subtitleHeight = std::ceil(subtitle->sizeThatFits({width, 0}).height);
  // The texts sit together in the middle of the header.
  const double top = std::max(0.0, std::round((b.height() - titleHeight - kSpacing - subtitleHeight) / 2));
  // With a header of 225, a title of 36 and a subtitle of 22, top is (225 - 36 - 12 - 22) / 2 =
  // 77.5, rounded to 78, and the subtitle starts at 78 + 36 + 12 = 126. Texts taller than the
  // header start at 0 and run past its bottom edge.
  title->setFrame({x, top, width, titleHeight});
  subtitle->setFrame({x, top + titleHeight + kSpacing, width, subtitleHeight});
}

std::string MTOnboardingHeaderView::title() const {
  auto label = titleLabel();
  return label ? label->text() : std::string();
}

void MTOnboardingHeaderView::setTitle(const std::string& title) {
  // The label is the only place the text is kept, so a title set before awakeFromNib is lost.
  if (auto label = titleLabel()) label->setText(title);
  // A new text may wrap to a different number of lines, which moves both labels.
  setNeedsLayout();
}

std::string MTOnboardingHeaderView::subTitle() const {
  auto label = subTitleLabel();
  return label ? label->text() : std::string();
}

void MTOnboardingHeaderView::setSubTitle(const std::string& subTitle) {
  if (auto label = subTitleLabel()) label->setText(subTitle);
  setNeedsLayout();
}
