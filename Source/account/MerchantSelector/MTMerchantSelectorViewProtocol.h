#pragma once

class MTAbstractError;

// What the merchant selector's presenter asks of its screen.
class MTMerchantSelectorViewProtocol {
 public:
  virtual ~MTMerchantSelectorViewProtocol() = default;
  virtual void refreshView() = 0;
  virtual void showLoadingIndicator() = 0;
  virtual void hideLoadingIndicator() = 0;
  virtual void showError(const MTAbstractError& error) = 0;
};
