/*
 * Shows start times as pills in a vertically scrolling collection and remembers the picked one per
 * booking and day in the shared state maintainer. A tap goes through the inner data source, which
 * stores the index path and tells the delegate; when a pill is configured later, the stored path
 * is compared with its own to restore the selection. The booking ID and the windows form the
 * storage key, so both should be set before the time slots, whose setter reloads the pills.
 */
#include "Source/bookings/Tablet/MTPendingBookingTimePickerView.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Tablet/MTArseCellStateMaintainer.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {

constexpr double kPillWidth = 105;
constexpr double kPillHeight = 60;
constexpr double kPillGap = 5;
constexpr double kInset = 10;

// Draws a 43 point circle inside a 47 point square, leaving 2 points on each side for the border.
// The insets of 21.5 keep the round ends fixed and leave the middle 47 - 43 = 4 points to stretch,
// which turns the circle into a pill of any greater width.
std::shared_ptr<ui::Image> pillImageWithBaseColor(ui::Color base, ui::Color border) {
  auto image = ui::Image::draw({47, 47}, false, 0, [base, border](cairo_t* cr) {
    ui::GraphicsContext context(cr);
    context.fillEllipse({2, 2, 43, 43}, base);
    context.strokeEllipse({2, 2, 43, 43}, 1, border);
  });
  return image ? image->resizable({0, 21.5, 0, 21.5}) : nullptr;
}
std::shared_ptr<ui::Image> whitePillImage() {
  // Drawn on first use and then shared by the cells, so scrolling does not redraw it.
  static const auto image = pillImageWithBaseColor(ui::Color::white(), C::MTLightGrayColor());
  return image;
}
std::shared_ptr<ui::Image> greenPillImage() {
  static const auto image = pillImageWithBaseColor(C::MTKolvaneGreenColor(), C::MTKolvaneGreenColor());
  return image;
}

std::shared_ptr<ui::View> pillBackground(const ui::Rect& bounds, const std::shared_ptr<ui::Image>& pill) {
  auto background = std::make_shared<ui::View>(bounds);
  background->setBackgroundColor(ui::Color::white());
  auto view = std::make_shared<ui::ImageView>(pill);
  // The view is exactly as high as the image, so the pill stretches sideways only; 47 stands in
  // when drawing gave no image. In a cell 60 high the top is round(6.5) = 7.
  const double height = pill ? pill->size().height : 47;
  view->setFrame({0, std::round((bounds.height() - height) / 2), bounds.width(), height});
  view->setAutoresizingMask(A::FlexibleWidth);
  background->addSubview(view);
  return background;
}

}  // namespace

// MARK: Pill

MTPendingBookingTimePickerCollectionViewCell::MTPendingBookingTimePickerCollectionViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTPendingBookingTimePickerCollectionViewCell> MTPendingBookingTimePickerCollectionViewCell::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTPendingBookingTimePickerCollectionViewCell>(frame);
  view->setup();
  return view;
}

void MTPendingBookingTimePickerCollectionViewCell::setup() {
  setBackgroundColor(ui::Color::white());
  const ui::Rect bounds{0, 0, kPillWidth, kPillHeight};
  setBackgroundView(pillBackground(bounds, whitePillImage()));
  setSelectedBackgroundView(pillBackground(bounds, greenPillImage()));
  // Centred like the pill: round((60 - 45) / 2) = 8 from the top.
  timeLabel_ = MTBookingStyle::label({0, std::round((kPillHeight - 45) / 2), kPillWidth, 45}, MTBookingStyle::regular(18),
                                     C::MTDarkGrayColor(), ui::TextAlignment::Center);
  // The white text is for the green pill; setSelected switches to it through the highlighted
  // state.
  timeLabel_->setHighlightedTextColor(ui::Color::white());
  contentView()->addSubview(timeLabel_);
}

// The base class is told of the selection first, then the label follows. The label must exist, so
// setup() has to have run.
void MTPendingBookingTimePickerCollectionViewCell::setSelected(bool selected) {
  ui::CollectionViewCell::setSelected(selected);
  timeLabel_->setHighlighted(selected);
}

// MARK: Picker

class MTPendingBookingTimePickerView::Source : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  // Keeps a plain reference to the picker, which owns this object through source_, so it must not
  // be used once the picker is gone.
  explicit Source(MTPendingBookingTimePickerView& picker) : picker_(picker) {}
  int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(picker_.slots_.size()); }
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override {
    auto cell = std::dynamic_pointer_cast<MTPendingBookingTimePickerCollectionViewCell>(
        collection.dequeueReusableCell(MTPendingBookingTimePickerCollectionViewCell::reuseIdentifier(), path));
    if (!cell) return nullptr;
    // There is no range check here: the path must lie below the count that numberOfItems gave for
    // the current slots.
    const auto time = picker_.slots_[static_cast<std::size_t>(path.item())];
    // Times are written in the device's time zone and locale, so 14:30 there appears as 02:30 with
    // the afternoon mark.
    foundation::DateFormatter formatter("hh:mm a", foundation::Locale::current(), foundation::TimeZone::system());
    cell->setTimeString(formatter.string(time));
    // Only a day that is actually stored counts here. Without one there is no stored time to look
    // up and the pill is shown unselected.
    const auto day = picker_.mt_dayIndex(false);
    std::optional<ui::IndexPath> stored;
    if (day) {
      stored = MTArseCellStateMaintainer::sharedStateMaintainer().selectedTimePickerIndexPathWithCellIdentifier(
          picker_.bookingID_, picker_.bookingWindows_[*day].day);
    }
    if (stored && *stored == path) {
      // The cell and the collection each hold a selection state, and both are set so that they
      // agree.
      cell->setSelected(true);
      collection.selectItem(path, false, ui::CollectionViewScrollPosition::None);
      // The delegate hears of a restored time as if it had just been tapped. It is called while
      // the cell is being configured, so a delegate that sets the slots again from here would
      // reload the pills and come back to this call.
      if (auto delegate = picker_.delegate()) delegate->pendingTimePickerView(picker_, time, path);
    } else {
      // Cells are reused, so the selection is cleared explicitly; a cell that last showed the
      // picked time would otherwise stay green.
      cell->setSelected(false);
      collection.deselectItem(path, false);
    }
    return cell;
  }
  void didSelectItem(ui::CollectionView&, ui::IndexPath path) override {
    const auto index = static_cast<std::size_t>(path.item());
    // A tap on a path that the current slots no longer cover is ignored, with nothing stored or
    // reported.
    if (index >= picker_.slots_.size()) return;
    // The stored day, or the lone day.
    const auto day = picker_.mt_dayIndex(true);
    if (day) {
      MTArseCellStateMaintainer::sharedStateMaintainer().addSelectedTimePickerIndexPath(
          path, picker_.bookingID_, picker_.bookingWindows_[*day].day);
    }
    // The time is reported even when no day could be determined; in that case it is just not
    // stored.
    if (auto delegate = picker_.delegate()) delegate->pendingTimePickerView(picker_, picker_.slots_[index], path);
  }

 private:
  MTPendingBookingTimePickerView& picker_;
};

MTPendingBookingTimePickerView::MTPendingBookingTimePickerView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MTPendingBookingTimePickerView> MTPendingBookingTimePickerView::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTPendingBookingTimePickerView>(frame);
  view->setup();
  return view;
}

void MTPendingBookingTimePickerView::setup() {
  const ui::Rect frame = this->frame();
  setBackgroundColor(ui::Color::white());
  setAutoresizingMask(A::FlexibleWidth);
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::ScrollDirection::Vertical;
  layout->itemSize = {kPillWidth, kPillHeight};
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = kPillGap;
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, frame.width(), frame.height()}, layout);
  collectionView_->setAutoresizingMask(A::FlexibleWidth);
  collectionView_->setBackgroundColor(ui::Color::white());
  collectionView_->setShowsVerticalScrollIndicator(true);
  // The inset of 10 on each side is the one heightForWidth adds to the height and takes off the
  // width, so the two must change together.
  collectionView_->setContentInset({kInset, kInset, kInset, kInset});
  collectionView_->registerCell(MTPendingBookingTimePickerCollectionViewCell::reuseIdentifier(),
                                [] { return MTPendingBookingTimePickerCollectionViewCell::create(); });
  // The source is kept in a member because the picker is its owner; it is made before the
  // collection view is given its delegate and data source.
  source_ = std::make_shared<Source>(*this);
  collectionView_->setDelegate(source_);
  collectionView_->setDataSource(source_);
  addSubview(collectionView_);
}

// Answers an index into bookingWindows_ that is safe to use without a further check, or nothing.
std::optional<std::size_t> MTPendingBookingTimePickerView::mt_dayIndex(bool loneDayCounts) const {
  const auto stored =
      MTArseCellStateMaintainer::sharedStateMaintainer().selectedDayPickerIndexPathWithCellIdentifier(bookingID_);
  // A stored day beyond the current windows (the list changed since) counts as none.
  if (stored && stored->item() >= 0 && static_cast<std::size_t>(stored->item()) < bookingWindows_.size()) {
    return static_cast<std::size_t>(stored->item());
  }
  // The lone day stands in only when nothing is stored at all: with one window and a stored item
  // of 2, the answer is still none.
  if (loneDayCounts && !stored && bookingWindows_.size() == 1) return 0;
  return std::nullopt;
}

void MTPendingBookingTimePickerView::setSelectableTimeSlots(const std::optional<std::vector<foundation::Date>>& slots) {
  // No slots and an empty list are treated alike: the picker shows no pills.
  slots_ = slots.value_or(std::vector<foundation::Date>{});
  collectionView_->reloadData();
}

// Works out the height without a view, so a parent can reserve room beforehand. Each pill is
// counted with its gap: a width of 350 gives (350 - 20) / 110 = 3 per row, so 4 slots need 2 rows
// and 140 points.
double MTPendingBookingTimePickerView::heightForWidth(double width, long numberOfSlots) {
  const long perRow = static_cast<long>(std::floor((width - 2 * kInset) / (kPillWidth + kPillGap)));
  // Below a width of 130 no pill fits by this count, and dividing by perRow would fail at zero.
  // The 200 equals the full height of three rows, 3 * 60 + 20.
  if (perRow <= 0) return numberOfSlots > 0 ? 200 : 2 * kInset;
  // Adding perRow - 1 rounds up to whole rows: 7 slots at 3 per row give 9 / 3 = 3. Beyond three
  // rows the height stays the same and the rest is reached by scrolling.
  const long rows = std::min<long>(3, (numberOfSlots + perRow - 1) / perRow);
  return static_cast<double>(rows) * kPillHeight + 2 * kInset;
}

void MTPendingBookingTimePickerView::layoutSubviews() {
  ui::View::layoutSubviews();
  collectionView_->setFrame({0, 0, frame().width(), frame().height()});
  // The number of pills in a row depends on the width, so the layout is computed again after the
  // frame changes.
  if (auto layout = collectionView_->collectionViewLayout()) layout->invalidateLayout();
}
