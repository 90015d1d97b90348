/*
 * Fills and places one reservation row, either closed at a fixed height or opened to the height
 * its texts need. setupForBooking writes the texts, the icons and the open state, and mt_place
 * reads them back to set the frames and return the bottom edge. Drawing (layoutSubviews) and
 * measuring (calculateHeightForBooking) both go through mt_place, so a change there keeps the two
 * in agreement. Setup has to come before placing, since the heights are taken from the label
 * texts.
 */
#include "Source/bookings/Phone/KVBookingCalendarViewCell.h"

#include <algorithm>
#include <cmath>

#include "Source/backend/model/KVBooking.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"

using C = UIColorMerchant;

namespace {
// These are private-use code points: they show as icons only in the icon font that icon() sets on
// the view.
constexpr const char* kCalendarDealGlyph = "\xEE\x98\x96";          // U+E616
constexpr const char* kCalendarQuestionGlyph = "\xEE\x98\xB1";      // U+E631
constexpr const char* kConfirmedGlyph = "\xEE\x98\x92";     // U+E612
constexpr const char* kCancelledGlyph = "\xEE\x98\x88";     // U+E608
constexpr const char* kDeclinedGlyph = "\xEE\x98\x98";      // U+E618

std::shared_ptr<KVFontImageView> icon(double size) {
  // The frame is provisional; mt_place sets the final one.
  auto view = std::make_shared<KVFontImageView>(ui::Rect{0, 0, 22, 22});
  view->defaultView()->setFont(UIFontRedemption::MXIconFontWithSize(size));
  view->defaultView()->setTextAlignment(ui::TextAlignment::Center);
  return view;
}

double textHeight(const ui::Label& label, double width) {
  // A missing text takes no room at all, so the parts below it move up.
  if (label.text().empty()) return 0;
  // The huge height leaves the text free to wrap as far as it needs. Rounding up, say 33.4 to 34,
  // keeps the last line from being cut off.
  return std::ceil(label.sizeThatFits({width, 1e6}).height);
}
}  // namespace

KVBookingCalendarViewCell::KVBookingCalendarViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

std::shared_ptr<KVBookingCalendarViewCell> KVBookingCalendarViewCell::create() {
  auto cell = std::make_shared<KVBookingCalendarViewCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->statusImageView_ = icon(20);
  cell->dealFontImageView_ = icon(16);
  cell->questionFontImageView_ = icon(16);
  cell->timeLabel_ = MTBookingStyle::label({}, MTBookingStyle::regular(17), C::MTDarkGrayColor());
  cell->nameLabel_ = MTBookingStyle::label({}, MTBookingStyle::regular(16), C::MTDarkGrayColor());
  cell->sizeLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(14), C::MTMediumGrayColor(), ui::TextAlignment::Right);
  cell->phoneLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(14), C::MTMediumGrayColor());
  cell->dealLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(14), C::MTDarkGrayColor(), ui::TextAlignment::Left, 0);
  cell->questionQLabel_ = MTBookingStyle::label({}, MTBookingStyle::regular(14), C::MTDarkGrayColor(),
                                                ui::TextAlignment::Left, 0);
  cell->questionALabel_ = MTBookingStyle::label({}, MTBookingStyle::light(14), C::MTMediumGrayColor(),
                                                ui::TextAlignment::Left, 0);
  // The hint that the row opens: the icon font's down caret.
  cell->drawerView_ = MTBookingStyle::label({}, UIFontRedemption::MXIconFontWithSize(12), C::MTLightGrayColor(),
                                            ui::TextAlignment::Center);
  // The caret stays the same for every booking, so it is set once; setupForBooking only hides or
  // shows it.
  cell->drawerView_->setText(UIFontRedemption::MXDownCarotCharater());
  auto content = cell->contentView();
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           cell->statusImageView_, cell->dealFontImageView_, cell->questionFontImageView_, cell->timeLabel_,
           cell->nameLabel_, cell->sizeLabel_, cell->phoneLabel_, cell->dealLabel_, cell->questionQLabel_,
           cell->questionALabel_, cell->drawerView_}) {
    content->addSubview(view);
  }
  return cell;
}

void KVBookingCalendarViewCell::setupForBooking(const std::shared_ptr<KVBooking>& booking, bool expanded) {
  // Kept for mt_place, which runs later from layout and has no other way to know whether the row
  // is open.
  expanded_ = expanded;
  nameLabel_->setText(booking ? booking->oneLineName() : "");
  const std::int64_t party = booking ? booking->partySize().value_or(0) : 0;
  // A party of 1, or an unknown one (counted as 0), shows nothing; the text starts at 2.
  sizeLabel_->setText(party < 2 ? "" : KVLocalizedFormat("bookings_party_size", {std::to_string(party)}));
  const auto date = booking ? booking->sortingDate() : std::nullopt;
  timeLabel_->setText(date ? NSDateAddon::localeTimeString(*date) : "");
  phoneLabel_->setText(booking ? booking->phoneNumber().value_or("") : "");
  dealFontImageView_->setIconColor(C::MTLightGrayColor());
  questionFontImageView_->setIconColor(C::MTLightGrayColor());
  const auto question = booking ? booking->question1Title() : std::nullopt;
  if (expanded) {
    dealFontImageView_->setIconIdentifier(kCalendarDealGlyph);
    dealLabel_->setText(booking ? booking->dealTitle().value_or("") : "");
    questionQLabel_->setText(question.value_or(""));
    questionALabel_->setText(booking ? booking->question1Answer().value_or("") : "");
    drawerView_->setHidden(true);
    // The gap between deal and question is needed only when a question follows.
    separation_ = question ? 10 : 0;
    questionFontImageView_->setIconIdentifier(question ? kCalendarQuestionGlyph : "");
  } else {
    dealFontImageView_->setIconIdentifier("");
    // A reused row may have been open before, so the closed state empties what the open state
    // filled.
    dealLabel_->setText("");
    questionQLabel_->setText("");
    questionALabel_->setText("");
    drawerView_->setHidden(false);
    separation_ = 0;
    questionFontImageView_->setIconIdentifier("");
  }
  statusImageView_->setImage(nullptr);
  // The first match wins, so a booking that is confirmed gets the green icon whatever the later
  // checks would say. A booking in none of the three states, or no booking, gets no icon.
  if (booking && booking->isConfirmed()) {
    statusImageView_->setIconIdentifier(kConfirmedGlyph);
    statusImageView_->setIconColor(C::MTGreenColor());
  } else if (booking && booking->isCancelled()) {
    statusImageView_->setIconIdentifier(kCancelledGlyph);
    statusImageView_->setIconColor(C::MTRedColor());
  } else if (booking && booking->isDeclined()) {
    statusImageView_->setIconIdentifier(kDeclinedGlyph);
    statusImageView_->setIconColor(C::MTRedColor());
  } else {
    statusImageView_->setIconIdentifier("");
    statusImageView_->setIconColor(std::nullopt);
  }
  setNeedsLayout();
}

// Sets the frames for the given width and returns where the content ends. At width 375 the texts
// are 311 wide (48 on the left, 16 on the right), and the party size runs from 235 to 359, keeping
// the same right margin.
double KVBookingCalendarViewCell::mt_place(double width) {
  statusImageView_->setFrame({14, 14, 24, 24});
  timeLabel_->setFrame({48, 10, 110, 24});
  sizeLabel_->setFrame({width - 140, 12, 124, 20});
  nameLabel_->setFrame({48, 34, width - 64, 20});
  phoneLabel_->setFrame({48, 54, width - 64, 18});
  double y = kCollapsedHeight;
  const double textWidth = width - 64;
  if (expanded_) {
    // The opened part is stacked from 76 down. With a deal 18 high, a gap of 10, a question of 17
    // and an answer of 34, the question starts at 104, the answer at 121 and ends at 155, and the
    // bottom margin of 12 makes 167.
    const double deal = textHeight(*dealLabel_, textWidth);
    dealFontImageView_->setFrame({20, y, 18, 18});
    dealLabel_->setFrame({48, y, textWidth, deal});
    y += deal + separation_;
    const double question = textHeight(*questionQLabel_, textWidth);
    questionFontImageView_->setFrame({20, y, 18, 18});
    questionQLabel_->setFrame({48, y, textWidth, question});
    y += question;
    const double answer = textHeight(*questionALabel_, textWidth);
    questionALabel_->setFrame({48, y, textWidth, answer});
    y += answer + 12;
  } else {
    // Closed, the three texts get no height, so nothing reaches below the row.
    for (const auto& label : {dealLabel_, questionQLabel_, questionALabel_}) label->setFrame({48, y, textWidth, 0});
  }
  // Rounding puts the caret on a whole point: at width 375, 177.5 becomes 178.
  drawerView_->setFrame({std::round(width / 2 - 10), kCollapsedHeight - 14, 20, 12});
  return y;
}

void KVBookingCalendarViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  mt_place(contentView()->bounds().width());
}

double KVBookingCalendarViewCell::calculateHeightForBooking(const std::shared_ptr<KVBooking>& booking, bool expanded) {
  // Measuring overwrites what this row shows, so it is meant for a row kept for sizing and not for
  // one on screen.
  setupForBooking(booking, expanded);
  // A row that has no width yet is measured at 375.
  const double width = bounds().width() > 0 ? bounds().width() : 375;
  // Closed, this gives 76; opened with no texts it gives 88, from the bottom margin alone.
  return std::max(kCollapsedHeight, mt_place(width));
}
