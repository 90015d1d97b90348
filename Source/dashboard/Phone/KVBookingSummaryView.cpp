/*
 * Rebuilds the bookings summary from four counts on each call, in one of three layouts picked by
 * how many of new, cancelled and urgent are non-zero. None or one gives a large number over a
 * caption, two gives a line at the top and one at the bottom, and three puts the middle line in a
 * spacer between them. The confirmed count appears only when the other three are all zero.
 */
#include "Source/dashboard/Phone/KVBookingSummaryView.h"

#include <string>
#include <vector>

#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/shell/KVFormat.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/LayoutConstraint.h"

using namespace dashboard_style;
using ui::LayoutAttribute;
using ui::LayoutConstraint;
using ui::LayoutRelation;

std::shared_ptr<ui::Label> KVBookingSummaryView::createLabel() const {
  auto label = std::make_shared<ui::Label>();
  // Two lines are needed by the caption, which breaks after the status, and by the padded text of
  // the two-line layout.
  label->setNumberOfLines(2);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setFont(light(14));
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

// Fixes the horizontal centre alone; the caller must add the vertical constraints. The label has
// to be a subview before the constraint that ties it to this view is activated.
void KVBookingSummaryView::addLabelToSummaryView(const std::shared_ptr<ui::Label>& label) {
  addSubview(label);
  LayoutConstraint::activate({LayoutConstraint::make(label, LayoutAttribute::CenterX, LayoutRelation::Equal,
                                                     sharedAs<ui::View>(), LayoutAttribute::CenterX)});
}

void KVBookingSummaryView::setupWithNew(std::uint64_t newCount, std::uint64_t cancelled, std::uint64_t urgent,
                                        std::uint64_t confirmed) {
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  auto self = sharedAs<ui::View>();
  const int nonZero = (newCount ? 1 : 0) + (cancelled ? 1 : 0) + (urgent ? 1 : 0);
  if (nonZero <= 1) {
    struct Category {
      std::uint64_t count;
      const char* status;
      ui::Color color;
    };
    // Confirmed is the fallback when nothing is pending, even at 0. At most one of the counts
    // tested below is non-zero here, so the order of the tests doesn't change the outcome.
    Category shown{confirmed, "bookings_status_confirmed", UIColorMerchant::MTMediumGrayColor()};
    if (urgent) {
      shown = {urgent, "bookings_status_urgent", UIColorMerchant::MTRedColor()};
    } else if (cancelled) {
      shown = {cancelled, "bookings_status_cancelled", UIColorMerchant::MTMediumGrayColor()};
    } else if (newCount) {
      shown = {newCount, "bookings_status_new", UIColorMerchant::MTKolvaneGreenColor()};
    }
    auto number = createLabel();
    number->setFont(light(30));
    number->setText(KVFormat::format("%@", {std::to_string(shown.count)}));
    number->setTextColor(shown.color);
    auto caption = createLabel();
    caption->setText(KVFormat::format("%@\n%@", {localized(shown.status), localized("bookings_dashboard_reservations")}));
    caption->setTextColor(shown.color);
    addLabelToSummaryView(number);
    addLabelToSummaryView(caption);
    // The two labels meet just above the centre: the number ends 11 points above it and the
    // caption starts 10 above it, a gap of 1.
    LayoutConstraint::activate(
        {LayoutConstraint::make(number, LayoutAttribute::Bottom, LayoutRelation::Equal, self, LayoutAttribute::CenterY,
                                1, -11),
         LayoutConstraint::make(caption, LayoutAttribute::Top, LayoutRelation::Equal, self, LayoutAttribute::CenterY, 1,
                                -10)});
    return;
  }
  struct Line {
    std::uint64_t count;
    const char* format;
    ui::Color color;
  };
  // Filled in the order urgent, cancelled, new, which is the order from top to bottom. With 2
  // urgent and 3 new, the urgent line is labels[0] and the new line labels[1].
  std::vector<Line> lines;
  if (urgent) lines.push_back({urgent, "dashboard_bookings_urgent_reservations", UIColorMerchant::MTRedColor()});
  if (cancelled) {
    lines.push_back({cancelled, "dashboard_bookings_canceled_reservations", UIColorMerchant::MTMediumGrayColor()});
  }
  if (newCount) lines.push_back({newCount, "dashboard_bookings_new_reservations", UIColorMerchant::MTKolvaneGreenColor()});
  std::vector<std::shared_ptr<ui::Label>> labels;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto label = createLabel();
    std::string text = KVFormat::format(localized(lines[i].format), {std::to_string(lines[i].count)});
    // The blank line goes on the outer side of each text, above the first and below the second,
    // which moves both lines from the view's edges towards its middle.
    if (lines.size() == 2) text = i == 0 ? "\n" + text : text + "\n";
    label->setText(text);
    label->setTextColor(lines[i].color);
    labels.push_back(label);
  }
  if (labels.size() == 2) {
    addLabelToSummaryView(labels[0]);
    addLabelToSummaryView(labels[1]);
    LayoutConstraint::activate(
        {LayoutConstraint::make(labels[0], LayoutAttribute::Top, LayoutRelation::Equal, self, LayoutAttribute::Top),
         LayoutConstraint::make(labels[1], LayoutAttribute::Bottom, LayoutRelation::Equal, self, LayoutAttribute::Bottom)});
    return;
  }
  // Exactly three labels are left here: fewer than two non-zero counts returned at the top and two
  // returned just above, so index 2 is valid.
  addLabelToSummaryView(labels[0]);
  addLabelToSummaryView(labels[2]);
  // The spacer fills the room between the outer labels, so the middle line is centred in what they
  // leave free, even when one of them wraps and is taller.
  auto spacer = std::make_shared<ui::View>();
  spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
  spacer->setBackgroundColor(ui::Color::clear());
  addSubview(spacer);
  // Added to the spacer directly, since addLabelToSummaryView would make it a child of this view;
  // its horizontal centring is therefore among the constraints below.
  spacer->addSubview(labels[1]);
  LayoutConstraint::activate(
      {LayoutConstraint::make(labels[0], LayoutAttribute::Top, LayoutRelation::Equal, self, LayoutAttribute::Top),
       LayoutConstraint::make(labels[2], LayoutAttribute::Bottom, LayoutRelation::Equal, self, LayoutAttribute::Bottom),
       LayoutConstraint::make(spacer, LayoutAttribute::CenterX, LayoutRelation::Equal, self, LayoutAttribute::CenterX),
       LayoutConstraint::make(spacer, LayoutAttribute::Width, LayoutRelation::Equal, self, LayoutAttribute::Width),
       LayoutConstraint::make(spacer, LayoutAttribute::Top, LayoutRelation::Equal, labels[0], LayoutAttribute::Bottom),
       LayoutConstraint::make(spacer, LayoutAttribute::Bottom, LayoutRelation::Equal, labels[2], LayoutAttribute::Top),
       LayoutConstraint::make(labels[1], LayoutAttribute::CenterX, LayoutRelation::Equal, spacer, LayoutAttribute::CenterX),
       LayoutConstraint::make(labels[1], LayoutAttribute::CenterY, LayoutRelation::Equal, spacer, LayoutAttribute::CenterY)});
}
