#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Classic/KVNameCompletionTextField.h"
#include "Source/redemption/Classic/KVVoucherSearchHit.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/foundation/DomainError.h"

class KVPrimaryButton;
class KVRedemptionContainerViewController;

namespace net {
class DataTask;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace ui

// The code child of the older redemption container. One field takes a voucher code or, where the
// merchant may redeem by name, a customer's name: names are searched word by word while typed
// and listed under the field; a chosen name leads to validation, an e-mail choice or the
// several-vouchers screen.
class KVTextRedemptionViewController : public KVViewController, public KVNameCompletionTextFieldDelegate {
 public:
  using SearchCompletion =
      std::function<void(std::vector<KVVoucherSearchHit> vouchers, const std::optional<foundation::DomainError>& error)>;

  ~KVTextRedemptionViewController() override;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  void primaryAction();
  void secondaryAction();
  void swapKeyboardAction();
  void validateCode();
  // The merchant leaves this child by the mode or back button.
  void trackDropOffSwitch();

  std::shared_ptr<KVNameCompletionTextField> securityCodeTextField() const { return securityCodeTextField_; }
  std::shared_ptr<KVRedemptionContainerViewController> container() const;

  // Field delegate
  bool shouldChangeCharactersInRange(ui::TextField& field, ui::Range range, const std::string& replacement) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  bool textFieldShouldClear(ui::TextField& field) override;
  void textFieldSelectedVouchers(KVNameCompletionTextField& field, const std::vector<KVVoucherSearchHit>& vouchers) override;

  // One request per query, in order, gathering the hits; answers the first request's task.
  std::shared_ptr<net::DataTask> requestVouchers(std::vector<KVVoucherSearchHit> accumulator,
                                                 std::vector<std::string> queries, SearchCompletion completion);
  static std::vector<KVVoucherSearchHit> filterVouchers(const std::vector<KVVoucherSearchHit>& vouchers,
                                                        const std::vector<std::string>& tokens);

  void showSearchingNames(bool searching);
  void showCodeRedemptionViews(bool show) { showCodeRedemptionViews(show, false); }
  void showCodeRedemptionViews(bool show, bool nameNotFound);
  void resetCodeTextField();
  void showMultipleEmails(const std::vector<std::string>& emails);
  void filterVouchersByNameWithEmail(const std::string& email);
  void trackDropOffClearForFieldContent(const std::string& content);
  void updateWatermarkForFieldContent(const std::string& content);

  bool byNameEnabled() const { return byNameEnabled_; }
  bool byName() const { return byName_; }
  bool isName() const { return isName_; }
  const std::vector<KVVoucherSearchHit>& vouchersByName() const { return vouchersByName_; }
  const std::shared_ptr<KVPrimaryButton>& quickRedeemButton() const { return quickRedeemButton_; }
  const std::shared_ptr<ui::Button>& validateButton() const { return validateButton_; }
  const std::shared_ptr<ui::Button>& swapKeyboardButton() const { return swapKeyboardButton_; }
  const std::shared_ptr<ui::Label>& enterCodeLabel() const { return enterCodeLabel_; }
  const std::shared_ptr<ui::Label>& byNameErrorLabel() const { return byNameErrorLabel_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& searchActivityIndicator() const { return searchActivityIndicator_; }
  const std::shared_ptr<ui::ImageView>& simulatedVoucherImageView() const { return simulatedVoucherImageView_; }
  const std::vector<std::shared_ptr<ui::View>>& codeRedemptionViews() const { return codeRedemptionViews_; }
  std::size_t searchTermLengthWatermark() const { return searchTermLengthWatermark_; }

 private:
  void keyboardDidShow(const ui::Rect& keyboardFrame);
  // How much of the screen's height the on-screen keyboard covers now.
  double keyboardOverlap();
  void searchAnswered(std::uint64_t search, std::vector<KVVoucherSearchHit> vouchers,
                      const std::optional<foundation::DomainError>& error);

  // Sized to what the keyboard leaves free: what it would cover scrolls into view.
  std::shared_ptr<ui::ScrollView> manualView_;
  std::shared_ptr<KVNameCompletionTextField> securityCodeTextField_;
  std::shared_ptr<ui::ImageView> simulatedVoucherImageView_;
  std::shared_ptr<ui::Label> enterCodeLabel_;
  std::shared_ptr<ui::Button> validateButton_;
  std::shared_ptr<ui::Button> swapKeyboardButton_;
  std::shared_ptr<KVPrimaryButton> quickRedeemButton_;
  std::shared_ptr<ui::Label> byNameErrorLabel_;
  std::shared_ptr<ui::ActivityIndicatorView> searchActivityIndicator_;
  std::vector<std::shared_ptr<ui::View>> codeRedemptionViews_;

  bool byNameEnabled_ = false;
  bool byName_ = false;
  bool isName_ = false;
  std::shared_ptr<net::DataTask> namesTask_;
  // Each search's number; answers of any but the newest are dropped.
  std::uint64_t searchSequence_ = 0;
  std::string lastSearchTerm_;
  std::vector<std::string> lastSearchTokens_;
  std::vector<KVVoucherSearchHit> vouchersByName_;
  std::size_t searchTermLengthWatermark_ = 0;
};
