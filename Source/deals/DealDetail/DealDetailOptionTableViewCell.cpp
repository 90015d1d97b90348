/*
 * Shows one option of a deal: title, three facts, fine print that opens and closes, and four large
 * figures. The constructor creates the views in body_, awakeFromNib attaches and styles them, and
 * setup fills in one option. The fine print button changes nothing by itself: it asks the
 * delegate, and the row opens or closes when setup is called with the other expanded value.
 * Whether it is open is read from the fine print label, which also drives the row height.
 * sizeThatFits and layoutSubviews repeat the same vertical steps and must be changed together.
 */
#include "Source/deals/DealDetail/DealDetailOptionTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSStringRedemption.h"
#include "Source/uikit/KVAttributedText.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/TextLayout.h"

namespace {
constexpr double kOptionCellMargin = 20;
constexpr double kCaption = 16;
constexpr double kFigureValue = 36;
constexpr double kFigureCaption = 20;

// The named font may be missing, and setup needs a real font to take a name from, so the system
// font of the same size steps in.
ui::Font regular(double size) { return UIFontRedemption1::MTRegularFontWithSize(size).value_or(ui::Font::systemFont(size)); }

std::shared_ptr<ui::Label> makeLabel(ui::View& parent, int lines = 1) {
  auto label = std::make_shared<ui::Label>();
  label->setNumberOfLines(lines);
  parent.addSubview(label);
  return label;
}

void styleLabel(const std::shared_ptr<ui::Label>& label, const std::optional<ui::Font>& font, const ui::Color& color) {
  label->setFont(font);
  label->setTextColor(color);
}
}  // namespace

DealDetailOptionTableViewCell::DealDetailOptionTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  auto& content = *body_;
  titlelLabel_ = makeLabel(content, 0);
  unredeemedTitleLabel_ = makeLabel(content);
  unredeemedValueLabel_ = makeLabel(content, 2);
  salesCapTitleLabel_ = makeLabel(content);
  salesCapValueLabel_ = makeLabel(content, 2);
  expirationTitleLabel_ = makeLabel(content);
  expirationValueLabel_ = makeLabel(content, 2);
  finePrintTitleLabel_ = makeLabel(content);
  finePrintButton_ = std::make_shared<ui::Button>();
  finePrintButton_->setAccessibilityIdentifier("deal_option_fineprint_toggle");
  content.addSubview(finePrintButton_);
  finePrintValueLabel_ = makeLabel(content, 0);
  soldTitleLabel_ = makeLabel(content, 2);
  soldValueLabel_ = makeLabel(content);
  redeemedTitleLabel_ = makeLabel(content, 2);
  redeemedValueLabel_ = makeLabel(content);
  earningsTitleLabel_ = makeLabel(content, 2);
  earningsValueLabel_ = makeLabel(content);
  billTitleLabel_ = makeLabel(content, 2);
  billValueLabel_ = makeLabel(content);
  for (const auto& value : {soldValueLabel_, redeemedValueLabel_, earningsValueLabel_, billValueLabel_}) {
    // Each figure has a quarter of the row at most, so a long amount shrinks instead of being cut,
    // from 28 points down to 14 at the least.
    value->setAdjustsFontSizeToFitWidth(true);
    value->setMinimumScaleFactor(0.5);
  }
  separator_ = std::make_shared<ui::View>();
  content.addSubview(separator_);
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void DealDetailOptionTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  // The cell is owned only once it is built: its views join it here.
  if (contentView()->superview().get() != this) addSubview(contentView());
  // The two parent checks keep a second call from adding the views again.
  if (body_->superview() != contentView()) contentView()->addSubview(body_);
  const auto dark = UIColorMerchant::MTDarkGrayColor();
  const auto medium = UIColorMerchant::MTMediumGrayColor();
  styleLabel(titlelLabel_, UIFontRedemption1::MTRegularFontWithSize(14), dark);
  for (const auto& caption : {unredeemedTitleLabel_, salesCapTitleLabel_, expirationTitleLabel_, finePrintTitleLabel_}) {
    styleLabel(caption, UIFontRedemption1::MTSemiBoldFontWithSize(12), dark);
  }
  for (const auto& value : {unredeemedValueLabel_, salesCapValueLabel_, expirationValueLabel_, finePrintValueLabel_}) {
    styleLabel(value, UIFontRedemption1::MTRegularFontWithSize(12), dark);
  }
  for (const auto& caption : {soldTitleLabel_, redeemedTitleLabel_, earningsTitleLabel_, billTitleLabel_}) {
    styleLabel(caption, UIFontRedemption1::MTRegularFontWithSize(14), medium);
  }
  for (const auto& value : {soldValueLabel_, redeemedValueLabel_, earningsValueLabel_, billValueLabel_}) {
    styleLabel(value, UIFontRedemption1::MTLightFontWithSize(28), dark);
  }
  // The arrow is a character of the icon font, so this font and the title below belong together.
  finePrintButton_->titleLabel()->setFont(UIFontRedemption::MXIconFontWithSize(10));
  finePrintButton_->setTitle(UIFontRedemption::MXDownCarotCharater(), ui::ControlState::Normal);
  finePrintButton_->setTitleColor(UIColorMerchant::MTKolvaneGreenColor(), ui::ControlState::Normal);
  separator_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  unredeemedTitleLabel_->setText(KVLocalizedString("dealoption_unredeemed_vouchers_label"));
  salesCapTitleLabel_->setText(KVLocalizedString("redemption_history_deal_cap"));
  expirationTitleLabel_->setText(KVLocalizedString("redemption_history_deal_expiration"));
  finePrintTitleLabel_->setText(KVLocalizedString("voucher_voucher_fineprint"));
  soldTitleLabel_->setText(KVLocalizedString("dashboard_dashboard_units_sold"));
  redeemedTitleLabel_->setText(KVLocalizedString("dashboard_dashboard_redemptions_redeemed"));
  earningsTitleLabel_->setText(KVLocalizedString("redemption_history_deal_earned_to_date_label"));
  billTitleLabel_->setText(KVLocalizedString("redemption_history_average_spent"));
  // This cannot be done in the constructor, where no shared pointer owns the cell yet. Without an
  // owner the button is left with no action.
  auto self = sharedAs<DealDetailOptionTableViewCell>();
  if (self) finePrintButton_->addTarget(self, &DealDetailOptionTableViewCell::toggleFinePrint, ui::ControlEvent::TouchUpInside);
}

// There is no separate flag: the row counts as open when the fine print label holds plain or
// styled text. Empty fine print therefore counts as closed, even after a setup with expanded set.
bool DealDetailOptionTableViewCell::isExpanded() const {
  const auto& attributed = finePrintValueLabel_->attributedText();
  return !finePrintValueLabel_->text().empty() || (attributed && !attributed->string().empty());
}

// Reads the formatted texts as they stand, so the option's formatTexts has to run first or the row
// shows "--" for them. The fine print is parsed only for an open row.
void DealDetailOptionTableViewCell::setup(const DealDetailOptionDO& option, bool expanded,
                                          const std::shared_ptr<DealDetailOptionTableViewCellDelegate>& delegate) {
  titlelLabel_->setText(option.title());
  unredeemedValueLabel_->setText(std::to_string(option.unredeemed()));
  salesCapValueLabel_->setText(std::to_string(option.sold()) + "/" + std::to_string(option.cap()));
  expirationValueLabel_->setText(option.formattedExpirationInfo());
  soldValueLabel_->setText(std::to_string(option.sold()));
  redeemedValueLabel_->setText(std::to_string(option.redeemed()));
  earningsValueLabel_->setText(option.formattedEarningsAmount());
  billValueLabel_->setText(option.formattedBillAmount());
  if (expanded) {
    // Fine print comes from the back end: the restricted reader keeps text and emphasis only.
    const auto font = regular(12);
    auto styled = NSStringRedemption::htmlWithFont(option.fineprint(), font.fontName(), 12);
    // When the reader gives no styled text, the fragment is shown as plain text exactly as it
    // came.
    if (styled && !styled->empty()) {
      finePrintValueLabel_->setAttributedText(KVAttributedText::fromStyledText(
          *styled, UIColorMerchant::MTDarkGrayColor(), UIColorMerchant::MTKolvaneGreenColor()));
    } else {
      finePrintValueLabel_->setText(option.fineprint());
    }
  } else {
    // Both forms are cleared because isExpanded looks at both; one left behind would keep the row
    // open.
    finePrintValueLabel_->setText("");
    finePrintValueLabel_->setAttributedText(std::nullopt);
  }
  // Held weakly, so the delegate must be kept alive elsewhere; once it is gone, toggleFinePrint
  // does nothing.
  delegate_ = delegate;
  setNeedsLayout();
}

void DealDetailOptionTableViewCell::toggleFinePrint() {
  auto target = delegate_.lock();
  if (!target) return;
  // The cell passes itself along so that the delegate can tell which row was tapped.
  if (isExpanded()) {
    target->collapseFinePrint(*this);
  } else {
    target->expandFinePrint(*this);
  }
}

// Never less than 18, so an empty title still takes up a line and the parts below keep their
// distance.
double DealDetailOptionTableViewCell::titleHeight(double width) const {
  ui::TextLayout::Options options;
  options.within = {std::max(1.0, width), 0};
  return std::max(18.0, std::ceil(ui::TextLayout::measure(titlelLabel_->text(), titlelLabel_->font(), options).height));
}

// Returns 0 for a closed row, which both callers take as the sign to leave out the gap of 6 as
// well.
double DealDetailOptionTableViewCell::finePrintHeight(double width) const {
  if (!isExpanded()) return 0;
  ui::TextLayout::Options options;
  options.within = {std::max(1.0, width), 0};
  const auto& attributed = finePrintValueLabel_->attributedText();
  // Styled text is measured when there is some, since its emphasis can change where lines break;
  // measuring the plain text could give a wrong height.
  const auto size = attributed ? ui::TextLayout::measure(*attributed, finePrintValueLabel_->font(), options)
                               : ui::TextLayout::measure(finePrintValueLabel_->text(), finePrintValueLabel_->font(), options);
  return std::ceil(size.height);
}

ui::Size DealDetailOptionTableViewCell::sizeThatFits(ui::Size size) const {
  const double inner = std::max(1.0, size.width - 2 * kOptionCellMargin);
  const double fine = finePrintHeight(inner);
  // Without the title and fine print the parts add up to 208. A title of 18 makes 226 when closed,
  // and fine print of 30 adds 36 with its gap, which makes 262.
  const double height = 16 + titleHeight(inner) + 10 + 3 * kCaption + 12 + kCaption + (fine > 0 ? fine + 6 : 0) + 14 +
                        kFigureValue + 2 * kFigureCaption + 16;
  return {size.width, std::ceil(height)};
}

void DealDetailOptionTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  ui::View::performWithoutAnimation([this] {
    contentView()->setFrame(bounds());
    body_->setFrame(contentView()->bounds());
  });
  const auto b = contentView()->bounds();
  // Keeps the width positive while the cell has no size yet, when 0 - 40 would be negative.
  const double inner = std::max(1.0, b.width() - 2 * kOptionCellMargin);
  separator_->setFrame(ui::Rect(kOptionCellMargin, 0, inner, 1));
  double y = 16;
  const double title = titleHeight(inner);
  titlelLabel_->setFrame(ui::Rect(kOptionCellMargin, y, inner, title));
  y += title + 10;
  // In a row 375 wide, inner is 335 and third is 111, so the columns start at 20, 131 and 242,
  // each 103 wide with 8 left free before the next.
  const double third = std::floor(inner / 3);
  const std::array<std::pair<std::shared_ptr<ui::Label>, std::shared_ptr<ui::Label>>, 3> facts{
      std::pair{unredeemedTitleLabel_, unredeemedValueLabel_}, std::pair{salesCapTitleLabel_, salesCapValueLabel_},
      std::pair{expirationTitleLabel_, expirationValueLabel_}};
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const double x = kOptionCellMargin + third * static_cast<double>(i);
    facts[i].first->setFrame(ui::Rect(x, y, third - 8, kCaption));
    // Two lines, so that a long expiration text wraps on the phone.
    ui::TextLayout::Options wrap;
    wrap.within = {std::max(1.0, third - 8), 0};
    wrap.numberOfLines = 2;
    const double valueHeight = std::ceil(
        ui::TextLayout::measure(facts[i].second->text(), facts[i].second->font(), wrap).height);
    // The height is held between one line and two, 16 and 32: a measured 14 becomes 16, 29 stays,
    // and 35 becomes 32.
    facts[i].second->setFrame(ui::Rect(x, y + kCaption, third - 8, std::min(2 * kCaption, std::max(kCaption, valueHeight))));
  }
  // Room for the caption and two value lines is kept even when the values take one line, so the
  // row height does not depend on them and sizeThatFits need not measure them.
  y += 3 * kCaption + 12;
  ui::TextLayout::Options options;
  const double captionWidth =
      std::ceil(ui::TextLayout::measure(finePrintTitleLabel_->text(), finePrintTitleLabel_->font(), options).width);
  finePrintTitleLabel_->setFrame(ui::Rect(kOptionCellMargin, y, captionWidth, kCaption));
  // The button reaches 6 above and below the caption, which keeps it level with the text and makes
  // a tap area of 28 by 28 around a small arrow.
  finePrintButton_->setFrame(ui::Rect(kOptionCellMargin + captionWidth + 4, y - 6, 28, kCaption + 12));
  y += kCaption;
  const double fine = finePrintHeight(inner);
  // In a closed row the label gets no height and no gap, so the figures move up to 14 below the
  // caption.
  finePrintValueLabel_->setFrame(ui::Rect(kOptionCellMargin, y + (fine > 0 ? 6 : 0), inner, fine));
  y += (fine > 0 ? fine + 6 : 0) + 14;
  // With inner at 335, quarter is 83, so the figures start at 20, 103, 186 and 269, each 75 wide.
  const double quarter = std::floor(inner / 4);
  const std::array<std::pair<std::shared_ptr<ui::Label>, std::shared_ptr<ui::Label>>, 4> figures{
      std::pair{soldValueLabel_, soldTitleLabel_}, std::pair{redeemedValueLabel_, redeemedTitleLabel_},
      std::pair{earningsValueLabel_, earningsTitleLabel_}, std::pair{billValueLabel_, billTitleLabel_}};
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const double x = kOptionCellMargin + quarter * static_cast<double>(i);
    figures[i].first->setFrame(ui::Rect(x, y, quarter - 8, kFigureValue));
    // Here the caption stands below its value, with two lines of 20, as these captions are made
    // with two lines.
    figures[i].second->setFrame(ui::Rect(x, y + kFigureValue, quarter - 8, 2 * kFigureCaption));
  }
}
