/*
 * Builds the customer name search screen and keeps its field, list and messages in step with each
 * other. Typed text goes to the presenter, which answers through the show and hide methods; a
 * tapped row goes back to it as the chosen customer. results_ feeds the list and decides whether
 * the list or the label in its place is visible, so it changes before each reload.
 * placeholderBottom_ and topMessageBottom_ hold positions that the layout pass reads, while
 * searchTermLengthWatermark_ remembers the longest text typed, for tracking. The views exist only
 * after loadView.
 */
#include "Source/redemption/Redeem/MTRedeemNameViewController.h"

#include <algorithm>

#include "Source/redemption/Redeem/MTRedeemFieldStyle.h"
#include "Source/redemption/Redeem/MTRedeemUserCell.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace {

// With these values the field spans y 110 to 160, the intro label 200 to 222, and the list starts
// at 229.
constexpr double kBannerHeight = 44;
constexpr double kFieldTop = 110;
constexpr double kFieldHeight = 50;
constexpr double kIntroGap = 40;
constexpr double kIntroHeight = 22;

double marginFor(double width) { return width >= 500 ? 40 : 20; }

// Counts code points, not bytes, so a letter stored in several bytes adds one to the tracked
// length.
std::size_t lengthOf(const std::string& text) { return ui::text::codePoints(text).size(); }

}  // namespace

void MTRedeemNameViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  nameTextField_ = std::make_shared<ui::TextField>();
  nameTextField_->setAccessibilityIdentifier("redemption_name_field");
  nameTextField_->setAutocapitalizationType(ui::AutocapitalizationType::Words);
  nameTextField_->setReturnKeyType(ui::ReturnKeyType::Search);
  placeholderLabel_ = std::make_shared<ui::Label>();
  // The label lies over the field at rest; without this it would take the touches meant for the
  // field.
  placeholderLabel_->setUserInteractionEnabled(false);
  bottomLineView_ = std::make_shared<ui::View>();
  bottomLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  errorLabel_ = std::make_shared<ui::Label>();
  errorLabel_->setNumberOfLines(0);
  errorLabel_->setHidden(true);
  activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  activityIndicator_->setHidesWhenStopped(true);
  resultsIntroLabel_ = std::make_shared<ui::Label>();
  resultsLineView_ = std::make_shared<ui::View>();
  noResultsLabel_ = std::make_shared<ui::Label>();
  noResultsLabel_->setTextAlignment(ui::TextAlignment::Center);
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{}, collectionViewLayout_);
  collectionView_->setBackgroundColor(ui::Color::white());
  collectionView_->setAllowsMultipleSelection(false);
  collectionView_->registerCell(MTRedeemUserCell::kReuseIdentifier, [] { return MTRedeemUserCell::create(); });
  topMessageView_ = std::make_shared<ui::View>();
  topMessageLabel_ = std::make_shared<ui::Label>();
  topMessageLabel_->setTextAlignment(ui::TextAlignment::Center);
  topMessageView_->addSubview(topMessageLabel_);
  topMessageView_->setHidden(true);
  // Added from back to front: the placeholder must come after the field it covers, and the banner
  // last so that it lies above the rest.
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{
           nameTextField_, placeholderLabel_, bottomLineView_, activityIndicator_, errorLabel_, resultsIntroLabel_,
           resultsLineView_, collectionView_, noResultsLabel_, topMessageView_}) {
    root->addSubview(v);
  }
  auto self = sharedAs<MTRedeemNameViewController>();
  nameTextField_->setDelegate(self);
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  // The controller owns the field, so a strong reference in the field's action would keep both
  // alive for good.
  std::weak_ptr<MTRedeemNameViewController> weak = self;
  nameTextField_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto s = weak.lock()) s->mt_textChanged();
      },
      ui::ControlEvent::EditingChanged);
  mt_updateListVisibility();
}

void MTRedeemNameViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  const double margin = marginFor(bounds.width());
  const double width = std::max(0.0, bounds.width() - 2 * margin);
  // The field gives up 32 points for the spinner: at a screen width of 320 the margin is 20, the
  // field runs from 20 to 268 and the spinner from 274 to 294, inside the right edge at 300.
  const ui::Rect field{margin, kFieldTop, std::max(0.0, width - 32), kFieldHeight};
  nameTextField_->setFrame(field);
  // Uses the stored distance, so a layout pass during editing leaves the placeholder floating
  // instead of dropping it onto the text.
  placeholderLabel_->setFrame(MTRedeemFieldStyle::placeholderFrame(field, placeholderBottom_));
  bottomLineView_->setFrame({margin, field.maxY() + 1, width, 1});
  activityIndicator_->setFrame({field.maxX() + 6, field.midY() - 10, 20, 20});
  const double errorHeight = std::max(24.0, errorLabel_->sizeThatFits({width, 200}).height);
  errorLabel_->setFrame({margin, field.maxY() + 8, width, errorHeight});
  const double introTop = field.maxY() + kIntroGap;
  resultsIntroLabel_->setFrame({margin, introTop, width, kIntroHeight});
  resultsLineView_->setFrame({margin, introTop + kIntroHeight + 6, width, 1});
  const double listTop = introTop + kIntroHeight + 7;
  collectionView_->setFrame({margin - MTRedeemUserCell::kTextInset, listTop, width + 2 * MTRedeemUserCell::kTextInset,
                             std::max(0.0, bounds.height() - listTop)});
  noResultsLabel_->setFrame({margin, listTop + 20, width, 30});
  // Shown, the banner starts at 44 - 44 + 12 = 12. With the distance back at 0 it starts at -32.
  topMessageView_->setFrame({margin, topMessageBottom_ - kBannerHeight + 12, width, kBannerHeight});
  topMessageLabel_->setFrame(topMessageView_->bounds().insetBy(8, 0));
}

void MTRedeemNameViewController::localize() {
  placeholderLabel_->setText(KVLocalizedString("redemption_customer_name"));
  resultsIntroLabel_->setText(KVLocalizedUppercase(KVLocalizedString("redemption_matching_customer")));
  // While a search runs the label carries the searching text, which must not be replaced with the
  // no-results text.
  if (activityIndicator_->isHidden()) noResultsLabel_->setText(KVLocalizedString("general_no_results_found"));
  topMessageLabel_->setText(KVLocalizedString("redemption_redemption_success"));
}

void MTRedeemNameViewController::customize() {
  MTModuleViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  // A floating placeholder has the small-button style from the focused state; applying the resting
  // style here would undo it.
  if (placeholderBottom_ <= 0) UILabelStyle::applyPlaceholderStyle(*placeholderLabel_);
  nameTextField_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  nameTextField_->setFont(UIFontRedemption1::MTLightFontWithSize(30));
  errorLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(18));
  errorLabel_->setTextColor(UIColorMerchant::MTOrangeColor());
  resultsLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  collectionViewLayout_->minimumLineSpacing = 0;
  resultsIntroLabel_->setFont(UIFontRedemption1::MTBoldFontWithSize(15));
  resultsIntroLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  noResultsLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(18));
  noResultsLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  topMessageView_->layer()->setBorderWidth(1);
  topMessageView_->layer()->setBorderColor(UIColorMerchant::MTKolvaneGreenColor());
  topMessageView_->setBackgroundColor(ui::Color::white());
  UILabelStyle::applySuccessStyle(*topMessageLabel_);
  topMessageLabel_->setTextAlignment(ui::TextAlignment::Center);
}

std::optional<std::vector<std::string>> MTRedeemNameViewController::incompatibleFloatingActionButtonOptions() const {
  return std::vector<std::string>{"but_redeem"};
}

void MTRedeemNameViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  errorLabel_->setHidden(true);
  activityIndicator_->stopAnimating();
  if (!mt_bannerShowing()) {
    mt_focusedState();
    // The keyboard is raised only when there is no list for it to cover.
    if (!results_ || results_->empty()) nameTextField_->becomeFirstResponder();
  } else {
    // A redemption has just ended: start over.
    nameTextField_->setText("");
    // Otherwise the length of the name just redeemed would carry over into the next CLEAR event.
    searchTermLengthWatermark_ = 0;
    mt_clearList();
    mt_restingState();
  }
  if (auto presenter = this->presenter()) presenter->eventUpdateView();
}

void MTRedeemNameViewController::touchesBegan(const ui::Touch&) { nameTextField_->resignFirstResponder(); }

void MTRedeemNameViewController::willMoveToParentViewController(const std::shared_ptr<ui::ViewController>& parent) {
  // A null parent while one is still set means removal, which is tracked as a mode switch. The
  // check comes before the base method is told of the change.
  if (!parent && parentViewController()) mt_sendModeSwitchDropOff();
  MTModuleViewController::willMoveToParentViewController(parent);
}

void MTRedeemNameViewController::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                           double duration) {
  MTModuleViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  // Row width follows the collection's width, so sizes worked out before the rotation no longer
  // fit.
  collectionViewLayout_->invalidateLayout();
  view()->setNeedsUpdateConstraints();
}

bool MTRedeemNameViewController::dismissModalView() {
  mt_sendModeSwitchDropOff();
  return MTModuleViewController::dismissModalView();
}

void MTRedeemNameViewController::mt_sendModeSwitchDropOff() {
  // There is no field yet if the controller is removed before its view was loaded.
  if (!nameTextField_) return;
  const std::size_t length = lengthOf(nameTextField_->text());
  if (length == 0) return;
  Tracking::GASendEventWithCategory("REDEMPTION", "RBN_DROP_OFF", std::string("MODE_SWITCH"),
                                    static_cast<long long>(length));
}

// MARK: MTRedeemNameViewProtocol

void MTRedeemNameViewController::useViewSettings(const MTRedeemViewSettingsDO&) {}

void MTRedeemNameViewController::showActivityIndicator() {
  // Clearing the list also brings the label into view, which then shows the searching text.
  mt_clearList();
  activityIndicator_->startAnimating();
  noResultsLabel_->setText(KVLocalizedString("general_searching"));
}

void MTRedeemNameViewController::hideActivityIndicator() {
  activityIndicator_->stopAnimating();
  noResultsLabel_->setText(KVLocalizedString("general_no_results_found"));
}

void MTRedeemNameViewController::showProgress() { KXProgressHUD::show(); }

void MTRedeemNameViewController::hideProgress() { KXProgressHUD::dismiss(); }

void MTRedeemNameViewController::showError(const MTAbstractError& error) {
  MTRedeemFieldStyle::error(*placeholderLabel_, *bottomLineView_);
  // An error without a message still counts as showing, because mt_errorShowing looks at the
  // label's visibility and not at its text.
  errorLabel_->setText(error.suggestedMessage().value_or(""));
  errorLabel_->setHidden(false);
  view()->setNeedsLayout();
}

void MTRedeemNameViewController::showSuccessMessage() {
  // viewDidLayoutSubviews turns this distance into the banner's frame, so a layout pass must
  // follow.
  topMessageBottom_ = kBannerHeight;
  topMessageView_->setHidden(false);
  view()->setNeedsLayout();
}

void MTRedeemNameViewController::showRedeemUsers(const std::vector<MTRedeemUserDO>& users, const std::string&) {
  // The data source methods read results_, so it is replaced before the reload asks them.
  results_ = users;
  collectionView_->reloadData();
  mt_updateListVisibility();
}

// MARK: Typing

void MTRedeemNameViewController::mt_textChanged() {
  const std::string text = nameTextField_->text();
  // Each edit is passed on, an emptied field included; the interactor holds a search back until
  // typing pauses.
  if (auto presenter = this->presenter()) presenter->eventUpdateVouchersQuery(text, false);
  if (mt_errorShowing()) mt_clearError();
  const std::size_t length = lengthOf(text);
  // The watermark is the greatest length since the field was last empty. Typing Anna, deleting
  // down to An and then to nothing reports 4, not 2, and counting starts again from 0.
  if (length == 0 && searchTermLengthWatermark_ > 0) {
    Tracking::GASendEventWithCategory("REDEMPTION", "RBN_DROP_OFF", std::string("CLEAR"),
                                      static_cast<long long>(searchTermLengthWatermark_));
    searchTermLengthWatermark_ = 0;
  } else {
    searchTermLengthWatermark_ = std::max(searchTermLengthWatermark_, length);
  }
  if (text.empty()) mt_clearList();
}

bool MTRedeemNameViewController::textFieldShouldReturn(ui::TextField& field) {
  if (field.text().empty()) return false;
  if (auto presenter = this->presenter()) presenter->eventUpdateVouchersQuery(field.text(), true);
  // Editing ends with text in the field, so textFieldDidEndEditing leaves the list and the
  // floating placeholder alone.
  field.resignFirstResponder();
  return false;
}

void MTRedeemNameViewController::textFieldDidBeginEditing(ui::TextField&) {
  if (mt_bannerShowing()) mt_hideBanner();
  // Entering the field again does not remove an error's orange look; the next change of text does.
  if (!mt_errorShowing()) mt_focusedState();
}

void MTRedeemNameViewController::textFieldDidEndEditing(ui::TextField& field) {
  // Text left in the field keeps the placeholder above it; resting would lay the label over that
  // text.
  if (!field.text().empty()) return;
  if (mt_errorShowing()) errorLabel_->setHidden(true);
  mt_clearList();
  mt_restingState();
}

// MARK: States

bool MTRedeemNameViewController::mt_errorShowing() const { return !errorLabel_->isHidden(); }

void MTRedeemNameViewController::mt_clearError() {
  errorLabel_->setHidden(true);
  // The error look only recoloured the label and the line, so applying the state anew brings back
  // both style and colour.
  if (nameTextField_->isFirstResponder()) {
    mt_focusedState();
  } else {
    mt_restingState();
  }
}

void MTRedeemNameViewController::mt_clearList() {
  results_.reset();
  collectionView_->reloadData();
  mt_updateListVisibility();
}

void MTRedeemNameViewController::mt_updateListVisibility() {
  // A missing list and an empty one are treated alike: both show the label.
  const bool hasUsers = results_ && !results_->empty();
  collectionView_->setHidden(!hasUsers);
  noResultsLabel_->setHidden(hasUsers);
}

void MTRedeemNameViewController::mt_hideBanner() {
  topMessageBottom_ = 0;
  topMessageView_->setHidden(true);
  view()->setNeedsLayout();
}

void MTRedeemNameViewController::mt_focusedState() {
  // The constant height is passed because this can run before the first layout, when the field's
  // own frame is still empty. The distance is stored all the same, and the layout pass then uses
  // it.
  MTRedeemFieldStyle::focus(*placeholderLabel_, *bottomLineView_, *nameTextField_, placeholderBottom_, kFieldHeight);
}

void MTRedeemNameViewController::mt_restingState() {
  MTRedeemFieldStyle::rest(*placeholderLabel_, *bottomLineView_, *nameTextField_, placeholderBottom_);
}

// MARK: The list

int MTRedeemNameViewController::numberOfItems(ui::CollectionView&, int) {
  return results_ ? static_cast<int>(results_->size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> MTRedeemNameViewController::cellForItem(ui::CollectionView& collection,
                                                                               ui::IndexPath path) {
  auto cell = std::dynamic_pointer_cast<MTRedeemUserCell>(
      collection.dequeueReusableCell(MTRedeemUserCell::kReuseIdentifier, path));
  // A path outside the current results leaves the cell without new text instead of reading past
  // the end.
  if (cell && results_ && path.item() >= 0 && path.item() < static_cast<int>(results_->size())) {
    cell->setText((*results_)[static_cast<std::size_t>(path.item())].formattedName());
  }
  return cell;
}

void MTRedeemNameViewController::didSelectItem(ui::CollectionView& collection, ui::IndexPath path) {
  collection.deselectItem(path, false);
  if (!results_ || path.item() < 0 || path.item() >= static_cast<int>(results_->size())) return;
  nameTextField_->resignFirstResponder();
  // A copy, because results_ may be replaced or cleared during the presenter's call while these
  // names are still in use.
  const MTRedeemUserDO user = (*results_)[static_cast<std::size_t>(path.item())];
  if (auto presenter = this->presenter()) {
    // The address is left open here; the hash name goes along because two customers can share a
    // name.
    presenter->eventValidateWithFirstName(user.firstName(), user.lastName(), std::nullopt, user.hashName());
  }
}

std::optional<ui::Size> MTRedeemNameViewController::sizeForItem(ui::CollectionView& collection, ui::IndexPath) {
  // Rows take the collection's full width, so the flow layout puts one on each line.
  return ui::Size{collection.bounds().width(), MTRedeemUserCell::kRowHeight};
}

std::optional<ui::EdgeInsets> MTRedeemNameViewController::insetForSection(ui::CollectionView&, int) {
  return ui::EdgeInsets{};
}

std::optional<double> MTRedeemNameViewController::minimumLineSpacing(ui::CollectionView&, int) { return 0; }
