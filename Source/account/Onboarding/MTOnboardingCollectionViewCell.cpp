/*
 * Builds a tour page in code and lays out its illustration above a done button. The registered
 * builder creates the cell and then calls awakeFromNib, which adds the subviews and runs setup.
 * The content view keeps the subviews alive while the cell holds weak pointers, so users of those
 * pointers lock and check them first. The button starts hidden, and a tap on it is passed to the
 * delegate together with the cell.
 */
#include "Source/account/Onboarding/MTOnboardingCollectionViewCell.h"

#include <algorithm>
#include <cairo.h>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"

namespace {
constexpr double kDoneButtonHeight = 50;
constexpr double kDoneButtonWidth = 240;
constexpr double kBottomMargin = 20;
constexpr double kGap = 16;
constexpr double kSideMargin = 16;

// Any idiom other than Pad counts as a phone, so a new idiom would get the phone cell.
bool phoneFile() { return ui::Application::shared().idiom() != ui::UserInterfaceIdiom::Pad; }
}  // namespace

std::string MTOnboardingCollectionViewCell::nibName() {
  return phoneFile() ? "MTOnboardingCollectionViewCell_iPhone" : "MTOnboardingCollectionViewCell";
}

void MTOnboardingCollectionViewCell::registerNibs() {
  for (const bool phone : {false, true}) {
    // Both names are registered whatever the device, so either can be loaded. The flag is captured
    // by value because the builder outlives this loop pass.
    ui::Nib::registerNib(phone ? "MTOnboardingCollectionViewCell_iPhone" : "MTOnboardingCollectionViewCell",
                         [phone](const std::shared_ptr<void>&) -> std::vector<std::shared_ptr<ui::View>> {
                           auto cell = std::make_shared<MTOnboardingCollectionViewCell>(phone);
                           // Runs after make_shared because setup asks the cell for a shared
                           // pointer to itself, which needs an existing owner; the constructor
                           // would be too early.
                           cell->awakeFromNib();
                           return {cell};
                         });
  }
}

MTOnboardingCollectionViewCell::MTOnboardingCollectionViewCell(bool phone) : phone_(phone) {
  setReuseIdentifier(reuseIdentifier());
}

void MTOnboardingCollectionViewCell::awakeFromNib() {
  auto content = contentView();
  auto imageview = std::make_shared<ui::ImageView>();
  imageview->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(imageview);
  // Stored weakly after addSubview: once the local pointer goes out of scope, the content view is
  // what keeps the image view alive.
  imageview_ = imageview;
  auto done = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, 0, kDoneButtonWidth, kDoneButtonHeight});
  done->setAccessibilityIdentifier("onboarding_done");
  content->addSubview(done);
  doneButton_ = done;
  setup();
}

void MTOnboardingCollectionViewCell::setup() {
  auto done = doneButton();
  if (!done) return;
  done->addTarget(sharedAs<MTOnboardingCollectionViewCell>(), &MTOnboardingCollectionViewCell::didTapDoneButton,
                  ui::ControlEvent::TouchUpInside);
  done->setTitle(KVLocalizedString("onboarding_all_done"));
  done->titleLabel()->setFont(UIFontRedemption1::MTBoldFontWithSize(24));
  done->setTitleColor(ui::Color::white());
  done->setTitleColor(ui::Color::lightGray(), ui::ControlState::Highlighted | ui::ControlState::Selected);
  done->setBackgroundImage(buttonBackgroundImage());
  done->setBackgroundImage(selectedButtonBackgroundImage(), ui::ControlState::Highlighted);
  // Stays hidden until setShowDoneButton(true), so a page that is never told otherwise shows no
  // button.
  done->setHidden(true);
}

void MTOnboardingCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const auto bounds = contentView()->bounds();
  // Measured from the bottom edge: a content height of 700 puts the button's top at 700 - 20 - 50
  // = 630.
  const double buttonTop = bounds.height() - kBottomMargin - kDoneButtonHeight;
  if (auto done = doneButton()) {
    // Rounding keeps the left edge on a whole point: a width of 375 gives (375 - 240) / 2 = 67.5,
    // which becomes 68.
    done->setFrame({std::round((bounds.width() - kDoneButtonWidth) / 2), buttonTop, kDoneButtonWidth, kDoneButtonHeight});
  }
  if (auto pictures = imageview()) {
    // The illustration fills what the header and the button (or the bar) leave of the page.
    const double top = std::max(0.0, topInset_) + kGap;
    const double side = phone_ ? kSideMargin : 0;
    // The button's strip is reserved even while the button is hidden, so the picture keeps one
    // size across pages. With buttonTop 630 and an inset of 225, top is 241 and the height 630 -
    // 16 - 241 = 373. The clamp stops a small or still empty cell from producing a negative
    // height.
    const double height = std::max(0.0, buttonTop - kGap - top);
    pictures->setFrame({side, top, std::max(0.0, bounds.width() - 2 * side), height});
  }
}

std::shared_ptr<ui::Image> MTOnboardingCollectionViewCell::image() const {
  auto imageview = imageview_.lock();
  return imageview ? imageview->image() : nullptr;
}

void MTOnboardingCollectionViewCell::setImage(std::shared_ptr<ui::Image> image) {
  if (auto imageview = imageview_.lock()) imageview->setImage(std::move(image));
}

bool MTOnboardingCollectionViewCell::isDoneButtonShown() const {
  auto done = doneButton_.lock();
  return done && !done->isHidden();
}

void MTOnboardingCollectionViewCell::setShowDoneButton(bool show) {
  if (auto done = doneButton_.lock()) done->setHidden(!show);
}

void MTOnboardingCollectionViewCell::setTopInset(double inset) {
  // Kept as given; layoutSubviews treats a negative inset as 0. The new value shows after the next
  // layout pass.
  topInset_ = inset;
  setNeedsLayout();
}

void MTOnboardingCollectionViewCell::didTapDoneButton(ui::Control& sender) {
  auto listener = delegate();
  auto button = std::dynamic_pointer_cast<ui::Button>(sender.sharedAs<ui::Control>());
  // The delegate is held weakly, so a tap after it has gone is dropped, as is one from a sender
  // that is not a button.
  if (listener && button) listener->onboardingCollectionViewCell(*this, *button);
}

std::shared_ptr<ui::Image> MTOnboardingCollectionViewCell::imageWithColor(const ui::Color& color) {
  auto image = ui::Image::draw({3, 3}, false, 0, [color](cairo_t* cr) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_rectangle(cr, 0, 0, 3, 3);
    cairo_fill(cr);
  });
  // Caps of 1 on each side of a 3 pt image leave a 1 pt middle to stretch (3 - 1 - 1). As the fill
  // is one flat colour, stretching it to the button's size does not show.
  return image ? image->resizable({1, 1, 1, 1}) : nullptr;
}

std::shared_ptr<ui::Image> MTOnboardingCollectionViewCell::buttonBackgroundImage() {
  // The static is initialised on the first call and kept for the life of the process, so later
  // colour changes would not reach it.
  static const auto image = imageWithColor(UIColorMerchant::MTKolvaneGreenColor());
  return image;
}

std::shared_ptr<ui::Image> MTOnboardingCollectionViewCell::selectedButtonBackgroundImage() {
  static const auto image = imageWithColor(UIColorHex::colorWithHex(0x338A37));
  return image;
}
