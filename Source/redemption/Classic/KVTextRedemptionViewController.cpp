/*
 * Runs a single text field that serves both for entering a code and for searching a name, and
 * hands the result to the parent container for validation. Each edit is judged in
 * shouldChangeCharactersInRange: text that may be a name starts a chain of voucher requests, whose
 * joined answer passes through searchAnswered to the list under the field; other text drops the
 * search. A pick from the list fills vouchersByName_, which validateCode prefers to the typed text
 * while byName_ holds. searchSequence_ ties an answer to the text that asked for it, and
 * resetCodeTextField brings the search state back to empty.
 */
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"

#include <algorithm>
#include <set>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"
#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"
#include "Source/redemption/Redeem/KVRedeemByNameHelper.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSStringAddon.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/MTListOfActionsViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/net/DataTask.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

namespace {

// Keyboard choices as stored through KVConfigurationManager. Neither is 0, because customize()
// reads 0 as no choice made yet and then picks a default.
constexpr long kNumberPad = 2;
constexpr long kFullKeyboard = 1;
// The error code of a cancelled request. searchAnswered stays quiet on it, since that search was
// called off and did not fail.
constexpr long kCancelledRequest = -999;
constexpr double kMargin = 20;
constexpr double kFieldHeight = 50;

KVConfigurationManager& configuration() { return KVConfigurationManager::sharedMananger(); }

void track(const std::string& action, const std::optional<std::string>& label = std::nullopt,
           std::optional<long long> value = std::nullopt) {
  Tracking::GASendEventWithCategory("REDEMPTION", action, label, value);
}

// Counts UTF-16 units, not UTF-8 bytes, so an accented letter does not make a name seem longer:
// "Zoë" is 3 here but 4 in bytes.
std::size_t lengthOf(const std::string& text) { return foundation::Text::utf16Length(text); }

}  // namespace

// MARK: View

KVTextRedemptionViewController::~KVTextRedemptionViewController() {
  // The observers are registered under this raw pointer, so they must go before the object does.
  // The request callbacks hold weak pointers, so an answer that still comes after the cancel finds
  // nothing to lock.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  if (namesTask_) namesTask_->cancel();
}

void KVTextRedemptionViewController::loadView() {
  KVViewController::loadView();
  auto root = view();
  manualView_ = std::make_shared<ui::ScrollView>();
  manualView_->setShowsHorizontalScrollIndicator(false);
  simulatedVoucherImageView_ = std::make_shared<ui::ImageView>(ui::Image::named("ic_voucher"));
  simulatedVoucherImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  // A faint picture of a voucher, where its code is printed.
  simulatedVoucherImageView_->setAlpha(0.12);
  enterCodeLabel_ = std::make_shared<ui::Label>();
  enterCodeLabel_->setNumberOfLines(0);
  enterCodeLabel_->setTextAlignment(ui::TextAlignment::Center);
  quickRedeemButton_ = KVButton::create<KVPrimaryButton>();
  quickRedeemButton_->setAccessibilityIdentifier("redemption_quick_redeem");
  validateButton_ = KVButton::create<KVButton>();
  validateButton_->setAccessibilityIdentifier("redemption_verify");
  swapKeyboardButton_ = std::make_shared<ui::Button>(ui::Rect{}, ui::ButtonType::Custom);
  swapKeyboardButton_->setAccessibilityIdentifier("redemption_swap_keyboard");
  swapKeyboardButton_->setImage(ui::Image::named("ic-keypad"));
  swapKeyboardButton_->setAccessibilityLabel(KVLocalizedString("accessibility_keyboard"));
  byNameErrorLabel_ = std::make_shared<ui::Label>();
  byNameErrorLabel_->setNumberOfLines(0);
  byNameErrorLabel_->setTextAlignment(ui::TextAlignment::Center);
  // Starts hidden and stays out of codeRedemptionViews_: it appears in place of those views when a
  // name finds nothing, so it is switched separately.
  byNameErrorLabel_->setHidden(true);
  searchActivityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  searchActivityIndicator_->setHidesWhenStopped(true);
  securityCodeTextField_ = KVNameCompletionTextField::create();
  securityCodeTextField_->setAccessibilityIdentifier("redemption_code_field");
  root->addSubview(manualView_);
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{simulatedVoucherImageView_, enterCodeLabel_,
                                                              quickRedeemButton_, validateButton_, byNameErrorLabel_}) {
    manualView_->addSubview(v);
  }
  // The field comes last: its name list hangs over the views below it.
  manualView_->addSubview(securityCodeTextField_);
  // The swap button and the spinner lie inside the field's frame at its right end, so they have to
  // be added after it to sit on top of it.
  manualView_->addSubview(swapKeyboardButton_);
  manualView_->addSubview(searchActivityIndicator_);
  codeRedemptionViews_ = {simulatedVoucherImageView_, enterCodeLabel_, quickRedeemButton_, validateButton_};

  // The buttons belong to this controller, so a strong pointer in their handlers would make a
  // cycle that keeps both alive. The raw this is passed as the target, while the handler itself
  // goes through the weak pointer.
  std::weak_ptr<KVTextRedemptionViewController> weak = sharedAs<KVTextRedemptionViewController>();
  auto on = [this, weak](const std::shared_ptr<ui::Button>& button, void (KVTextRedemptionViewController::*action)()) {
    button->addTarget(
        this,
        [weak, action](ui::Control&) {
          if (auto self = weak.lock()) ((*self).*action)();
        },
        ui::ControlEvent::TouchUpInside);
  };
  on(quickRedeemButton_, &KVTextRedemptionViewController::primaryAction);
  on(validateButton_, &KVTextRedemptionViewController::secondaryAction);
  on(swapKeyboardButton_, &KVTextRedemptionViewController::swapKeyboardAction);
}

void KVTextRedemptionViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  auto configurationObject = configuration().configuration();
  auto user = configurationObject ? configurationObject->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  // A missing configuration, user or merchant login leaves name search off, and
  // shouldChangeCharactersInRange then lets every edit through without a search.
  byNameEnabled_ = merchant && merchant->byNameEnabledValue();
  securityCodeTextField_->setCompletionDelegate(sharedAs<KVTextRedemptionViewController>());
  std::weak_ptr<KVTextRedemptionViewController> weak = sharedAs<KVTextRedemptionViewController>();
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, ui::kKeyboardDidShowNotification, [weak](const foundation::Notification& notification) {
        auto self = weak.lock();
        if (!self) return;
        if (auto frame = notification.userInfoValue<ui::Rect>(ui::kKeyboardFrameEndUserInfoKey)) self->keyboardDidShow(*frame);
      });
  // The screen takes the height the keyboard leaves, as it comes, goes and turns with the device.
  for (const char* name : {ui::kKeyboardWillShowNotification, ui::kKeyboardWillHideNotification}) {
    foundation::NotificationCenter::defaultCenter().addObserver(this, name, [weak](const foundation::Notification&) {
      // isViewLoaded() is asked first so that a keyboard notification does not reach for a view
      // that is not there yet.
      if (auto self = weak.lock(); self && self->isViewLoaded()) self->view()->setNeedsLayout();
    });
  }
}

// Converts the keyboard's frame into the view's own coordinates and measures from its top edge to
// the bottom of the view. A view 600 high with the keys starting at 350 gives 250. The clamp keeps
// a keyboard below the view at 0 and one that covers it all at the full height.
double KVTextRedemptionViewController::keyboardOverlap() {
  const auto& keyboard = ui::Application::shared().keyboard();
  auto root = view();
  if (!keyboard.isVisible() || !root->window()) return 0;
  const ui::Rect keys = root->convertRectFrom(keyboard.frame(), nullptr);
  return std::clamp(root->bounds().maxY() - keys.minY(), 0.0, root->bounds().height());
}

void KVTextRedemptionViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  const double shown = bounds.height() - keyboardOverlap();
  manualView_->setFrame({0, 0, bounds.width(), shown});
  const double width = std::max(0.0, bounds.width() - 2 * kMargin);
  const double labelHeight = enterCodeLabel_->sizeThatFits({width, 200}).height;
  // The buttons come under the help text, unless then the keyboard would cover them (a phone
  // on its side): then they come right under the field and the help text after them.
  const bool buttonsFirst = 24 + kFieldHeight + 14 + labelHeight + 16 + 48 > shown;
  double y = buttonsFirst ? 12 : 24;
  securityCodeTextField_->setFrame({kMargin, y, width, kFieldHeight});
  swapKeyboardButton_->setFrame({kMargin + width - 44, y + 3, 44, 44});
  searchActivityIndicator_->setFrame({kMargin + width - 34, y + 15, 20, 20});
  // A stopgap until keyboardDidShow measures the real room: the list may reach from the field's
  // lower edge to the bottom of the view. A height already set is kept, or each layout would undo
  // the measured one.
  if (securityCodeTextField_->completionsMaxHeight() <= 0) {
    securityCodeTextField_->setCompletionsMaxHeight(std::max(0.0, bounds.height() - y - kFieldHeight));
  }
  y += kFieldHeight + (buttonsFirst ? 12 : 14);
  // customize() takes the second button out of the view tree in some modes, so its superview tells
  // whether to split the row. In a width of 335 two buttons get (335 - 12) / 2 = 161.5 each, and
  // one alone gets 335.
  const bool twoButtons = validateButton_->superview() != nullptr;
  const double buttonWidth = twoButtons ? (width - 12) / 2 : width;
  // Moves y on by reference, so whether it is called before or after the label is placed decides
  // which of the two comes first.
  auto placeButtons = [&] {
    if (twoButtons) validateButton_->setFrame({kMargin, y, buttonWidth, 48});
    quickRedeemButton_->setFrame({twoButtons ? kMargin + buttonWidth + 12 : kMargin, y, buttonWidth, 48});
    y += 48 + (buttonsFirst ? 8 : 20);
  };
  if (buttonsFirst) placeButtons();
  enterCodeLabel_->setFrame({kMargin, y, width, labelHeight});
  // Takes the same top edge as the help text, because searchAnswered shows it instead of that
  // text.
  byNameErrorLabel_->setFrame({kMargin, y, width, byNameErrorLabel_->sizeThatFits({width, 300}).height});
  y += labelHeight + (buttonsFirst ? 20 : 16);
  if (!buttonsFirst) placeButtons();
  double bottom = std::max(y, byNameErrorLabel_->isHidden() ? 0.0 : byNameErrorLabel_->frame().maxY() + 20);
  if (simulatedVoucherImageView_->superview()) {
    // Measured against the full height, not the part above the keyboard, so the picture does not
    // shrink when the keyboard comes. In a view 600 high, y at 202 leaves 378 and the picture gets
    // its limit of 120; y at 520 leaves 60.
    simulatedVoucherImageView_->setFrame({kMargin, y, width, std::max(0.0, std::min(120.0, bounds.height() - y - 20))});
    bottom = std::max(bottom, simulatedVoucherImageView_->frame().maxY() + 20);
  }
  // Scrolls only when what it holds is taller than what the keyboard leaves.
  const double content = std::max(shown, bottom);
  manualView_->setContentSize({bounds.width(), content});
  const ui::Point offset = manualView_->contentOffset();
  // When the keyboard goes, more is shown and the old offset may lie past the end. Content of 500
  // with 300 shown allows an offset of 200; once 450 is shown, that offset is pulled back to 50.
  if (offset.y > content - shown) manualView_->setContentOffset({0, std::max(0.0, content - shown)});
}

void KVTextRedemptionViewController::localize() {
  securityCodeTextField_->setPlaceholder(KVLocalizedString("redemption_enter_code"));
}

// Settles texts, buttons and keyboard by back end and by whether the container is adding a
// voucher. It reads byNameEnabled_, which viewDidLoad sets, and it ends in a reset, so running it
// again discards what was typed.
void KVTextRedemptionViewController::customize() {
  KVViewController::customize();
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  securityCodeTextField_->setBackgroundColor(ui::Color::white());
  securityCodeTextField_->becomeFirstResponder();
  securityCodeTextField_->focusedStyle();
  enterCodeLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  // Small print: the medium grey is too faint on white at this size.
  enterCodeLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  byNameErrorLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  byNameErrorLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  securityCodeTextField_->setAutocapitalizationType(ui::AutocapitalizationType::AllCharacters);
  validateButton_->setTitleColor(UIColorMerchant::MTGreenColor());
  validateButton_->layer()->setBorderColor(UIColorMerchant::MTGreenColor());
  validateButton_->layer()->setBorderWidth(1);
  validateButton_->setBackgroundColor(ui::Color::white());
  long keyboard = configuration().redemptionKeyboard();
  auto parent = container();
  const bool adding = parent && parent->isAddingVoucher();
  if (configuration().isUSAPI()) {
    if (byNameEnabled_) {
      securityCodeTextField_->setAutocapitalizationType(ui::AutocapitalizationType::Words);
      securityCodeTextField_->setPlaceholder(KVLocalizedString("redemption_enter_code_or_name"));
    }
    enterCodeLabel_->setText(KVLocalizedString("redemption_enter_barcode_long"));
    if (adding) {
      quickRedeemButton_->setTitle(KVLocalizedString("redemption_search_voucher"));
      // Removed, not hidden: the layout looks at the superview to widen the remaining button, and
      // showCodeRedemptionViews(true) would bring a merely hidden one back.
      validateButton_->removeFromSuperview();
    } else {
      quickRedeemButton_->setTitle(KVLocalizedString("redemption_redeem"));
      validateButton_->setTitle(KVLocalizedString("redemption_verify"));
    }
    // With no stored choice this back end starts on the number pad and the other branch on the
    // full keyboard. A choice made with the swap button wins in both.
    if (keyboard == 0) keyboard = kNumberPad;
  } else {
    simulatedVoucherImageView_->removeFromSuperview();
    enterCodeLabel_->setText(KVLocalizedString("redemption_enter_security_long"));
    quickRedeemButton_->setTitle(KVLocalizedString("redemption_search_voucher"));
    validateButton_->removeFromSuperview();
    if (keyboard == 0) keyboard = kFullKeyboard;
  }
  const bool numberPad = keyboard == kNumberPad;
  securityCodeTextField_->setKeyboardType(numberPad ? ui::KeyboardType::NumberPad : ui::KeyboardType::Default);
  swapKeyboardButton_->setSelected(numberPad);
  resetCodeTextField();
  view()->setNeedsLayout();
}

// Null when there is no parent or it is another kind of controller, so callers have to test the
// result.
std::shared_ptr<KVRedemptionContainerViewController> KVTextRedemptionViewController::container() const {
  return std::dynamic_pointer_cast<KVRedemptionContainerViewController>(parentViewController());
}

// MARK: Actions

void KVTextRedemptionViewController::swapKeyboardAction() {
  if (securityCodeTextField_->keyboardType() != ui::KeyboardType::Default) {
    configuration().setRedemptionKeyboard(kFullKeyboard);
    securityCodeTextField_->setKeyboardType(ui::KeyboardType::Default);
    swapKeyboardButton_->setSelected(false);
  } else {
    configuration().setRedemptionKeyboard(kNumberPad);
    securityCodeTextField_->setKeyboardType(ui::KeyboardType::NumberPad);
    swapKeyboardButton_->setSelected(true);
  }
  // The new keyboard shows on the next focus. Pressed with the keyboard, the button keeps the
  // keys (Tab goes on from it); the field is focused again only after a tap.
  auto& keys = ui::Application::shared().keyFocus();
  const auto focused = keys.focusedView();
  // Nothing may be focused, so the comparison comes first: once focused equals the button it
  // cannot be null and may be dereferenced.
  const bool byKeys = focused == swapKeyboardButton_ && keys.showsRing(*focused);
  securityCodeTextField_->resignFirstResponder();
  if (!byKeys) securityCodeTextField_->becomeFirstResponder();
}

// The quick mark has to be set before validateCode, which hands over to the container at once.
// While a voucher is being added, or on another back end, the mark is left alone and both buttons
// do the same.
void KVTextRedemptionViewController::primaryAction() {
  auto parent = container();
  if (configuration().isUSAPI() && parent && !parent->isAddingVoucher()) parent->setQuickRedeem(true);
  validateCode();
}

void KVTextRedemptionViewController::secondaryAction() { validateCode(); }

// Several picked vouchers open the selection screen, one sends its own code, and none sends the
// typed text. The last case includes a name typed without a pick: byName_ is true but
// vouchersByName_ is empty, so control falls out of the block.
void KVTextRedemptionViewController::validateCode() {
  auto parent = container();
  if (!parent) return;
  if (byName_) {
    if (vouchersByName_.size() > 1) {
      track("RBN_RESULT", "MULTIPLE_DEALS");
      // With several vouchers the choice is still open, so the quick mark that primaryAction may
      // just have set is taken back.
      parent->setQuickRedeem(false);
      // The handler gets its own copy, because resetCodeTextField() clears vouchersByName_ and
      // must not empty the next screen's list.
      const auto vouchers = vouchersByName_;
      parent->performSegueFromSelfWithIdentifier(
          KVRedemptionContainerViewController::kMultiVoucherSegue,
          [vouchers](const std::shared_ptr<ui::ViewController>& destination, const std::optional<foundation::DomainError>&) {
            if (auto screen = std::dynamic_pointer_cast<KVMultiRedemptionViewController>(destination)) {
              screen->setVoucherSearchArray(vouchers);
            }
          });
      return;
    }
    if (vouchersByName_.size() == 1) {
      parent->validateMainCode(vouchersByName_.front().code.value_or(""), std::nullopt, std::nullopt);
      return;
    }
  }
  track("CODE_ATTEMPT");
  parent->validateMainCode(securityCodeTextField_->text(), std::nullopt, std::nullopt);
}

// MARK: Field

bool KVTextRedemptionViewController::textFieldShouldReturn(ui::TextField&) {
  // Names found for the typed text: Return chooses among them, it does not send the name as a
  // code. The only name is chosen at once; of several, the first gets the focus (Down and Up
  // move, Return chooses).
  const auto& field = securityCodeTextField_;
  // The completions may be absent, or present but empty after a search without matches. In both
  // cases Return goes on to send the text as a code.
  if (auto table = field->tableView(); table && field->completions() && !field->completions()->empty()) {
    const ui::IndexPath first = ui::IndexPath::forRow(0, 0);
    if (field->completions()->size() == 1) {
      table->tapRow(first);
    } else if (auto cell = table->cellForRow(first)) {
      ui::Application::shared().keyFocus().focus(cell);
    }
    return false;
  }
  track("CODE_ATTEMPT");
  if (auto parent = container()) parent->validateMainCode(securityCodeTextField_->text(), std::nullopt, std::nullopt);
  return false;
}

bool KVTextRedemptionViewController::textFieldShouldClear(ui::TextField&) {
  // The order matters: the reset empties the field, and the drop-off report goes out for an empty
  // text alone. The answer is false because the clearing is already done.
  resetCodeTextField();
  trackDropOffClearForFieldContent(securityCodeTextField_->text());
  return false;
}

bool KVTextRedemptionViewController::shouldChangeCharactersInRange(ui::TextField& field, ui::Range range,
                                                                   const std::string& replacement) {
  if (!byNameEnabled_) return true;
  // The field still holds the old text here, so the edit is worked out on a UTF-16 copy first.
  // "Ann" with range 3, 0 and replacement " L" gives "Ann L". Location and length are clamped to
  // the text, since replace() throws on a location past the end.
  std::u16string text = foundation::Text::toUtf16(field.text());
  const std::size_t location = std::min(range.location, text.size());
  text.replace(location, std::min(range.length, text.size() - location), foundation::Text::toUtf16(replacement));
  const std::string term = foundation::Text::toUtf8(text);
  const bool longEnough = lengthOf(term) >= 3;
  // byName_ starts the search; isName_ decides later whether an empty result deserves the
  // not-found text. "Jo" is too short for either. If noNumbers accepts them, "Ann" sets byName_
  // alone and "Ann Lee" sets both.
  byName_ = longEnough && NSStringAddon::noNumbers(term);
  isName_ = longEnough && term.find(' ') != std::string::npos;
  trackDropOffClearForFieldContent(term);
  if (byName_) {
    updateWatermarkForFieldContent(term);
    const auto tokens = KVRedeemByNameHelper::prepareQueryForRequest(term);
    if (tokens && !tokens->empty()) {
      if (namesTask_) namesTask_->cancel();
      namesTask_.reset();
      // Turned on after the cancel, because searchAnswered stops the spinner even for a cancelled
      // request.
      showSearchingNames(true);
      // Term, tokens and number are set before the request goes out, because requestVouchers can
      // call its completion before it returns, as it does when there is no voucher client.
      lastSearchTerm_ = term;
      lastSearchTokens_ = *tokens;
      const std::uint64_t search = ++searchSequence_;
      std::weak_ptr<KVTextRedemptionViewController> weak = sharedAs<KVTextRedemptionViewController>();
      namesTask_ = requestVouchers({}, *tokens,
                                   [weak, search](std::vector<KVVoucherSearchHit> vouchers,
                                                  const std::optional<foundation::DomainError>& error) {
                                     if (auto self = weak.lock()) self->searchAnswered(search, std::move(vouchers), error);
                                   });
    }
  } else {
    // A code now: whatever search ran belongs to an older text, and its answer will be dropped.
    ++searchSequence_;
    if (namesTask_) namesTask_->cancel();
    namesTask_.reset();
    showSearchingNames(false);
    showCodeRedemptionViews(true);
    securityCodeTextField_->setVoucherCompletions(std::nullopt);
  }
  return true;
}

// Works through the queries by calling itself from each answer: {"ann", "lee"} asks for "ann",
// then for "lee", and with none left hands over the gathered hits. The caller holds just the first
// task, so for the later requests it is the sequence number that keeps outdated answers away.
std::shared_ptr<net::DataTask> KVTextRedemptionViewController::requestVouchers(std::vector<KVVoucherSearchHit> accumulator,
                                                                               std::vector<std::string> queries,
                                                                               SearchCompletion completion) {
  if (queries.empty()) {
    if (completion) completion(std::move(accumulator), std::nullopt);
    return nullptr;
  }
  auto client = KVAPI::voucherClient();
  if (!client) {
    // The completion runs here too, so that the caller can stop its spinner.
    if (completion) completion(std::move(accumulator), KVError::errorWithCode(KVError::kNotOfferedOnThisBackEnd));
    return nullptr;
  }
  const std::string query = queries.front();
  queries.erase(queries.begin());
  std::weak_ptr<KVTextRedemptionViewController> weak = sharedAs<KVTextRedemptionViewController>();
  return client->getVouchersWithQuery(
      query, [weak, accumulator = std::move(accumulator), queries = std::move(queries), completion](
                 const std::optional<std::vector<std::shared_ptr<KVVoucherSearch>>>& results,
                 const std::optional<foundation::DomainError>& error) mutable {
        // An error ends the chain: the remaining queries are not sent, and the hits gathered so
        // far go along with the error.
        if (error) {
          if (completion) completion(std::move(accumulator), error);
          return;
        }
        for (const auto& voucher : results.value_or(std::vector<std::shared_ptr<KVVoucherSearch>>{})) {
          if (voucher) accumulator.push_back(KVVoucherSearchHit::fromVoucherSearch(*voucher));
        }
        auto self = weak.lock();
        // With the controller gone the chain stops without calling the completion, as no screen is
        // left to show the answer.
        if (!self) return;
        self->requestVouchers(std::move(accumulator), std::move(queries), std::move(completion));
      });
}

// Each request asked for one word, so a joined hit may fit one token and not the others. Here both
// names are held against the whole token list; the order of the hits is kept.
std::vector<KVVoucherSearchHit> KVTextRedemptionViewController::filterVouchers(const std::vector<KVVoucherSearchHit>& vouchers,
                                                                               const std::vector<std::string>& tokens) {
  std::vector<KVVoucherSearchHit> kept;
  for (const auto& voucher : vouchers) {
    if (KVRedeemByNameHelper::voucher(voucher.firstName, voucher.lastName, tokens)) kept.push_back(voucher);
  }
  return kept;
}

void KVTextRedemptionViewController::searchAnswered(std::uint64_t search, std::vector<KVVoucherSearchHit> vouchers,
                                                    const std::optional<foundation::DomainError>& error) {
  // An answer to a text that has since changed is not this text's answer.
  if (search != searchSequence_) return;
  namesTask_.reset();
  showSearchingNames(false);
  if (error) {
    // The code that cancelled has set the views for the new text, so nothing more is changed here.
    if (error->code() == kCancelledRequest) return;
    securityCodeTextField_->setVoucherCompletions(std::nullopt);
    showCodeRedemptionViews(true);
    return;
  }
  auto matches = filterVouchers(vouchers, lastSearchTokens_);
  KVRedeemByNameHelper::trackVoucherSearchForQuery(lastSearchTerm_, !matches.empty());
  // Matches clear the code views away for the list. A text with a space and no match gets the
  // not-found text. A single word without a match keeps the code views, since it may still turn
  // out to be a code.
  if (!matches.empty()) {
    showCodeRedemptionViews(false);
  } else if (isName_) {
    byNameErrorLabel_->setText(KVLocalizedFormat("redemption_name_not_found", {lastSearchTerm_}) + "\n\n" +
                               KVLocalizedString("redemption_name_not_found_reason"));
    showCodeRedemptionViews(false, true);
  } else {
    showCodeRedemptionViews(true);
  }
  // Moved from last, after the tests on matches. An empty list is passed on as well, and
  // textFieldShouldReturn treats it like none.
  securityCodeTextField_->setVoucherCompletions(std::move(matches));
  view()->setNeedsLayout();
}

void KVTextRedemptionViewController::textFieldSelectedVouchers(KVNameCompletionTextField&,
                                                               const std::vector<KVVoucherSearchHit>& vouchers) {
  if (!vouchers.empty()) {
    KVRedeemByNameHelper::trackVoucherSelectionForFirstName(vouchers.front().firstName, vouchers.front().lastName,
                                                            lastSearchTerm_, lastSearchTokens_);
  }
  vouchersByName_ = vouchers;
  isName_ = true;
  // Hits without an e-mail add nothing, so three hits, two sharing an address and one with none,
  // count as one customer and go straight to validation. Two different addresses may be two people
  // of one name, so the merchant has to choose. The set also drops repeats and sorts the list for
  // the chooser.
  std::set<std::string> emails;
  for (const auto& voucher : vouchers) {
    if (voucher.email) emails.insert(*voucher.email);
  }
  if (emails.size() < 2) {
    validateCode();
    return;
  }
  showMultipleEmails(std::vector<std::string>(emails.begin(), emails.end()));
}

void KVTextRedemptionViewController::showMultipleEmails(const std::vector<std::string>& emails) {
  track("RBN_RESULT", "DUPLICATE_NAME");
  std::weak_ptr<KVTextRedemptionViewController> weak = sharedAs<KVTextRedemptionViewController>();
  auto chooser = MTListOfActionsViewController::initWithTitle(
      KVLocalizedString("redemption_redemption_title"), KVLocalizedString("redemption_name_multiple_emails"), emails,
      [weak](const std::string& email) {
        auto self = weak.lock();
        if (!self) return;
        track("BY_NAME_DUPLICATION_CLICK");
        // Coming back resets the field; the customer's vouchers outlive that.
        const auto vouchers = self->vouchersByName_;
        auto parent = self->container();
        auto navigation = parent ? parent->navigationController() : nullptr;
        if (navigation) navigation->popViewController(true);
        self->vouchersByName_ = vouchers;
        // Without this validateCode would pass over the restored vouchers and send the field's
        // text.
        self->byName_ = true;
        self->isName_ = true;
        self->filterVouchersByNameWithEmail(email);
      });
  auto parent = container();
  auto navigation = parent ? parent->navigationController() : nullptr;
  if (chooser && navigation) navigation->pushViewController(chooser, true);
}

// An absent e-mail does not equal a given one, so hits without one drop out. If two vouchers
// remain, validateCode opens the several-vouchers screen; if one remains, its code is validated
// directly.
void KVTextRedemptionViewController::filterVouchersByNameWithEmail(const std::string& email) {
  std::vector<KVVoucherSearchHit> kept;
  for (const auto& voucher : vouchersByName_) {
    if (voucher.email == email) kept.push_back(voucher);
  }
  vouchersByName_ = std::move(kept);
  validateCode();
}

// MARK: Views

void KVTextRedemptionViewController::showSearchingNames(bool searching) {
  // Button and spinner share the right end of the field, so one gives way to the other.
  swapKeyboardButton_->setHidden(searching);
  if (searching) {
    searchActivityIndicator_->startAnimating();
  } else {
    searchActivityIndicator_->stopAnimating();
  }
}

// True shows the code views, false alone makes room for the name list, and false with nameNotFound
// puts the error label there. Views that customize() removed are still in the list, but showing
// them here does not put them back on screen.
void KVTextRedemptionViewController::showCodeRedemptionViews(bool show, bool nameNotFound) {
  for (const auto& v : codeRedemptionViews_) v->setHidden(!show);
  byNameErrorLabel_->setHidden(!nameNotFound);
}

void KVTextRedemptionViewController::resetCodeTextField() {
  showSearchingNames(false);
  if (namesTask_) namesTask_->cancel();
  namesTask_.reset();
  // Makes the answer of a running search outdated even where the cancel comes too late.
  // searchTermLengthWatermark_ is not reset here, because textFieldShouldClear reports it
  // afterwards.
  ++searchSequence_;
  isName_ = false;
  byName_ = false;
  vouchersByName_.clear();
  securityCodeTextField_->setVoucherCompletions(std::nullopt);
  securityCodeTextField_->setText("");
  showCodeRedemptionViews(true);
}

void KVTextRedemptionViewController::keyboardDidShow(const ui::Rect& keyboardFrame) {
  auto navigation = navigationController();
  const double barHeight = navigation && navigation->navigationBar() ? navigation->navigationBar()->frame().height() : 0;
  // Leaves the list the room between field and keyboard. With the keyboard at 500, the field
  // ending at 74 and a bar of 44, that is 500 - 74 - 44 - 20 = 362.
  securityCodeTextField_->setCompletionsMaxHeight(keyboardFrame.y() - securityCodeTextField_->frame().maxY() - barHeight - 20);
}

// MARK: Drop-off

void KVTextRedemptionViewController::updateWatermarkForFieldContent(const std::string& content) {
  // Keeps the greatest length a name search text has reached since the last report, so deleting
  // letters does not lower it.
  searchTermLengthWatermark_ = std::max(searchTermLengthWatermark_, lengthOf(content));
}

void KVTextRedemptionViewController::trackDropOffClearForFieldContent(const std::string& content) {
  // "Anna" raises the mark to 4; deleting down to nothing reports 4 and sets it back to 0, so the
  // next empty text stays silent. Text that was not taken for a name leaves the mark at 0 and
  // sends nothing.
  if (!content.empty() || searchTermLengthWatermark_ == 0) return;
  track("RBN_DROP_OFF", "CLEAR", static_cast<long long>(searchTermLengthWatermark_));
  searchTermLengthWatermark_ = 0;
}

// Reports the present length, not the longest one, so it has to run before resetCodeTextField()
// empties the text and byName_.
void KVTextRedemptionViewController::trackDropOffSwitch() {
  const std::string text = securityCodeTextField_->text();
  if (byName_ && !text.empty()) track("RBN_DROP_OFF", "MODE_SWITCH", static_cast<long long>(lengthOf(text)));
}
