/*
 * Lays out a booking's possible days as equal tabs across a collection view that does not scroll.
 * Setting the windows reloads the collection, whose nested Source then fills each cell with text,
 * a divider and its selected look. The selection is not a field of the picker: a tap writes it to
 * the shared maintainer under the booking's identifier, and each cell reads it back from there
 * when it is filled. The tap is then passed to the picker's delegate with the day and its index
 * path.
 */
#include "Source/bookings/Tablet/MTPendingBookingDayPickerView.h"

#include <cmath>

#include "Source/bookings/Tablet/MTArseCellStateMaintainer.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Path.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {

// A white triangle on a clear 40 × 15 image: base along the bottom from 8 to 32, apex at (20, 1).
std::shared_ptr<ui::Image> arrowImage() {
  // Static, so the triangle is drawn on first use and the same image then serves all tabs.
  static const auto image = ui::Image::draw({40, 15}, false, 0, [](cairo_t* cr) {
    ui::GraphicsContext context(cr);
    ui::Path path;
    path.moveTo({8, 15});
    path.lineTo({32, 15});
    path.lineTo({20, 1});
    path.close();
    context.fillPath(path, ui::Color::white());
  });
  return image;
}

// Builds one complete background: the fill, a thin line at top and bottom, and on request a
// divider at the right edge and the arrow. The arrow is added last and so lies over the bottom
// line.
std::shared_ptr<ui::View> tabBackground(const ui::Rect& bounds, ui::Color fill, ui::Color bottomLine, bool divider,
                                        bool arrow) {
  const double px = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  auto background = std::make_shared<ui::View>(bounds);
  background->setBackgroundColor(fill);
  auto top = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.width(), px});
  top->setBackgroundColor(C::MTLightGrayColor());
  background->addSubview(top);
  auto bottom = std::make_shared<ui::View>(ui::Rect{0, bounds.height() - 1, bounds.width(), px});
  bottom->setBackgroundColor(bottomLine);
  background->addSubview(bottom);
  if (divider) {
    auto line = std::make_shared<ui::View>(ui::Rect{bounds.width() - px, 0, px, bounds.height() - px});
    line->setBackgroundColor(C::MTLightGrayColor());
    background->addSubview(line);
  }
  if (arrow) {
    auto image = arrowImage();
    auto view = std::make_shared<ui::ImageView>(image);
    // Falls back to the drawn size of 40 by 15 if there is no image, so the frame stays valid.
    const double width = image ? image->size().width : 40;
    const double height = image ? image->size().height : 15;
    // Centred and resting on the bottom edge: in a tab 180 by 70 the arrow's origin is (70, 55).
    view->setFrame({std::round((bounds.width() - width) / 2), bounds.height() - height, width, height});
    background->addSubview(view);
  }
  return background;
}

}  // namespace

// MARK: Tab

MTPendingBookingDayPickerCollectionViewCell::MTPendingBookingDayPickerCollectionViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTPendingBookingDayPickerCollectionViewCell> MTPendingBookingDayPickerCollectionViewCell::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTPendingBookingDayPickerCollectionViewCell>(frame);
  view->setup();
  return view;
}

// Creates the labels that the text setters and setSelected use without a null test, so it must run
// before any of them; create() sees to that.
void MTPendingBookingDayPickerCollectionViewCell::setup() {
  const ui::Rect frame = this->frame();
  weekDayLabel_ = MTBookingStyle::label({0, 10, frame.width(), 25}, MTBookingStyle::semiBold(16), C::MTDarkGrayColor(),
                                        ui::TextAlignment::Center);
  // The highlighted colour is for the green background; setSelected switches the labels to it.
  weekDayLabel_->setHighlightedTextColor(ui::Color::white());
  weekDayLabel_->setAutoresizingMask(A::FlexibleWidth);
  dateLabel_ = MTBookingStyle::label({0, 35, frame.width(), 25}, MTBookingStyle::light(16), C::MTDarkGrayColor(),
                                     ui::TextAlignment::Center);
  dateLabel_->setHighlightedTextColor(ui::Color::white());
  dateLabel_->setAutoresizingMask(A::FlexibleWidth);
  contentView()->addSubview(weekDayLabel_);
  contentView()->addSubview(dateLabel_);
  mt_rebuildBackgrounds();
}

// Replaces both backgrounds, as their lines and arrow are placed for one fixed size. That size is
// noted so layoutSubviews can tell when they are out of date.
void MTPendingBookingDayPickerCollectionViewCell::mt_rebuildBackgrounds() {
  builtForSize_ = frame().size;
  const ui::Rect bounds{0, 0, frame().width(), frame().height()};
  setBackgroundView(tabBackground(bounds, ui::Color::white(), C::MTLightGrayColor(), !lastCell_, false));
  // The bottom line takes the fill's green here, so a selected tab shows no grey edge below.
  setSelectedBackgroundView(tabBackground(bounds, C::MTKolvaneGreenColor(), C::MTKolvaneGreenColor(), !lastCell_, true));
}

// The flag is stored first because the rebuild reads it: the last tab has no divider at its right
// edge.
void MTPendingBookingDayPickerCollectionViewCell::setLastCell(bool last) {
  lastCell_ = last;
  mt_rebuildBackgrounds();
}

// The base class gets the new state first, then the labels are switched by hand so that their text
// colour matches the background.
void MTPendingBookingDayPickerCollectionViewCell::setSelected(bool selected) {
  ui::CollectionViewCell::setSelected(selected);
  weekDayLabel_->setHighlighted(selected);
  dateLabel_->setHighlighted(selected);
}

void MTPendingBookingDayPickerCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // The backgrounds follow the tab's size (the tabs share the picker's width).
  if (builtForSize_ != frame().size) mt_rebuildBackgrounds();
}

// MARK: Picker

class MTPendingBookingDayPickerView::Source : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  // Holds a plain reference, so the source must not be used after the picker is gone. The picker
  // owns it through source_.
  explicit Source(MTPendingBookingDayPickerView& picker) : picker_(picker) {}
  int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(picker_.bookingWindows_.size()); }
  // The item number indexes bookingWindows_ directly, which is in range as long as the collection
  // was reloaded after the last change. Cells are reused, so text, divider and selection are set
  // each time.
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override {
    auto cell = std::dynamic_pointer_cast<MTPendingBookingDayPickerCollectionViewCell>(
        collection.dequeueReusableCell(MTPendingBookingDayPickerCollectionViewCell::reuseIdentifier(), path));
    if (!cell) return nullptr;
    const auto count = picker_.bookingWindows_.size();
    const auto& window = picker_.bookingWindows_[static_cast<std::size_t>(path.item())];
    // The number of tabs goes along because it decides how long the weekday and month names may
    // be.
    cell->setWeekdayString(picker_.weekDayStringFromDate(window.day, count));
    cell->setDateString(picker_.dateStringFromDate(window.day, count));
    // With three windows, item 2 gives 2 + 1 == 3 and is the last tab.
    cell->setLastCell(static_cast<std::size_t>(path.item()) + 1 == count);
    const auto stored = MTArseCellStateMaintainer::sharedStateMaintainer().selectedDayPickerIndexPathWithCellIdentifier(
        picker_.bookingID_);
    // The look of the cell and the collection's own selection are set together in both branches;
    // if only one were set, a reused cell could show a state the collection does not have.
    if ((stored && *stored == path) || count == 1) {
      cell->setSelected(true);
      collection.selectItem(path, false, ui::CollectionViewScrollPosition::None);
    } else {
      cell->setSelected(false);
      collection.deselectItem(path, false);
    }
    return cell;
  }
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collection, ui::IndexPath) override {
    // At least 1, so an empty list does not divide by zero.
    const double count = static_cast<double>(std::max<std::size_t>(1, picker_.bookingWindows_.size()));
    // Rounded up so no gap is left at the right edge: 700 over three tabs gives 234 each, 702 in
    // all.
    return ui::Size{std::ceil(collection.bounds().width() / count), collection.bounds().height()};
  }
  void didSelectItem(ui::CollectionView&, ui::IndexPath path) override {
    const auto index = static_cast<std::size_t>(path.item());
    if (index >= picker_.bookingWindows_.size()) return;
    // Stored before the delegate is told, so a reload started by the delegate already finds the
    // new selection.
    MTArseCellStateMaintainer::sharedStateMaintainer().addSelectedDayPickerIndexPath(path, picker_.bookingID_);
    if (auto delegate = picker_.delegate()) {
      delegate->pendingDayPickerView(picker_, picker_.bookingWindows_[index].day, path);
    }
  }

 private:
  MTPendingBookingDayPickerView& picker_;
};

MTPendingBookingDayPickerView::MTPendingBookingDayPickerView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MTPendingBookingDayPickerView> MTPendingBookingDayPickerView::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTPendingBookingDayPickerView>(frame);
  view->setup();
  return view;
}

void MTPendingBookingDayPickerView::setup() {
  const ui::Rect frame = this->frame();
  setAutoresizingMask(A::FlexibleWidth);
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::ScrollDirection::Horizontal;
  // No spacing, because the tab widths are computed to fill the row on their own.
  layout->minimumInteritemSpacing = 0;
  layout->minimumLineSpacing = 0;
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, frame.width(), frame.height()}, layout);
  collectionView_->setAutoresizingMask(A::FlexibleWidth);
  collectionView_->setBackgroundColor(ui::Color::white());
  collectionView_->setScrollEnabled(false);
  collectionView_->registerCell(MTPendingBookingDayPickerCollectionViewCell::reuseIdentifier(),
                                [] { return MTPendingBookingDayPickerCollectionViewCell::create(); });
  // Kept in a field so the source lives as long as the picker; the collection gets the same object
  // as delegate and data source.
  source_ = std::make_shared<Source>(*this);
  collectionView_->setDelegate(source_);
  collectionView_->setDataSource(source_);
  addSubview(collectionView_);
}

// Equal windows return early without a reload. Cells look up the selection by booking identifier
// while they are filled and setBookingID does not reload, so set the identifier first.
void MTPendingBookingDayPickerView::setBookingWindows(const std::vector<MTPossibleTimeDO>& windows) {
  if (windows == bookingWindows_) return;
  bookingWindows_ = windows;
  collectionView_->reloadData();
}

// Up to three tabs have room for the full weekday, such as Monday; from four on the short form,
// such as Mon, is used. The language follows the current locale and the day the system time zone.
std::string MTPendingBookingDayPickerView::weekDayStringFromDate(foundation::Date date, std::size_t elementCount) const {
  foundation::DateFormatter formatter(elementCount < 4 ? "EEEE" : "EE", foundation::Locale::current(),
                                      foundation::TimeZone::system());
  return MTBookingStyle::upperName(formatter.string(date));
}

// Same limit as for the weekday: three tabs show the full month name, four show it shortened.
std::string MTPendingBookingDayPickerView::dateStringFromDate(foundation::Date date, std::size_t elementCount) const {
  foundation::DateFormatter formatter(elementCount < 4 ? "MMMM d, yyyy" : "MMM d, yyyy", foundation::Locale::current(),
                                      foundation::TimeZone::system());
  return formatter.string(date);
}

void MTPendingBookingDayPickerView::layoutSubviews() {
  ui::View::layoutSubviews();
  collectionView_->setFrame({0, 0, frame().width(), frame().height()});
  // Tab widths derive from the collection's width, so the layout has to ask for them again after
  // the frame changes.
  if (auto layout = collectionView_->collectionViewLayout()) layout->invalidateLayout();
}
