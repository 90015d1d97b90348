/*
 * Builds a booking row, fills it, and computes its frames and its expanded height. create() makes
 * both backgrounds and all the labels, the setters then supply text, and setAcceptedBooking()
 * recolours the row and rewrites the time, so it has to follow setTimeString(). Selection decides
 * whether the deal title, question and answer are visible, while the static height functions tell
 * the list how much room they need. The row does not resize itself: the list asks for the height
 * and layoutSubviews() fits the content to whatever it is given.
 */
#include "Source/bookings/Calendar/MTCalendarMonthDetailCollectionViewCell.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLayout.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {

// An 8-point dot in the middle of a 30-point square, tinted by the image view.
std::shared_ptr<ui::Image> dotImage() {
  // Drawn on the first call and shared by every row after that. As a template image only its
  // coverage counts, so the black fill is replaced by the tint colour.
  static const auto image = ui::Image::draw({30, 30}, false, ui::Application::shared().screenScale(), [](cairo_t* cr) {
                              cairo_arc(cr, 15, 15, 4, 0, 2 * std::numbers::pi);
                              cairo_set_source_rgba(cr, 0, 0, 0, 1);
                              cairo_fill(cr);
                            })->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate);
  return image;
}

double measuredHeight(const std::optional<std::string>& text, ui::Size size) {
  // No text takes no height, whereas an empty string is still measured.
  if (!text) return 0;
  ui::TextLayout::Options options;
  options.within = {size.width - 50, size.height};
  return ui::TextLayout::measure(*text, MTBookingStyle::light(18), options).height;
}

// The width of one device pixel in points: a scale of 2 gives 0.5. The floor of 1 keeps a scale of
// zero from dividing by zero.
double onePixel() { return 1.0 / std::max(1.0, ui::Application::shared().screenScale()); }

}  // namespace

MTCalendarMonthDetailCollectionViewCell::MTCalendarMonthDetailCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame) {}

std::shared_ptr<ui::View> MTCalendarMonthDetailCollectionViewCell::viewWithColor(const ui::Rect& bounds,
                                                                                ui::Color background,
                                                                                ui::Color border) {
  auto container = std::make_shared<ui::View>(bounds);
  container->setBackgroundColor(ui::Color::clear());
  container->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  const double pixel = onePixel();
  // The panel is inset by the width of its own border, so that the hairline is drawn inside the
  // cell's clipped bounds. At scale 2 a 300 by 120 cell gets a 299 by 119 panel.
  auto panel = std::make_shared<ui::View>(bounds.insetBy(pixel, pixel));
  panel->setBackgroundColor(background);
  panel->layer()->setBorderColor(border);
  panel->layer()->setBorderWidth(pixel);
  // Both masks stretch in height as well as width, so the frame follows the row when it expands.
  panel->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  container->addSubview(panel);
  return container;
}

std::shared_ptr<MTCalendarMonthDetailCollectionViewCell> MTCalendarMonthDetailCollectionViewCell::create() {
  auto cell = std::make_shared<MTCalendarMonthDetailCollectionViewCell>(ui::Rect{0, 0, 300, kDefaultHeight});
  cell->setClipsToBounds(true);
  cell->setBackgroundView(viewWithColor(cell->bounds(), ui::Color::white(), C::MTLightGrayColor()));
  // The expanded (selected) row has a green frame.
  cell->setSelectedBackgroundView(viewWithColor(cell->bounds(), ui::Color::white(), C::MTKolvaneGreenColor()));
  cell->statusLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(14), C::MTKolvaneGreenColor(),
                                             ui::TextAlignment::Right);
  cell->statusImageview_ = std::make_shared<ui::ImageView>(dotImage());
  cell->statusImageview_->setTintColor(C::MTKolvaneGreenColor());
  cell->timeLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(36), C::MTDarkGrayColor());
  // Equal to the normal colour, so highlighting the row does not recolour the time; the chevron
  // below is treated the same way.
  cell->timeLabel_->setHighlightedTextColor(C::MTDarkGrayColor());
  cell->timeLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  cell->descriptionLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(18), C::MTDarkGrayColor());
  cell->descriptionLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  cell->chevronLabel_ = MTBookingStyle::label({}, UIFontRedemption::MXIconFontWithSize(20), C::MTLightGrayColor(),
                                              ui::TextAlignment::Center);
  cell->chevronLabel_->setHighlightedTextColor(C::MTLightGrayColor());
  cell->chevronLabel_->setText(UIFontRedemption::MXDownCarotCharater());
  cell->titleLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(18), C::MTDarkGrayColor(), ui::TextAlignment::Left, 0);
  cell->questionLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(18), C::MTMediumGrayColor(),
                                               ui::TextAlignment::Left, 0);
  cell->answerLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(18), C::MTDarkGrayColor(), ui::TextAlignment::Left, 0);
  // Hides the three expanded-only labels from the start. It has to come after they are created,
  // since setSelected() skips null labels.
  cell->setSelected(false);
  auto content = cell->contentView();
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           cell->statusLabel_, cell->statusImageview_, cell->timeLabel_, cell->descriptionLabel_, cell->chevronLabel_,
           cell->titleLabel_, cell->questionLabel_, cell->answerLabel_}) {
    content->addSubview(view);
  }
  return cell;
}

double MTCalendarMonthDetailCollectionViewCell::heigthtWithDealTitle(const std::optional<std::string>& title,
                                                                    ui::Size size) {
  // The 160 covers everything in the row but the title. A title measuring 22 gives 182, and a
  // missing one gives 160.
  return std::round(measuredHeight(title, size) + 160);
}

double MTCalendarMonthDetailCollectionViewCell::heightWithDealTitle(const std::optional<std::string>& title,
                                                                   const std::optional<std::string>& question,
                                                                   const std::optional<std::string>& answer,
                                                                   ui::Size size) {
  // Question and answer are measured as one run of text joined by a space, though they are shown
  // in two labels. If the title alone gives 182 and the joined text measures 44, the result is 182
  // + 80 + 44 = 306.
  const std::string joined = question.value_or("") + " " + answer.value_or("");
  return std::round(heigthtWithDealTitle(title, size) + 80 + measuredHeight(joined, size));
}

void MTCalendarMonthDetailCollectionViewCell::setTimeString(const std::optional<std::string>& text) {
  // Drops the strikethrough a reused row may still carry from a cancelled booking before the plain
  // text is set.
  timeLabel_->setAttributedText(std::nullopt);
  timeLabel_->setText(text.value_or(""));
}
void MTCalendarMonthDetailCollectionViewCell::setDescriptionString(const std::optional<std::string>& text) {
  descriptionLabel_->setText(text.value_or(""));
}
void MTCalendarMonthDetailCollectionViewCell::setTitleString(const std::optional<std::string>& text) {
  titleLabel_->setText(text.value_or(""));
  // The frames of the title, question and answer depend on their text heights, so each of these
  // setters asks for a new layout. The time and description have fixed heights and do not need
  // one.
  setNeedsLayout();
}
void MTCalendarMonthDetailCollectionViewCell::setQuestionString(const std::optional<std::string>& text) {
  questionLabel_->setText(text.value_or(""));
  setNeedsLayout();
}
void MTCalendarMonthDetailCollectionViewCell::setAnswerString(const std::optional<std::string>& text) {
  answerLabel_->setText(text.value_or(""));
  setNeedsLayout();
}

// byUser only matters when accepted is false, where it picks between the customer's cancellation
// and the merchant's refusal as the status text.
void MTCalendarMonthDetailCollectionViewCell::setAcceptedBooking(bool accepted, bool byUser) {
  const ui::Color red = C::MTRedColor();
  statusImageview_->setTintColor(accepted ? C::MTKolvaneGreenColor() : red);
  statusLabel_->setText(KVLocalizedString(accepted ? "bookings_accepted"
                                                   : (byUser ? "bookings_customer_cancelled" : "bookings_merchant_declined")));
  statusLabel_->setTextColor(accepted ? C::MTKolvaneGreenColor() : red);
  const ui::Color text = accepted ? C::MTDarkGrayColor() : C::MTLightGrayColor();
  descriptionLabel_->setTextColor(text);
  titleLabel_->setTextColor(text);
  answerLabel_->setTextColor(text);
  questionLabel_->setTextColor(accepted ? C::MTMediumGrayColor() : C::MTLightGrayColor());
  // Reads the time back from whichever form the label holds now, so that the method can be called
  // repeatedly and switch between plain and struck text without losing it.
  const std::string time = timeLabel_->attributedText() ? timeLabel_->attributedText()->string() : timeLabel_->text();
  if (accepted) {
    timeLabel_->setAttributedText(std::nullopt);
    timeLabel_->setText(time);
  } else {
    ui::TextAttributes struck;
    struck.foregroundColor = C::MTLightGrayColor();
    struck.font = MTBookingStyle::light(36);
    struck.strikethroughStyle = ui::UnderlineStyle::Single;
    timeLabel_->setAttributedText(ui::AttributedString(time, struck));
  }
}

void MTCalendarMonthDetailCollectionViewCell::hideChevron() {
  // Alpha goes to 0 as well as hidden, so that the next showChevronClosed() has something to fade
  // in from.
  chevronLabel_->setHidden(true);
  chevronLabel_->setAlpha(0);
}

void MTCalendarMonthDetailCollectionViewCell::showChevronClosed(bool closed) {
  // The glyph is a down caret, so true turns it by half a circle to point up. The list's
  // controller passes true for the expanded row. The turn is made outside the animation block;
  // only the fade is animated.
  chevronLabel_->setTransform(closed ? ui::AffineTransform::makeRotation(std::numbers::pi)
                                     : ui::AffineTransform::identity());
  // The animation block holds the label weakly and does nothing if the row has gone by the time it
  // runs.
  std::weak_ptr<ui::Label> chevron = chevronLabel_;
  ui::View::animate(0.13, [chevron] {
    if (auto label = chevron.lock()) {
      label->setHidden(false);
      label->setAlpha(1);
    }
  });
}

void MTCalendarMonthDetailCollectionViewCell::setSelected(bool selected) {
  ui::CollectionViewCell::setSelected(selected);
  // The deal and the answer lie below the collapsed height; no cut line of them shows there.
  for (const auto& label : {titleLabel_, questionLabel_, answerLabel_}) {
    // The labels are null until create() has made them, and the base class may be told its
    // selection before that.
    if (label) label->setHidden(!selected);
  }
}

void MTCalendarMonthDetailCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  auto content = contentView();
  const double width = content->bounds().width();
  const double height = content->bounds().height();
  // The constraint table of the row, as frames.
  const ui::Size status = statusLabel_->sizeThatFits({width, 20});
  // The label is as wide as its text and ends where the dot's square begins, at width - 33. Both
  // are centred on y = 18: the label runs from 8 to 28, the square from 3 to 33.
  statusLabel_->setFrame({width - 33 - std::ceil(status.width), 8, std::ceil(status.width), 20});
  statusImageview_->setFrame({width - 33, 18 - 15, 30, 30});
  timeLabel_->setFrame({25, 16, width - 50, 44});
  descriptionLabel_->setFrame({30, 61, width - 50, 24});
  // Bounds and centre are set instead of the frame because the label may be rotated, and a frame
  // describes the box after the transform. In a 120-high row the centre is at 102, so the chevron
  // covers 91 to 113, and it moves down with the bottom edge when the row grows.
  chevronLabel_->setBounds({0, 0, width - 2, 22});
  chevronLabel_->setCenter({width / 2, height - 7 - 11});
  const ui::Size bound{width - 60, 0};
  // An empty text is given zero height without being measured. The labels then stack with gaps of
  // 20: with three texts of 22 each, the title starts at 109, the question at 151 and the answer
  // at 193. The gaps stay even when a text is empty.
  const double titleHeight = titleLabel_->text().empty() ? 0 : std::ceil(titleLabel_->sizeThatFits(bound).height);
  titleLabel_->setFrame({30, 85 + 24, width - 60, titleHeight});
  const double questionHeight =
      questionLabel_->text().empty() ? 0 : std::ceil(questionLabel_->sizeThatFits(bound).height);
  questionLabel_->setFrame({30, titleLabel_->frame().maxY() + 20, width - 60, questionHeight});
  const double answerHeight = answerLabel_->text().empty() ? 0 : std::ceil(answerLabel_->sizeThatFits(bound).height);
  answerLabel_->setFrame({30, questionLabel_->frame().maxY() + 20, width - 60, answerHeight});
}
