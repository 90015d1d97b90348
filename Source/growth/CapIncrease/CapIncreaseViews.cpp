/*
 * Draws and lays out the views for raising deal caps: the sold-against-cap bar, a percent slider,
 * the table rows and the result banner. For an option row, a setup method turns the option's
 * numbers into texts and a fraction, which the bar clamps and draws; a tap on the check button
 * flips it and then tells the delegate. Rows and banner build their parts in the constructor but
 * attach them later, once, guarded by assembled_. A row needs awakeFromNib before its parts can
 * show, and prepareForReuse before it takes another option, because some setups recolour the
 * increase label.
 */
#include "Source/growth/CapIncrease/CapIncreaseViews.h"

#include <algorithm>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Touch.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;

// The platform's green and red, the bar's colours until a row sets its own.
const ui::Color kSystemGreen = ui::Color::rgba(52 / 255.0, 199 / 255.0, 89 / 255.0);
const ui::Color kSystemRed = ui::Color::rgba(1.0, 59 / 255.0, 48 / 255.0);

// 30 sold of a cap of 120 gives 0.25. Zero is tested first to avoid the division, and sales
// against a zero cap count as a full bar. More sold than the cap gives a value above 1, which
// setProgressValue cuts back.
float fraction(std::int64_t sold, std::int64_t cap) {
  if (cap == 0) return sold > 0 ? 1.0f : 0.0f;  // an empty cap without sales draws an empty bar
  return static_cast<float>(sold) / static_cast<float>(cap);
}
}  // namespace

// MARK: Bar

CapIncreaseBarView::CapIncreaseBarView(const ui::Rect& frame)
    : ui::View(frame), barColor_(kSystemGreen), trackColor_(kSystemRed) {
  setBackgroundColor(ui::Color::clear());
}

// The colour and thickness setters only store their value, so this call is the one that asks for a
// redraw; set the colours before it.
void CapIncreaseBarView::setProgressValue(double value) {
  progressValue_ = std::clamp(value, 0.0, 1.0);
  setNeedsDisplay();
}

// This is the distance between the line's end points, not the painted length: one thickness is
// taken off because the round caps add half of it at each end. With width 200, thickness 8 and
// value 0.5 it gives 96. A view narrower than the thickness gives 0 instead of a negative length.
double CapIncreaseBarView::calcualtePercentage() const {
  return std::max(0.0, progressValue_ * (frame().size.width - barThickness_));
}

void CapIncreaseBarView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
  ui::View::draw(context, rect);
  const double width = frame().size.width;
  const double mid = frame().size.height / 2;
  const double t = barThickness_;
  context.save();
  // The ends are pulled in by half the thickness so that the round caps stay inside the frame: at
  // width 200 and thickness 8 the line runs from 4 to 196.
  context.strokeLine({t / 2, mid}, {width - t / 2, mid}, t, trackColor_, true);
  // At value 1 the fill ends exactly where the track does, 4 + 192 = 196. Zero is skipped because
  // the round caps would otherwise leave a dot on an empty bar.
  if (progressValue_ > 0) context.strokeLine({t / 2, mid}, {t / 2 + calcualtePercentage(), mid}, t, barColor_, true);
  context.restore();
}

// MARK: Slider

CapIncreaseSlider::CapIncreaseSlider(const ui::Rect& frame) : ui::Control(frame) {
  setBackgroundColor(ui::Color::clear());
}

// Sets the value without telling the targets, so code can position the knob without setting off
// its own value-changed handler.
void CapIncreaseSlider::setValue(float value) {
  value_ = std::clamp(value, 0.0f, 1.0f);
  setNeedsDisplay();
}

// The event goes out even when the clamped value is the same as before, for instance while a
// finger moves beyond the end of the track.
void CapIncreaseSlider::slideTo(float value) {
  setValue(value);
  sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
}

// Turns the touch position into a value, the reverse of the mapping in draw. The track is inset by
// 14 on both sides: in a view 320 wide, 292 is usable and a touch at x 160 gives 146 / 292 = 0.5.
// The lower limit of 1 prevents a division by zero in a very narrow view, and touches outside the
// track are clamped by setValue.
void CapIncreaseSlider::track(const ui::Touch& touch) {
  const double width = std::max(1.0, bounds().size.width - 28);
  const double x = touch.locationInView(this).x - 14;
  slideTo(static_cast<float>(x / width));
}

void CapIncreaseSlider::touchesBegan(const ui::Touch& touch) { track(touch); }
void CapIncreaseSlider::touchesMoved(const ui::Touch& touch) { track(touch); }

void CapIncreaseSlider::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
  ui::Control::draw(context, rect);
  const double width = bounds().size.width;
  const double mid = bounds().size.height / 2;
  // The 14 here must match the inset used in track, or the knob would not sit under the finger. It
  // also leaves room for the knob's radius of 13 at both ends.
  const double x = 14 + static_cast<double>(value_) * std::max(0.0, width - 28);
  context.strokeLine({14, mid}, {width - 14, mid}, 3, C::MTLightGrayColor(), true);
  context.strokeLine({14, mid}, {x, mid}, 3, C::MTKolvaneGreenColor(), true);
  context.fillEllipse(ui::Rect(x - 13, mid - 13, 26, 26), ui::Color::white());
  context.strokeEllipse(ui::Rect(x - 13, mid - 13, 26, 26), 1, C::MTLightGrayColor());
}

// MARK: Option row

CapIncreaseOptionTableViewCell::CapIncreaseOptionTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  // The parts are only created here and join the content view in awakeFromNib. They exist from the
  // start, so the other methods can use them without a null check.
  titlelLabel_ = std::make_shared<ui::Label>();
  titlelLabel_->setNumberOfLines(2);
  currentLabel_ = std::make_shared<ui::Label>();
  increaseLabel_ = std::make_shared<ui::Label>();
  increaseLabel_->setTextAlignment(ui::TextAlignment::Right);
  progressView_ = std::make_shared<CapIncreaseBarView>(ui::Rect(0, 0, 200, 12));
  selectedButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, 44, 44));
  selectedButton_->setImage(ui::Image::named("check-off"), ui::ControlState::Normal);
  selectedButton_->setImage(ui::Image::named("check-on"), ui::ControlState::Selected);
  selectedButton_->setAccessibilityIdentifier("cap_option_select");
  // The lambda holds a plain pointer to the cell, so it must not run after the cell is gone.
  selectedButton_->addTarget(
      this, [this](ui::Control& sender) { selectionChanged(static_cast<ui::Button&>(sender)); },
      ui::ControlEvent::TouchUpInside);
}

// Restores the default look, above all the green of the increase label. setupEditable and
// setupDone do not set that colour themselves, so they rely on this having run after a setup that
// turned the label red or orange.
void CapIncreaseOptionTableViewCell::applyStyle() {
  titlelLabel_->setFont(F::MTRegularFontWithSize(16));
  titlelLabel_->setTextColor(C::MTDarkGrayColor());
  currentLabel_->setFont(F::MTRegularFontWithSize(12));
  currentLabel_->setTextColor(C::MTMediumGrayColor());
  increaseLabel_->setFont(F::MTSemiBoldFontWithSize(12));
  increaseLabel_->setTextColor(C::MTKolvaneGreenColor());
  progressView_->setTrackColor(C::MTBackgroundGrayColor());
  progressView_->setBarColor(C::MTPetrolBlueColor());
}

void CapIncreaseOptionTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  // A second call must not add the subviews again; the style is still applied on each call.
  if (!assembled_) {
    // The content joins the cell only once the cell is owned.
    assembled_ = true;
    auto content = contentView();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{titlelLabel_, currentLabel_, increaseLabel_,
                                                                             progressView_, selectedButton_}) {
      content->addSubview(view);
    }
  }
  applyStyle();
}

// Only the style is reset. Texts, bar value, check button and delegate keep their old state until
// a setup method or the caller replaces them.
void CapIncreaseOptionTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  applyStyle();
}

// The bar shows sales against the present cap, without the planned increase. With no increase of
// at least 1 the label is left empty. The button is shown again because a reused row may have had
// it hidden, and the delegate is held weakly, so its owner must keep it alive. The title is not
// set by this or by the other setup methods.
void CapIncreaseOptionTableViewCell::setupEditable(const CapIncreaseOptionDO& option,
                                                   const std::weak_ptr<CapIncreaseOptionTableViewCellDelegate>& delegate) {
  currentLabel_->setText(KVLocalizedFormat("dealcap_current_cap", {option.sold(), option.cap()}));
  progressView_->setProgressValue(fraction(option.sold(), option.cap()));
  increaseLabel_->setText(option.increase() >= 1
                              ? KVLocalizedFormat("dealcap_edit_vouchers_to_be_added", {option.increase()})
                              : std::string());
  selectedButton_->setHidden(false);
  selectedButton_->setSelected(option.increaseStatus() == IncreaseStatus::pending);
  delegate_ = delegate;
}

// Expects an option that still carries the old cap, since the increase is added here: cap 120 plus
// 30 gives 150, and with 30 sold the bar stands at 0.2. An option already holding the new cap
// would have the increase counted twice.
void CapIncreaseOptionTableViewCell::setupDone(const CapIncreaseOptionDO& option) {
  const std::int64_t newCap = option.cap() + option.increase();
  currentLabel_->setText(KVLocalizedFormat("dealcap_updated_cap", {option.sold(), newCap}));
  progressView_->setProgressValue(fraction(option.sold(), newCap));
  increaseLabel_->setText(option.increase() >= 1
                              ? KVLocalizedFormat("dealcap_edit_vouchers_successful_added", {option.increase()})
                              : std::string());
}

// The cap did not change, so the old one is shown. The red stays on the label until applyStyle
// runs again.
void CapIncreaseOptionTableViewCell::setupFailed(const CapIncreaseOptionDO& option) {
  currentLabel_->setText(KVLocalizedFormat("dealcap_current_cap", {option.sold(), option.cap()}));
  progressView_->setProgressValue(fraction(option.sold(), option.cap()));
  increaseLabel_->setTextColor(C::MTRedColor());
  increaseLabel_->setText(KVLocalizedString("dealcap_option_failed"));
}

// The old cap is shown, since the new one is not confirmed; orange sets this apart from a failure.
void CapIncreaseOptionTableViewCell::setupUnknown(const CapIncreaseOptionDO& option) {
  currentLabel_->setText(KVLocalizedFormat("dealcap_current_cap", {option.sold(), option.cap()}));
  progressView_->setProgressValue(fraction(option.sold(), option.cap()));
  increaseLabel_->setTextColor(C::MTOrangeColor());
  increaseLabel_->setText(KVLocalizedString("dealcap_option_unknown"));
}

// The held cap replaces the option's own when there is one: own cap 100, held cap 150 and 75 sold
// show 150 and a bar at 0.5. Without it the row falls back to the option's cap and to a message
// that names no number.
void CapIncreaseOptionTableViewCell::setupChanged(const CapIncreaseOptionDO& option) {
  const std::int64_t cap = option.heldCap().value_or(option.cap());
  currentLabel_->setText(KVLocalizedFormat("dealcap_current_cap", {option.sold(), cap}));
  progressView_->setProgressValue(fraction(option.sold(), cap));
  increaseLabel_->setTextColor(C::MTOrangeColor());
  increaseLabel_->setText(option.heldCap() ? KVLocalizedFormat("dealcap_option_changed", {*option.heldCap()})
                                           : KVLocalizedString("dealcap_update_changed"));
}

// Uses the same fallback as setupChanged, but the message names the cap in both cases.
void CapIncreaseOptionTableViewCell::setupEarlier(const CapIncreaseOptionDO& option) {
  const std::int64_t cap = option.heldCap().value_or(option.cap());
  currentLabel_->setText(KVLocalizedFormat("dealcap_current_cap", {option.sold(), cap}));
  progressView_->setProgressValue(fraction(option.sold(), cap));
  increaseLabel_->setTextColor(C::MTOrangeColor());
  increaseLabel_->setText(KVLocalizedFormat("dealcap_option_earlier", {cap}));
}

void CapIncreaseOptionTableViewCell::selectionChanged(ui::Button& sender) {
  if (!selectedButton_) return;
  // The button does not flip by itself; its state changes here. This happens before the delegate
  // is called, so the delegate receives the new state. If the delegate is gone, the button still
  // flips.
  selectedButton_->setSelected(!sender.isSelected());
  if (auto delegate = delegate_.lock()) delegate->cellSelected(*this, selectedButton_->isSelected());
}

void CapIncreaseOptionTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = contentView()->bounds().size.width;
  // Without its check button (the result screen) a row uses the whole width.
  const double inner = std::max(0.0, width - 32 - (selectedButton_->isHidden() ? 0 : 52));
  selectedButton_->setFrame(ui::Rect(width - 16 - 44, 14, 44, 44));
  titlelLabel_->setFrame(ui::Rect(16, 12, inner, 44));
  // The sold-and-cap text gets at most 60 percent of the width, so a long one cannot push the
  // increase label out. At a content width of 320 with the button shown, inner is 236, so this
  // label stops at 141.6 and the increase label keeps at least 86.4 after the gap of 8.
  const double currentWidth = std::min(currentLabel_->sizeThatFits({inner, 18}).width, inner * 0.6);
  currentLabel_->setFrame(ui::Rect(16, 60, currentWidth, 18));
  increaseLabel_->setFrame(ui::Rect(16 + currentWidth + 8, 60, std::max(0.0, inner - currentWidth - 8), 18));
  progressView_->setFrame(ui::Rect(16, 84, inner, 12));
}

// MARK: Deal row

CapIncreaseDealTableViewCell::CapIncreaseDealTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  titlelLabel_ = std::make_shared<ui::Label>();
  titlelLabel_->setNumberOfLines(2);
}

void CapIncreaseDealTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  if (!assembled_) {
    assembled_ = true;
    contentView()->addSubview(titlelLabel_);
  }
  titlelLabel_->setFont(F::MTRegularFontWithSize(16));
  titlelLabel_->setTextColor(C::MTDarkGrayColor());
}

// The text is the only thing that differs between deal rows, so this cell needs no reset for
// reuse.
void CapIncreaseDealTableViewCell::setup(const CapIncreaseDO& capDO) { titlelLabel_->setText(capDO.title()); }

void CapIncreaseDealTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const auto bounds = contentView()->bounds();
  titlelLabel_->setFrame(ui::Rect(16, 8, std::max(0.0, bounds.size.width - 32), bounds.size.height - 16));
}

// MARK: Banner

CapIncreaseBannerView::CapIncreaseBannerView(const ui::Rect& frame) : ui::View(frame) {
  imageView_ = std::make_shared<KVFontImageView>(ui::Rect(0, 0, 40, 40));
  mainLabel_ = std::make_shared<ui::Label>();
  mainLabel_->setNumberOfLines(2);
  secondaryLabel_ = std::make_shared<ui::Label>();
  secondaryLabel_->setNumberOfLines(2);
}

// Subviews join once the view is owned (it cannot take them while it is being built).
void CapIncreaseBannerView::willMoveToSuperview(const std::shared_ptr<ui::View>& superview) {
  ui::View::willMoveToSuperview(superview);
  // Moving the banner to another superview comes through here again, and its parts must not be
  // added twice.
  if (assembled_) return;
  assembled_ = true;
  addSubview(imageView_);
  addSubview(mainLabel_);
  addSubview(secondaryLabel_);
}

// Sets colour, icon and both texts on each call, so one banner can change from any status to
// another. It may run before the banner has a superview, because the labels exist from the
// constructor.
void CapIncreaseBannerView::setupWithStatus(CapIncreaseBannerViewStatus status,
                                            const std::optional<std::string>& mainText,
                                            const std::optional<std::string>& secondaryText) {
  if (status == CapIncreaseBannerViewStatus::failure) {
    setBackgroundColor(C::MTRedColor());
    imageView_->setIconIdentifier("\uE600");
  } else if (status == CapIncreaseBannerViewStatus::unknown) {
    // No cross (nothing was refused) and no tick: no icon.
    setBackgroundColor(C::MTOrangeColor());
    imageView_->setIconIdentifier("");
  } else {
    setBackgroundColor(C::MTPetrolBlueColor());
    imageView_->setIconIdentifier("\uE612");
  }
  imageView_->setIconColor(ui::Color::white());
  mainLabel_->setText(mainText.value_or(""));
  secondaryLabel_->setText(secondaryText.value_or(""));
  mainLabel_->setFont(F::MTSemiBoldFontWithSize(14));
  mainLabel_->setTextColor(ui::Color::white());
  secondaryLabel_->setFont(F::MTRegularFontWithSize(14));
  secondaryLabel_->setTextColor(ui::Color::white());
  // Label heights depend on the new texts, so the frames have to be worked out again.
  setNeedsLayout();
}

void CapIncreaseBannerView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = bounds().size.width;
  const double height = bounds().size.height;
  imageView_->setFrame(ui::Rect(16, (height - 40) / 2, 40, 40));
  const double inner = std::max(0.0, width - 72 - 16);
  const bool twoLines = !secondaryLabel_->text().empty();
  const double mainHeight = mainLabel_->sizeThatFits({inner, 60}).height;
  const double secondaryHeight = twoLines ? secondaryLabel_->sizeThatFits({inner, 60}).height : 0;
  // Centres the text block vertically. At height 96 with texts 20 and 18 high, top is (96 - 20 -
  // 18 - 4) / 2 = 27 and the second label starts at 51. Without a secondary text its height and
  // the gap drop out, and top becomes 38.
  const double top = (height - mainHeight - secondaryHeight - (twoLines ? 4 : 0)) / 2;
  mainLabel_->setFrame(ui::Rect(72, top, inner, mainHeight));
  secondaryLabel_->setFrame(ui::Rect(72, top + mainHeight + 4, inner, secondaryHeight));
}
