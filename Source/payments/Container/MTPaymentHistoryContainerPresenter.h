#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/payments/Container/PaymentHistoryContainerPresenterProtocol.h"
#include "Source/payments/Container/PaymentHistoryContainerViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"
#include "platform/ui/ViewController.h"

// The tablet's payments: the history list and, beside it in landscape or pushed in portrait, the
// statement of the chosen payment. It fetches nothing; it builds the two modules.
class MTPaymentHistoryContainerPresenter
    : public MTPresenter<MTPaymentHistoryContainerPresenter, PaymentHistoryContainerViewProtocol, void>,
      public PaymentHistoryContainerPresenterProtocol {
 public:
  static std::optional<std::string> defaultStoryboardName() { return "PaymentHistoryContainer"; }

  void eventViewReady() override;
  void eventChangedToLandscape() override { isLandscape_ = true; }
  void eventChangedToPortrait() override { isLandscape_ = false; }
  void didSelectPaymentWithIdentifier(const std::optional<std::string>& identifier) override;

  bool isLandscape() const { return isLandscape_; }
  void setIsLandscape(bool landscape) { isLandscape_ = landscape; }

 private:
  bool isLandscape_ = true;
};

// The name the router knows it by.
using PaymentHistoryContainerPresenter = MTPaymentHistoryContainerPresenter;
