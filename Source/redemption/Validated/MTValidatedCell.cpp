/*
 * Shows one validated voucher as a card with its details, expandable fine print, bill and tip
 * entry, and a redeem button. create builds and wires the subviews, setupWithVoucher fills them,
 * and layoutSubviews places them from the stored state. The amounts live as integers in the cell,
 * and the text fields merely display them formatted. A touch on the expand or collapse label sets
 * a pending flag, which didSelectCell consumes when the selection arrives.
 * calculateHeightForVoucher works from the voucher and width alone, so its sums must keep step
 * with layoutSubviews.
 */
#include "Source/redemption/Validated/MTValidatedCell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Source/redemption/Redeem/MTRedeemFieldStyle.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KVAttributedText.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace {

// Wide layout: the texts on the left, the bill entry in a column of its own on the right.
constexpr double kSideColumn = 350;
constexpr double kMargin = 30;
// What a wide card needs besides its title and fine print text; the bill column must fit into the
// total.
constexpr double kFixedHeight = 320;
constexpr double kNarrowMargin = 20;
constexpr double kBillHeight = 210;
constexpr double kButtonHeight = 50;
constexpr double kFieldHeight = 40;

// The three font helpers fall back to the system font of the same size, so measuring and drawing
// always have a font.
ui::Font lightFont(double size) { return UIFontRedemption1::MTLightFontWithSize(size).value_or(ui::Font::systemFont(size)); }
ui::Font regularFont(double size) {
  return UIFontRedemption1::MTRegularFontWithSize(size).value_or(ui::Font::systemFont(size));
}
ui::Font boldFont(double size) { return UIFontRedemption1::MTBoldFontWithSize(size).value_or(ui::Font::systemFont(size)); }

bool isWide(double width) { return width >= MTValidatedCell::kWideLayoutWidth; }

// Gives nothing for an absent text, an empty one, and one whose styling leaves no characters.
// Callers take that as "no fine print section", so its title and expand label do not appear over
// nothing.
std::optional<ui::AttributedString> finePrintOf(const MTValidatedDO& voucher) {
  const auto& styled = voucher.formattedHTMLFinePrint();
  if (!styled || styled->empty()) return std::nullopt;
  auto text = KVAttributedText::fromStyledText(*styled, UIColorMerchant::MTDarkGrayColor(),
                                               UIColorMerchant::MTKolvaneGreenColor());
  if (text.string().empty()) return std::nullopt;
  return text;
}

// Measures without a label, so the font and the limit of two lines must match what mt_customize
// and create give titleLabel_. The width is kept at 1 or more, and the height is rounded up so
// that a fraction does not clip the text.
double titleHeight(const MTValidatedDO& voucher, double textWidth) {
  ui::TextLayout::Options options;
  options.within = {std::max(1.0, textWidth), 0};
  options.numberOfLines = 2;
  return std::ceil(ui::TextLayout::measure(voucher.title().value_or(""), lightFont(19), options).height);
}

// Shared by the height calculation and the layout, which keeps the two in agreement on expanded
// text.
double finePrintHeight(const ui::AttributedString& text, double textWidth) {
  ui::TextLayout::Options options;
  options.within = {std::max(1.0, textWidth), 0};
  return std::ceil(ui::TextLayout::measure(text, regularFont(15), options).height);
}

void styleLabel(ui::Label& label, const ui::Font& font) {
  label.setFont(font);
  label.setTextColor(UIColorMerchant::MTDarkGrayColor());
}

// Where the texts of the left column start, below the title.
double detailsTop(double title) { return 54 + title + 14; }

}  // namespace

MTValidatedCell::MTValidatedCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTValidatedCell> MTValidatedCell::create() {
  auto cell = std::make_shared<MTValidatedCell>();
  auto content = cell->contentView();
  auto label = [&content](std::shared_ptr<ui::Label>& out) {
    out = std::make_shared<ui::Label>();
    content->addSubview(out);
  };
  label(cell->creditLabel_);
  label(cell->titleLabel_);
  // titleHeight assumes the same limit.
  cell->titleLabel_->setNumberOfLines(2);
  label(cell->codeIntroLabel_);
  label(cell->codeLabel_);
  label(cell->dateIntroLabel_);
  label(cell->dateLabel_);
  cell->statusDotView_ = std::make_shared<ui::View>();
  content->addSubview(cell->statusDotView_);
  label(cell->statusLabel_);
  label(cell->finePrintTitleLabel_);
  label(cell->finePrintLabel_);
  cell->finePrintLabel_->setNumberOfLines(0);
  label(cell->viewMoreLabel_);
  label(cell->viewLessLabel_);
  cell->viewMoreLabel_->setAccessibilityIdentifier("validated_view_more");
  // Touched like buttons: the cell's recogniser marks the selection that follows.
  cell->viewMoreLabel_->setUserInteractionEnabled(true);
  cell->viewLessLabel_->setUserInteractionEnabled(true);
  cell->viewLessLabel_->setAccessibilityIdentifier("validated_view_less");

  cell->billViews_ = std::make_shared<ui::View>();
  content->addSubview(cell->billViews_);
  auto billLabel = [&cell](std::shared_ptr<ui::Label>& out) {
    out = std::make_shared<ui::Label>();
    // The placeholders are added after their fields and would otherwise take touches meant for the
    // field beneath.
    out->setUserInteractionEnabled(false);
    cell->billViews_->addSubview(out);
  };
  billLabel(cell->trackBillLabel_);
  auto field = [&cell](std::shared_ptr<ui::TextField>& out, std::shared_ptr<ui::View>& line, const char* id) {
    out = std::make_shared<ui::TextField>();
    // The keyboard alone does not keep other characters out, since text can be pasted;
    // shouldChangeCharactersInRange checks for digits.
    out->setKeyboardType(ui::KeyboardType::NumberPad);
    out->setAccessibilityIdentifier(id);
    cell->billViews_->addSubview(out);
    line = std::make_shared<ui::View>();
    cell->billViews_->addSubview(line);
  };
  field(cell->totalBillTextField_, cell->totalBillLineView_, "validated_total_bill");
  billLabel(cell->totalBillPlaceholderLabel_);
  field(cell->tipTextField_, cell->tipLineView_, "validated_tip");
  billLabel(cell->tipPlaceholderLabel_);
  cell->totalBillTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
  cell->tipTextField_->setReturnKeyType(ui::ReturnKeyType::Done);

  cell->actionButton_ = KVButton::create<MTPrimaryButton>();
  cell->actionButton_->setAccessibilityIdentifier("validated_redeem");
  content->addSubview(cell->actionButton_);
  // The cell owns the button, and the button owns this handler. A strong pointer in it would close
  // a cycle and keep the cell alive for good.
  std::weak_ptr<MTValidatedCell> weak = cell;
  cell->actionButton_->addTarget(
      cell.get(),
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->redeemButtonAction();
      },
      ui::ControlEvent::TouchUpInside);
  cell->totalBillTextField_->setDelegate(cell);
  cell->tipTextField_->setDelegate(cell);

  // Watches touches on the cell: the expand and collapse labels mark the selection that follows,
  // a touch elsewhere takes the keyboard from the amount fields.
  cell->tapRecognizer_ = std::make_shared<ui::TapGestureRecognizer>();
  // Touches the recogniser accepts still reach the views, so the list can go on to select the
  // cell, which is what didSelectCell waits for.
  cell->tapRecognizer_->setCancelsTouchesInView(false);
  cell->tapRecognizer_->setDelegate(cell);
  cell->addGestureRecognizer(cell->tapRecognizer_);
  cell->setBackgroundColor(ui::Color::white());
  cell->mt_totalBillStyleNotFocused();
  cell->mt_tipStyleNotFocused();
  return cell;
}

// MARK: Filling

void MTValidatedCell::setupWithVoucher(const MTValidatedDO& voucher, bool expanded) {
  if (voucher.identifier() != voucherIdentifier_) {
    // Another voucher: its own amounts, never the ones typed for the previous one.
    voucherIdentifier_ = voucher.identifier();
    // Runs just when the voucher changes; filling the card again for the same voucher keeps what
    // was typed. Zeros are shown as empty text, so it does not matter that the new currency is set
    // afterwards.
    setAmounts(0, 0);
  }
  voucherCurrency_ = voucher.currency().value_or("");
  creditLabel_->setText(KVFormat::format(KVLocalizedString("voucher_voucher_credit_towards_ios"),
                                         {voucher.formattedAmount()}));
  titleLabel_->setText(voucher.title().value_or(""));
  codeLabel_->setText(voucher.mainCode().value_or(""));
  // The usage date wins over the expiration date; with neither, a dash pair fills the row.
  if (voucher.formattedUsageDate()) {
    dateLabel_->setText(*voucher.formattedUsageDate());
  } else if (voucher.formattedExpirationDate()) {
    dateLabel_->setText(*voucher.formattedExpirationDate());
  } else {
    dateLabel_->setText("--");
  }
  statusLabel_->setText(voucher.formattedStatus().value_or(""));
  // Must be set before expandText or compressText, which both decide by it what to show.
  htmlFineprint_ = finePrintOf(voucher);
  if (expanded) {
    expandText();
  } else {
    compressText();
  }
  mt_localize();
  mt_customize(voucher);
  setNeedsLayout();
}

// Sets both amounts from outside without telling the delegate, unlike mt_setAmount. Amounts other
// than zero are formatted with voucherCurrency_, so setupWithVoucher has to come first.
void MTValidatedCell::setAmounts(std::int64_t totalBillAmount, std::int64_t tipBillAmount) {
  totalBillAmount_ = totalBillAmount;
  tipBillAmount_ = tipBillAmount;
  totalBillTextField_->setText(totalBillAmount == 0 ? "" : mt_formatted(totalBillAmount));
  tipTextField_->setText(tipBillAmount == 0 ? "" : mt_formatted(tipBillAmount));
  // A field that is being edited keeps its focused style even at zero; an amount other than zero
  // gets that style with or without focus.
  if (totalBillAmount == 0 && !totalBillTextField_->isFirstResponder()) mt_totalBillStyleNotFocused();
  if (totalBillAmount != 0) mt_totalBillStyleFocused();
  if (tipBillAmount == 0 && !tipTextField_->isFirstResponder()) mt_tipStyleNotFocused();
  if (tipBillAmount != 0) mt_tipStyleFocused();
}

// The intro of the date is not set here, because its wording depends on the voucher's status;
// mt_customize chooses it.
void MTValidatedCell::mt_localize() {
  trackBillLabel_->setText(KVLocalizedUppercase(KVLocalizedString("redemption_track_bill_total")));
  totalBillPlaceholderLabel_->setText(KVLocalizedString("redemption_redemption_total"));
  tipPlaceholderLabel_->setText(KVLocalizedString("redemption_redemption_tip"));
  actionButton_->setTitle(KVLocalizedString("redemption_mark_as_redeemed"));
  viewLessLabel_->setText(KVLocalizedString("feedback_collapse"));
  viewMoreLabel_->setText(KVLocalizedString("feedback_expand"));
  finePrintTitleLabel_->setText(KVLocalizedUppercase(KVLocalizedString("voucher_voucher_fineprint")));
  codeIntroLabel_->setText(KVLocalizedUppercase(KVLocalizedString("voucher_voucher_code")));
}

void MTValidatedCell::mt_customize(const MTValidatedDO& voucher) {
  styleLabel(*creditLabel_, boldFont(19));
  styleLabel(*titleLabel_, lightFont(19));
  styleLabel(*codeIntroLabel_, boldFont(18));
  styleLabel(*codeLabel_, lightFont(18));
  styleLabel(*dateIntroLabel_, boldFont(18));
  styleLabel(*dateLabel_, lightFont(18));
  statusLabel_->setFont(UIFontRedemption1::MTItalicFontWithSize(18));
  // Half of the dot's 10 points, which makes it a circle.
  statusDotView_->layer()->setCornerRadius(5);
  styleLabel(*finePrintLabel_, regularFont(15));
  styleLabel(*finePrintTitleLabel_, boldFont(14));
  UILabelStyle::applySmallButtonStyle(*viewMoreLabel_);
  UILabelStyle::applySmallButtonStyle(*viewLessLabel_);
  styleLabel(*trackBillLabel_, boldFont(15));
  for (const auto& field : {totalBillTextField_, tipTextField_}) {
    field->setTextColor(UIColorMerchant::MTDarkGrayColor());
    field->setFont(lightFont(30));
  }

  // One status settles the wording before the date, the colour of dot and status text, and whether
  // the voucher can be redeemed.
  struct Look {
    const char* dateIntroKey;
    ui::Color colour;
    bool redeemable;
  };
  std::optional<Look> look;
  switch (voucher.status()) {
    case MTValidatedDO::kStatusUsed:
      look = Look{"voucher_voucher_status_used", UIColorMerchant::MTRedColor(), false};
      break;
    case MTValidatedDO::kStatusExpired:
      look = Look{"voucher_voucher_voucher_expired_short", UIColorMerchant::MTRedColor(), false};
      break;
    // Worded like an expired voucher, but still redeemable, hence the different colour and the
    // bill entry.
    case MTValidatedDO::kStatusExpiredKeepsValue:
      look = Look{"voucher_voucher_voucher_expired_short", UIColorMerchant::MTPetrolBlueColor(), true};
      break;
    case MTValidatedDO::kStatusValid:
      look = Look{"voucher_voucher_expires", UIColorMerchant::MTKolvaneGreenColor(), true};
      break;
    case MTValidatedDO::kStatusPaymentProblem:
    case MTValidatedDO::kStatusSuspended:
    case MTValidatedDO::kStatusNotRedeemable:
    case MTValidatedDO::kStatusRefunded:
    case MTValidatedDO::kStatusCancelled:
      look = Look{"voucher_voucher_expires", UIColorMerchant::MTRedColor(), false};
      break;
    default:
      break;
  }
  if (look) {
    dateIntroLabel_->setText(KVLocalizedUppercase(KVLocalizedString(look->dateIntroKey)));
    statusLabel_->setTextColor(look->colour);
    statusDotView_->setBackgroundColor(look->colour);
    // The button and the bill entry go together. A disabled button also stops the return key on
    // the tip field from redeeming.
    actionButton_->setEnabled(look->redeemable);
    billViews_->setHidden(!look->redeemable);
  }
  // Only empty fields without focus go back to the resting style, so filling the card again does
  // not disturb an entry in progress.
  if (!totalBillTextField_->isFirstResponder() && totalBillTextField_->text().empty()) mt_totalBillStyleNotFocused();
  if (!tipTextField_->isFirstResponder() && tipTextField_->text().empty()) mt_tipStyleNotFocused();
}

// MARK: Fine print

void MTValidatedCell::expandText() {
  // Recorded even without fine print; layoutSubviews looks at it only when there is some.
  expanded_ = true;
  if (!htmlFineprint_) {
    hiddeFinePrint(true);
  } else {
    // This shows all four labels, so the expand label has to be hidden again after it, not before.
    hiddeFinePrint(false);
    finePrintLabel_->setAttributedText(htmlFineprint_);
    viewMoreLabel_->setHidden(true);
    viewLessLabel_->setHidden(false);
  }
  finePrintPendingAction_ = false;
  setNeedsLayout();
}

// The counterpart of expandText: the fine print's title stays, its text is emptied, and the expand
// label takes the place of the collapse label.
void MTValidatedCell::compressText() {
  expanded_ = false;
  if (!htmlFineprint_) {
    hiddeFinePrint(true);
  } else {
    hiddeFinePrint(false);
    finePrintLabel_->setAttributedText(std::nullopt);
    finePrintLabel_->setText("");
    viewMoreLabel_->setHidden(false);
    viewLessLabel_->setHidden(true);
  }
  finePrintPendingAction_ = false;
  setNeedsLayout();
}

void MTValidatedCell::hiddeFinePrint(bool hidden) {
  for (const auto& label : {finePrintTitleLabel_, finePrintLabel_, viewMoreLabel_, viewLessLabel_}) {
    label->setHidden(hidden);
  }
}

// The list's selection arrives here after the touch. Without a pending touch on one of the two
// labels it changes nothing and returns false, so the caller can tell a toggle from any other
// selection.
bool MTValidatedCell::didSelectCell(bool expand) {
  if (!finePrintPendingAction_) return false;
  if (expand) {
    expandText();
  } else {
    compressText();
  }
  finePrintPendingAction_ = false;
  return true;
}

// MARK: Height

double MTValidatedCell::mt_calculateTitleWidth(double width) {
  // Must equal the text width in layoutSubviews, or the measured lines break differently from the
  // drawn ones. A narrow card of 320 gives 280; a wide one gives up 350 to the side column.
  return isWide(width) ? width - kSideColumn : width - 2 * kNarrowMargin;
}

// Collapsed narrow example with a title of 30 and a line height of 18: the details start at 54 +
// 30 + 14 = 98 and end at 198, the fine print adds 26 + 18 to make 242, and the bill part adds
// 306, giving 548. layoutSubviews ends the button at 540 in that case, so the card holds it.
double MTValidatedCell::calculateHeightForVoucher(const MTValidatedDO& voucher, double width, bool expanded) {
  const double textWidth = mt_calculateTitleWidth(width);
  const double title = titleHeight(voucher, textWidth);
  const auto finePrint = finePrintOf(voucher);
  const double collapsedLine = std::ceil(regularFont(15).lineHeight());
  const double finePrintPart = expanded && finePrint ? finePrintHeight(*finePrint, textWidth) : collapsedLine;
  // Side by side, the bill entry adds no height of its own. One line is counted for the fine print
  // even when there is none or it is collapsed.
  if (isWide(width)) return title + kFixedHeight + finePrintPart;
  // One column: the texts, then the bill entry and the button below them.
  double height = detailsTop(title) + 3 * 30 + 10;
  // The 26 before the text is the section's title row; the second 26, when expanded, is the
  // collapse label below the text.
  if (finePrint) height += 26 + finePrintPart + (expanded ? 26 : 0);
  return height + 16 + kBillHeight + kButtonHeight + 30;
}

// Places everything from top to bottom with y as the running position. It reads the stored fine
// print and expanded state, so whoever changes those must ask for a new layout, as expandText and
// compressText do.
void MTValidatedCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const double width = bounds().width();
  const bool wide = isWide(width);
  const double left = wide ? kMargin : kNarrowMargin;
  const double textWidth = std::max(1.0, wide ? width - kSideColumn : width - 2 * kNarrowMargin);
  creditLabel_->setFrame({left, 20, textWidth, 28});
  // At least 26, so an empty title still keeps its row.
  const double title = std::max(26.0, std::ceil(titleLabel_->sizeThatFits({textWidth, 0}).height));
  titleLabel_->setFrame({left, 50, textWidth, title});
  double y = detailsTop(title);
  // The intro takes its measured width and the value the rest after a gap of 8: with left at 20
  // and an intro 60 wide, the value starts at 88. Each call moves y down by 30.
  auto pair = [&](ui::Label& intro, ui::Label& value) {
    const double introWidth = std::ceil(intro.sizeThatFits({textWidth, 24}).width);
    intro.setFrame({left, y, introWidth, 24});
    value.setFrame({left + introWidth + 8, y, std::max(1.0, textWidth - introWidth - 8), 24});
    y += 30;
  };
  pair(*codeIntroLabel_, *codeLabel_);
  pair(*dateIntroLabel_, *dateLabel_);
  // Centres the 10 point dot in the 24 point row: (24 - 10) / 2 = 7.
  statusDotView_->setFrame({left, y + 7, 10, 10});
  statusLabel_->setFrame({left + 18, y, textWidth - 18, 24});
  y += 40;
  // Without fine print y stays put, so on a narrow card the bill entry moves up.
  if (htmlFineprint_) {
    finePrintTitleLabel_->setFrame({left, y, textWidth, 20});
    y += 26;
    if (expanded_) {
      const double h = finePrintHeight(*htmlFineprint_, textWidth);
      finePrintLabel_->setFrame({left, y, textWidth, h});
      y += h;
      // Both toggles get the same frame; the hidden flags decide which one is seen.
      viewLessLabel_->setFrame({left, y + 4, textWidth, 20});
      viewMoreLabel_->setFrame({left, y + 4, textWidth, 20});
      y += 26;
    } else {
      finePrintLabel_->setFrame({left, y, textWidth, 0});
      viewMoreLabel_->setFrame({left, y, textWidth, 20});
      viewLessLabel_->setFrame({left, y, textWidth, 20});
      y += 26;
    }
  }
  // The wide column keeps 30 free on both sides of its 290. On a card 1000 wide the texts run from
  // 30 to 680 and the column from 680 to 970.
  const double columnLeft = wide ? width - kSideColumn + 30 : left;
  const double columnWidth = wide ? kSideColumn - 60 : textWidth;
  const double billTop = wide ? 20 : y + 16;
  billViews_->setFrame({columnLeft, billTop, columnWidth, kBillHeight});
  trackBillLabel_->setFrame({0, 0, columnWidth, 22});
  // These frames are relative to billViews_. The tip's line lies at 150 + 40 + 1 = 191, inside the
  // height of 210.
  const ui::Rect total{0, 70, columnWidth, kFieldHeight};
  const ui::Rect tip{0, 150, columnWidth, kFieldHeight};
  totalBillTextField_->setFrame(total);
  totalBillLineView_->setFrame({0, total.maxY() + 1, columnWidth, 1});
  totalBillPlaceholderLabel_->setFrame(MTRedeemFieldStyle::placeholderFrame(total, totalBillPlaceholderBottom_));
  tipTextField_->setFrame(tip);
  tipLineView_->setFrame({0, tip.maxY() + 1, columnWidth, 1});
  tipPlaceholderLabel_->setFrame(MTRedeemFieldStyle::placeholderFrame(tip, tipPlaceholderBottom_));
  // On a wide card the button keeps 24 from the bottom edge whatever the fine print's height; on a
  // narrow one it follows the bill entry.
  const double buttonTop = wide ? bounds().height() - kButtonHeight - 24 : billTop + kBillHeight + 14;
  actionButton_->setFrame({columnLeft, buttonTop, columnWidth, kButtonHeight});
}

// MARK: Bill and tip

std::int64_t MTValidatedCell::mt_getAmountForTextField(const ui::TextField& field) const {
  return &field == totalBillTextField_.get() ? totalBillAmount_ : tipBillAmount_;
}

// Writes the text and the matching amount together, so they cannot drift apart, then reports both
// amounts to the delegate. Typing and deleting both pass through here.
void MTValidatedCell::mt_setAmount(std::int64_t amount, const std::string& formatted, ui::TextField& field) {
  field.setText(formatted);
  if (&field == totalBillTextField_.get()) {
    totalBillAmount_ = amount;
  } else {
    tipBillAmount_ = amount;
  }
  if (auto d = delegate()) d->validatedCellDidChangeAmounts(*this, totalBillAmount_, tipBillAmount_);
}

std::string MTValidatedCell::mt_formatted(std::int64_t amount) const {
  return KVCurrencyAmount::formattedCurrency(voucherCurrency_, static_cast<double>(amount), false);
}

// Refuses the field's own edit in every case and works on the stored integer instead. Digits enter
// at the right end wherever the cursor stands: typing 5 after 12 gives 125.
bool MTValidatedCell::shouldChangeCharactersInRange(ui::TextField& field, ui::Range range,
                                                    const std::string& replacement) {
  // The field's text is the formatted amount and only ever set here.
  for (char c : replacement) {
    // A single other character refuses the whole replacement, so pasting "12a" changes nothing.
    if (c < '0' || c > '9') return false;
  }
  std::int64_t amount = mt_getAmountForTextField(field);
  if (replacement.empty()) {
    // A deletion: one place per character removed, all of it when the whole text goes.
    const std::size_t length = ui::text::utf16Length(field.text());
    // Compared in UTF-16 units, which is how the range is counted; formatted amounts can contain
    // characters outside ASCII.
    if (range.location == 0 && range.length >= length) {
      amount = 0;
    } else {
      // Removes the lowest digits, wherever in the text the range lies: two characters deleted
      // from 1234 leave 12. An empty range still removes one digit.
      for (std::size_t i = 0; i < std::max<std::size_t>(range.length, 1) && amount != 0; ++i) amount /= 10;
    }
    mt_setAmount(amount, mt_formatted(amount), field);
    return false;
  }
  // Typed or pasted digits enter one after the other; the first refused one ends the entry.
  for (char c : replacement) {
    const int digit = c - '0';
    // Tested before multiplying, because signed overflow is undefined. With the limit
    // 9223372036854775807, the amount 922337203685477580 still accepts a 7 but no longer an 8.
    if (amount > (std::numeric_limits<std::int64_t>::max() - digit) / 10) break;
    const std::int64_t next = amount * 10 + digit;
    const std::string shown = mt_formatted(next);
    // The limit applies to the text as displayed, separators included, and is exclusive. An amount
    // that cannot be formatted is refused too.
    if (shown.empty() || ui::text::utf16Length(shown) >= kMaxFormattedLength) break;
    amount = next;
    // Stored digit by digit, so the accepted start of a longer paste stays: "34" pasted after 12
    // passes through 123 to 1234, and the delegate hears of both.
    mt_setAmount(amount, shown, field);
  }
  // The text is already in place; returning true would let the field insert the characters once
  // more.
  return false;
}

void MTValidatedCell::mt_totalBillStyleFocused() {
  MTRedeemFieldStyle::focus(*totalBillPlaceholderLabel_, *totalBillLineView_, *totalBillTextField_,
                            totalBillPlaceholderBottom_, kFieldHeight, 0);
}

void MTValidatedCell::mt_totalBillStyleNotFocused() {
  MTRedeemFieldStyle::rest(*totalBillPlaceholderLabel_, *totalBillLineView_, *totalBillTextField_,
                           totalBillPlaceholderBottom_);
}

void MTValidatedCell::mt_tipStyleFocused() {
  MTRedeemFieldStyle::focus(*tipPlaceholderLabel_, *tipLineView_, *tipTextField_, tipPlaceholderBottom_, kFieldHeight,
                            0);
}

void MTValidatedCell::mt_tipStyleNotFocused() {
  MTRedeemFieldStyle::rest(*tipPlaceholderLabel_, *tipLineView_, *tipTextField_, tipPlaceholderBottom_);
}

// Switches the style before editing starts and never prevents it.
bool MTValidatedCell::textFieldShouldBeginEditing(ui::TextField& field) {
  if (&field == totalBillTextField_.get()) {
    mt_totalBillStyleFocused();
  } else {
    mt_tipStyleFocused();
  }
  return true;
}

// Never holds the focus back. Just an empty field returns to the resting style; one with text
// keeps the focused look.
bool MTValidatedCell::textFieldShouldEndEditing(ui::TextField& field) {
  if (!field.text().empty()) return true;
  if (&field == totalBillTextField_.get()) {
    mt_totalBillStyleNotFocused();
  } else {
    mt_tipStyleNotFocused();
  }
  return true;
}

// Climbs the superviews to the list that holds the card, then scrolls the card to its top. A card
// outside a list, or one the list has no path for, is logged and stays where it is.
void MTValidatedCell::textFieldDidBeginEditing(ui::TextField&) {
  std::shared_ptr<ui::View> ancestor = superview();
  while (ancestor && !std::dynamic_pointer_cast<ui::CollectionView>(ancestor)) ancestor = ancestor->superview();
  auto collection = std::dynamic_pointer_cast<ui::CollectionView>(ancestor);
  const auto path = collection ? collection->indexPathForCell(this) : std::nullopt;
  if (!path) {
    foundation::Log::warning("WARN: cell not found in collection view");
    return;
  }
  collection->scrollToItem(*path, ui::CollectionViewScrollPosition::Top, true);
}

bool MTValidatedCell::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  // Return on the bill total leads on to the tip field.
  if (&field == totalBillTextField_.get()) {
    tipTextField_->becomeFirstResponder();
    return true;
  }
  // Return on the tip is the last step: it presses the card's button, as a desktop dialog's
  // default button.
  if (&field == tipTextField_.get() && actionButton_->isEnabled() && !actionButton_->isHidden()) {
    // The extra reference keeps the button alive until its action has finished, even if handling
    // it releases the card.
    auto keep = actionButton_;
    keep->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  }
  return false;
}

// MARK: Touches and the button

bool MTValidatedCell::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
  // Hidden labels are skipped because they keep their last frame, which could otherwise catch a
  // touch. A hit sets the flag for the selection that follows and lets the recogniser have the
  // touch.
  for (const auto& label : {viewMoreLabel_, viewLessLabel_}) {
    if (label->isHidden()) continue;
    if (label->bounds().contains(touch.locationInView(label.get()))) {
      finePrintPendingAction_ = true;
      return true;
    }
  }
  // A touch in one field takes the focus from the other only; a touch outside both ends editing
  // altogether.
  if (!billViews_->isHidden()) {
    if (!totalBillTextField_->bounds().contains(touch.locationInView(totalBillTextField_.get()))) {
      totalBillTextField_->resignFirstResponder();
    }
    if (!tipTextField_->bounds().contains(touch.locationInView(tipTextField_.get()))) {
      tipTextField_->resignFirstResponder();
    }
  }
  // The recogniser itself has no use for such touches; giving up the focus above was the whole
  // effect.
  return false;
}

// Reached by a tap and by return on the tip field. Either amount alone counts as bill data, so a
// tip without a total is tracked as WITH_BILL_DATA. The cell redeems nothing itself: the delegate
// gets the button and both amounts, zeros included.
void MTValidatedCell::redeemButtonAction() {
  const bool withBill = totalBillAmount_ != 0 || tipBillAmount_ != 0;
  Tracking::GASendEventWithCategory("REDEMPTION", "REDEEM_CLICK",
                                    std::string(withBill ? "WITH_BILL_DATA" : "NO_BILL_DATA"), 0);
  if (auto d = delegate()) d->validatedCell(*this, *actionButton_, totalBillAmount_, tipBillAmount_);
}
