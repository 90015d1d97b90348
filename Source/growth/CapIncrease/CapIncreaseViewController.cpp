/*
 * Edits a deal's cap increase by percent, by number of vouchers and by choice of options. Each
 * edit is turned into a presenter event, and the numbers on screen change when updateViewWithDO
 * brings back a display object. That object is kept in capDO_, from which the table callbacks
 * build their rows and cellSelected finds the option meant. The update button asks the presenter
 * to send; showResultWithDO then pushes the result screen or refreshes the one already on top.
 * This controller is also that screen's delegate, so retry and done come back here.
 */
#include "Source/growth/CapIncrease/CapIncreaseViewController.h"

#include <algorithm>
#include <charconv>

#include "Source/growth/CapIncrease/CapIncreaseError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/UIViewControllerJuncture.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;
// Holds the titles, the fields and the slider, whose lower edge is at 98 + 40 = 138. Moving them
// in viewDidLayoutSubviews may need a new value here.
constexpr double kAmountsHeight = 150;
constexpr double kButtonArea = 80;
// These identifiers tie the factories registered in loadView to the dequeue calls in cellForRow.
constexpr const char* kDealRow = "ruid_deal";
constexpr const char* kOptionRow = "ruid_option";
constexpr const char* kSingleOptionRow = "ruid_single_option";
}  // namespace

void CapIncreaseViewController::registerStoryboard() {
  // The initial scene is the cap screen inside its navigation controller (the result is pushed).
  ui::Storyboard::registerScene(
      kStoryboard, "CapIncreaseNavigation",
      [] { return ui::NavigationController::withRoot(std::make_shared<CapIncreaseViewController>()); }, true);
  // showResultWithDO pushes by this same storyboard and identifier, so the scene has to be
  // registered before the first result is shown.
  ui::Storyboard::registerScene(kStoryboard, CapIncreaseResultViewController::kSceneIdentifier,
                                [] { return std::make_shared<CapIncreaseResultViewController>(); });
}

// Reads "25" and "+25" as 25 and "-5" as -5; an empty text, a lone sign, a space or a letter gives
// nullopt. Callers do their own clamping, so negative and huge values do come out of here.
std::optional<std::int64_t> CapIncreaseViewController::wholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // The sign is stepped over by hand because from_chars does not accept a leading plus.
  std::size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const char* first = text.data() + start;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  // from_chars leaves value untouched on overflow, so without this branch a very long number would
  // read as 0. As the largest value, it is clamped to 100 percent by the callers that clamp.
  if (error == std::errc::result_out_of_range) {
    // Beyond any cap: as large as it gets, with its sign.
    value = std::numeric_limits<std::int64_t>::max();
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  // value lies between 0 and the int64 maximum, and the negative of that maximum still fits, so
  // the negation cannot overflow.
  return text[0] == '-' ? -value : value;
}

// Detaches the table, which others may still hold through tableView(), from a controller that is
// going away. tableView_ is null if the view was never loaded.
CapIncreaseViewController::~CapIncreaseViewController() {
  if (tableView_) {
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>());
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>());
  }
}

void CapIncreaseViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  // Created without a frame, like most controls here: viewDidLayoutSubviews sets the real ones.
  amountsView_ = std::make_shared<ui::View>();
  root->addSubview(amountsView_);
  percentTitleLabel_ = std::make_shared<ui::Label>();
  percentTitleLabel_->setTextAlignment(ui::TextAlignment::Center);
  amountsView_->addSubview(percentTitleLabel_);
  vouchersTitleLabel_ = std::make_shared<ui::Label>();
  vouchersTitleLabel_->setTextAlignment(ui::TextAlignment::Center);
  amountsView_->addSubview(vouchersTitleLabel_);
  percentTextField_ = std::make_shared<ui::TextField>();
  percentTextField_->setAccessibilityIdentifier("cap_percent");
  percentTextField_->setTextAlignment(ui::TextAlignment::Center);
  percentTextField_->setKeyboardType(ui::KeyboardType::NumberPad);
  amountsView_->addSubview(percentTextField_);
  vouchersTextField_ = std::make_shared<ui::TextField>();
  vouchersTextField_->setAccessibilityIdentifier("cap_vouchers");
  vouchersTextField_->setTextAlignment(ui::TextAlignment::Center);
  vouchersTextField_->setKeyboardType(ui::KeyboardType::NumberPad);
  amountsView_->addSubview(vouchersTextField_);
  percentSlider_ = std::make_shared<CapIncreaseSlider>();
  percentSlider_->setAccessibilityIdentifier("cap_slider");
  amountsView_->addSubview(percentSlider_);
  tableView_ = std::make_shared<ui::TableView>(root->bounds());
  tableView_->setAccessibilityIdentifier("cap_options");
  // Both identifiers build the same cell class; the string handed to the cell is what differs. The
  // copy in ruid is captured by value, as the factory runs after the loop.
  for (const char* identifier : {kOptionRow, kSingleOptionRow}) {
    const std::string ruid = identifier;
    tableView_->registerCell(ruid, [ruid](const std::string&) {
      auto cell = std::make_shared<CapIncreaseOptionTableViewCell>(ruid);
      cell->awakeFromNib();
      return cell;
    });
  }
  tableView_->registerCell(kDealRow, [](const std::string&) {
    auto cell = std::make_shared<CapIncreaseDealTableViewCell>(kDealRow);
    cell->awakeFromNib();
    return cell;
  });
  root->addSubview(tableView_);
  actionButton_ = std::make_shared<KVPrimaryButton>();
  actionButton_->setAccessibilityIdentifier("cap_update");
  actionButton_->addTarget(this, [this](ui::Control&) { updateCap(); }, ui::ControlEvent::TouchUpInside);
  root->addSubview(actionButton_);
  // Added last so that it lies above the other views; it gets the whole area of the screen in
  // viewDidLayoutSubviews.
  errorView_ = std::make_shared<ui::View>();
  errorLabel_ = std::make_shared<ui::Label>();
  errorLabel_->setNumberOfLines(0);
  errorLabel_->setTextAlignment(ui::TextAlignment::Center);
  errorView_->addSubview(errorLabel_);
  root->addSubview(errorView_);
}

void CapIncreaseViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  setTitle(KVLocalizedString("dealcap_edit_title"));
  auto self = sharedAs<CapIncreaseViewController>();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setEstimatedRowHeight(100);
  tableView_->setAllowsSelection(false);
  // The table owns the recognizer and this controller owns the table, so a strong capture would
  // form a cycle and neither would be freed.
  std::weak_ptr<CapIncreaseViewController> weakSelf = self;
  auto tap = std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
    if (auto screen = weakSelf.lock()) screen->view()->endEditing(true);
  });
  // Lets the touch go on to the cells. Otherwise a tap that ends editing could be taken away from
  // an option's select button.
  tap->setCancelsTouchesInView(false);
  tableView_->addGestureRecognizer(tap);
  percentTextField_->setDelegate(self);
  vouchersTextField_->setDelegate(self);
  percentSlider_->addTarget(this, [this](ui::Control&) { percentSliderValueChanged(); }, ui::ControlEvent::ValueChanged);
  // Must come before eventViewReady: if the presenter reports an error at once, a later hide would
  // cover it up.
  errorView_->setHidden(true);
  // Kept last, since the presenter may answer within this call, and by then the table and fields
  // need their delegates.
  if (auto owner = presenter()) owner->eventViewReady();
}

void CapIncreaseViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const double width = view()->width();
  const double height = view()->height();
  const double top = 0;
  amountsView_->setFrame(ui::Rect(0, top, width, kAmountsHeight));
  // Two equal columns: at width 400 the fields are 168 wide, at x 16 and x 216.
  const double half = width / 2;
  percentTitleLabel_->setFrame(ui::Rect(0, 12, half, 24));
  vouchersTitleLabel_->setFrame(ui::Rect(half, 12, half, 24));
  percentTextField_->setFrame(ui::Rect(16, 38, half - 32, 50));
  vouchersTextField_->setFrame(ui::Rect(half + 16, 38, half - 32, 50));
  const double sliderWidth = std::min(width - 32, 520.0);
  percentSlider_->setFrame(ui::Rect((width - sliderWidth) / 2, 98, sliderWidth, 40));
  const double tableTop = top + kAmountsHeight;
  // Takes the height between the amounts and the button strip: a view 700 high leaves 700 - 150 -
  // 80 = 470. The clamp gives 0 instead of a negative height.
  tableView_->setFrame(ui::Rect(0, tableTop, width, std::max(0.0, height - tableTop - kButtonArea)));
  const double buttonWidth = std::min(width - 32, 440.0);
  actionButton_->setFrame(ui::Rect((width - buttonWidth) / 2, height - kButtonArea + 16, buttonWidth, 48));
  errorView_->setFrame(ui::Rect(0, top, width, std::max(0.0, height - top)));
  errorLabel_->setFrame(ui::Rect(24, 40, std::max(0.0, width - 48), 120));
}

void CapIncreaseViewController::localize() {
  MTModuleViewController::localize();
  percentTitleLabel_->setText(KVLocalizedString("dealcap_edit_percent"));
  vouchersTitleLabel_->setText(KVLocalizedString("dealcap_edit_vouchers"));
  actionButton_->setTitle(KVLocalizedString("dealcap_edit_update"));
}

void CapIncreaseViewController::customize() {
  MTModuleViewController::customize();
  for (const auto& field : {percentTextField_, vouchersTextField_}) {
    field->setFont(F::MTLightFontWithSize(36));
    field->setTextColor(C::MTDarkGrayColor());
  }
  for (const auto& label : {percentTitleLabel_, vouchersTitleLabel_}) {
    label->setFont(F::MTRegularFontWithSize(18));
    label->setTextColor(C::MTMediumGrayColor());
  }
  errorLabel_->setFont(F::MTRegularFontWithSize(16));
  errorLabel_->setTextColor(C::MTDarkGrayColor());
  amountsView_->setBackgroundColor(C::MTBackgroundGrayColor());
  actionButton_->customize();
  if (capDO_) actionButton_->setEnabled(actionButton_->isEnabled());
}

// Writes the percent, the vouchers and the slider from one object so that they agree: 25 percent
// shows as "25" and puts the slider at 0.25. A null object leaves the screen as it was.
void CapIncreaseViewController::updateViewWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) {
  if (!capDO) return;
  percentTextField_->setText(std::to_string(capDO->percentIncrease()));
  vouchersTextField_->setText(std::to_string(capDO->unitsIncrease()));
  percentSlider_->setValue(static_cast<float>(capDO->percentIncrease()) / 100.0f);
  // Has to be set before reloadData, because the table callbacks read capDO_.
  capDO_ = capDO;
  // The update button works only when at least one option would gain one voucher or more, so a
  // percentage that yields nothing cannot be sent from here.
  const bool anyIncrease = std::any_of(capDO->options().begin(), capDO->options().end(),
                                       [](const auto& option) { return option->increase() >= 1; });
  actionButton_->setEnabled(anyIncrease);
  tableView_->reloadData();
}

void CapIncreaseViewController::showLoading(bool loading) {
  if (loading) {
    KXProgressHUD::show();
  } else {
    KXProgressHUD::dismiss();
  }
}

void CapIncreaseViewController::showError(const MTAbstractError& error) {
  // Only the cap's own errors replace the editor with a message; others take the base class's way
  // and leave the controls visible.
  if (!CapIncreaseError::isCapIncreaseError(error)) {
    MTModuleViewController::showError(error);
    return;
  }
  errorLabel_->setText(error.localizedFailureReason().value_or(""));
  errorView_->setHidden(false);
  tableView_->setHidden(true);
  amountsView_->setHidden(true);
  actionButton_->setHidden(true);
}

// The top of the navigation stack decides. With this editor on top, a result screen is pushed;
// with a result screen already there, as after a retry, it is updated in place and no second one
// is stacked. With another screen on top, or no navigation controller, nothing happens.
void CapIncreaseViewController::showResultWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) {
  auto navigation = navigationController();
  if (!navigation) return;
  auto top = navigation->topViewController();
  if (top.get() == this) {
    std::weak_ptr<CapIncreaseViewController> weakSelf = sharedAs<CapIncreaseViewController>();
    UIViewControllerJuncture::pushViewControllerWithIdentifier(
        sharedAs<ui::ViewController>(), std::string(CapIncreaseResultViewController::kSceneIdentifier),
        std::string(kStoryboard),
        [weakSelf, capDO](const std::shared_ptr<ui::ViewController>& controller,
                          const std::optional<foundation::DomainError>&) {
          // The callback holds the editor weakly and also gives up if the controller handed over
          // is not the result screen, as it would be for a null pointer.
          auto self = weakSelf.lock();
          auto result = std::dynamic_pointer_cast<CapIncreaseResultViewController>(controller);
          if (!self || !result) return;
          // Only stores the object; the result screen draws it in its viewWillAppear.
          result->setCapDO(capDO);
          result->setDelegate(self);
          // Both screens share one bar button item, so the result screen's left button and
          // didTapDone lead to the same action.
          result->navigationItem()->setLeftBarButtonItem(self->navigationItem()->leftBarButtonItem());
        });
    return;
  }
  if (auto result = std::dynamic_pointer_cast<CapIncreaseResultViewController>(top)) result->setupWithDO(capDO);
}

// The percent field as a fraction for the presenter: "45" gives 0.45, "150" gives 1 and unreadable
// text gives 0.
float CapIncreaseViewController::percentFraction() const {
  const auto number = wholeNumber(percentTextField_->text());
  // Whole percentages from 0 to 100.
  return number ? static_cast<float>(std::clamp<std::int64_t>(*number, 0, 100)) / 100.0f : 0.0f;
}

void CapIncreaseViewController::percentSliderValueChanged() {
  tracker_.sliderChange();
  // The slider already works in the 0 to 1 fraction that updateViewWithDO writes, so its value is
  // passed on unscaled and unrounded.
  if (auto owner = presenter()) owner->eventUpdateWithPercent(percentSlider_->value());
}

void CapIncreaseViewController::updateCap() {
  const auto number = wholeNumber(percentTextField_->text());
  // Tracks the number as typed, without clamping, or nullopt if the text is not a whole number. It
  // is read before the update starts, which may rewrite the field.
  tracker_.trackDone(number ? std::optional<long long>(*number) : std::nullopt);
  // No amounts are passed: the presenter works from the edits it was told about earlier.
  if (auto owner = presenter()) owner->eventPerformUpdate();
}

// Works out what the text would become, reports that number and refuses the edit, so the field
// changes only when a display object comes back. Adding "0" to "25" makes "250", which is reported
// as 1.0; deleting the last digit leaves an empty text, reported as 0.
bool CapIncreaseViewController::shouldChangeCharactersInRange(ui::TextField& field, ui::Range range,
                                                              const std::string& replacement) {
  // The text comes back through updateViewWithDO, never from the field itself.
  const std::u16string current = foundation::Text::toUtf16(field.text());
  // Range offsets count UTF-16 units, hence the conversion above. Both are cut to the text because
  // replace throws when the position lies past the end.
  const std::size_t location = std::min(range.location, current.size());
  const std::size_t length = std::min(range.length, current.size() - location);
  std::u16string updated = current;
  updated.replace(location, length, foundation::Text::toUtf16(replacement));
  const auto number = wholeNumber(foundation::Text::toUtf8(updated));
  auto owner = presenter();
  if (&field == percentTextField_.get()) {
    if (owner) {
      // Clamped as an integer before the conversion to float, so a huge number ends at 100 and a
      // negative one at 0.
      const std::int64_t percent = number ? std::clamp<std::int64_t>(*number, 0, 100) : 0;
      owner->eventUpdateWithPercent(static_cast<float>(percent) / 100.0f);
    }
    tracker_.percentChange();
  } else if (&field == vouchersTextField_.get()) {
    // Vouchers have a floor of 0 but no upper limit here.
    if (owner) owner->eventUpdateWithUnits(number ? std::max<std::int64_t>(*number, 0) : 0);
    tracker_.totalChange();
  }
  // Returning true would let the field apply the edit as well, on top of the text written by
  // updateViewWithDO.
  return false;
}

void CapIncreaseViewController::cellSelected(CapIncreaseOptionTableViewCell& cell, bool selected) {
  const auto path = tableView_->indexPathForCell(&cell);
  // Row 0 is the deal, not an option. A cell the table no longer places has no path and is
  // ignored.
  if (!path || !capDO_ || path->row < 1) return;
  const auto index = static_cast<std::size_t>(path->row - 1);
  if (index >= capDO_->options().size()) return;
  // A copy, because the presenter's answer may replace capDO_ while the event is still being
  // handled.
  const std::string optionId = capDO_->options()[index]->identifier();
  // The percentage on screen goes along with the option, so switching one on or off is reported
  // together with the current amount.
  const float fraction = percentFraction();
  if (auto owner = presenter()) {
    if (selected) {
      owner->eventUpdateWithPercentEnablingOption(fraction, optionId);
    } else {
      owner->eventUpdateWithPercentDisablingOption(fraction, optionId);
    }
  }
  tracker_.selectionChange(selected);
}

// Ends editing when a scroll begins, as the tap recognizer does for a tap on the table.
void CapIncreaseViewController::scrollViewWillBeginDragging(ui::ScrollView&) { view()->endEditing(true); }

// Sends again while the result screen stays on top; the new outcome reaches it through
// showResultWithDO. Unlike updateCap, this does not call trackDone.
void CapIncreaseViewController::didTapRetry() {
  if (auto owner = presenter()) owner->eventPerformUpdate();
}

void CapIncreaseViewController::didTapDone() {
  // Acts as if the left bar button had been tapped, so closing has a single route. Without such an
  // item nothing happens.
  if (auto item = navigationItem()->leftBarButtonItem()) item->tap();
}

int CapIncreaseViewController::numberOfRows(ui::TableView&, int) {
  // The options plus the deal row, or nothing before the first display object arrives.
  return capDO_ ? static_cast<int>(capDO_->options().size()) + 1 : 0;
}

std::optional<double> CapIncreaseViewController::heightForRow(ui::TableView&, ui::IndexPath p) {
  return p.row == 0 ? CapIncreaseDealTableViewCell::kHeight : CapIncreaseOptionTableViewCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> CapIncreaseViewController::cellForRow(ui::TableView& t, ui::IndexPath p) {
  if (!capDO_) return nullptr;
  if (p.row == 0) {
    auto cell = std::dynamic_pointer_cast<CapIncreaseDealTableViewCell>(t.dequeueReusableCell(kDealRow, p));
    if (cell) {
      cell->titlelLabel()->setText(capDO_->title());
      cell->layoutIfNeeded();
    }
    return cell;
  }
  const auto index = static_cast<std::size_t>(p.row - 1);
  // Guards against a row requested for an older, longer list.
  if (index >= capDO_->options().size()) return nullptr;
  const auto& option = capDO_->options()[index];
  // A lone option has its own identifier; with two or more, all rows share the other one.
  const char* ruid = capDO_->options().size() == 1 ? kSingleOptionRow : kOptionRow;
  auto cell = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(t.dequeueReusableCell(ruid, p));
  if (!cell) return nullptr;
  // Cells are reused, so the title, the state and the identifier below are set anew on each
  // request.
  cell->titlelLabel()->setText(option->title());
  switch (option->increaseStatus()) {
    case IncreaseStatus::failed:
      cell->setupFailed(*option);
      break;
    case IncreaseStatus::unknown:
      cell->setupUnknown(*option);
      break;
    case IncreaseStatus::changed:
      cell->setupChanged(*option);
      break;
    case IncreaseStatus::earlier:
      cell->setupEarlier(*option);
      break;
    case IncreaseStatus::done:
      cell->setupDone(*option);
      break;
    default:
      // Only this state gets the controller as delegate, so only these cells are given a way to
      // reach cellSelected. The pointer is weak because the controller already owns the table that
      // holds the cells.
      cell->setupEditable(*option, std::weak_ptr<CapIncreaseOptionTableViewCellDelegate>(
                                       sharedAs<CapIncreaseViewController>()));
      break;
  }
  cell->selectedButton()->setAccessibilityIdentifier("cap_option_select_" + option->identifier());
  cell->layoutIfNeeded();
  return cell;
}
