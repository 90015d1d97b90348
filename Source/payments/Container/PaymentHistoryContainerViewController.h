#pragma once

#include <memory>

#include "Source/payments/Container/PaymentHistoryContainerPresenterProtocol.h"
#include "Source/payments/Container/PaymentHistoryContainerViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutConstraint.h"

class MTPaymentHistoryViewController;
class PaymentSummaryViewController;

// The tablet's payments screen: the history list on the left (a third of the width in
// landscape, all of it in portrait) and the chosen statement beside it, or pushed in portrait.
class PaymentHistoryContainerViewController : public MTModuleViewController<PaymentHistoryContainerPresenterProtocol>,
                                              public PaymentHistoryContainerViewProtocol {
 public:
  static constexpr double kLandscapeListShare = 0.33333334;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override;

  void loadListViewController(const std::shared_ptr<MTPaymentHistoryViewController>& list) override;
  void loadDetailViewController(const std::shared_ptr<PaymentSummaryViewController>& detail) override;
  void pushDetailViewController(const std::shared_ptr<PaymentSummaryViewController>& detail) override;

  // Lays the two sides out for the orientation; a rotation's end may push the held statement.
  // `turned`: called at the end of a turn of the device (not when the screen appears).
  void handleOrientation(ui::InterfaceOrientation orientation, double duration, bool turned = false);

  const std::shared_ptr<ui::View>& listContainerView() const { return listContainerView_; }
  const std::shared_ptr<ui::View>& detailContainerView() const { return detailContainerView_; }
  std::shared_ptr<ui::LayoutConstraint> listWidthConstraint() const { return listWidthConstraint_.lock(); }
  const std::shared_ptr<MTPaymentHistoryViewController>& listViewController() const { return listViewController_; }
  const std::shared_ptr<PaymentSummaryViewController>& detailViewController() const { return detailViewController_; }

 private:
  void replaceListWidth(double multiplier);
  void embed(const std::shared_ptr<ui::ViewController>& child, const std::shared_ptr<ui::View>& host);

  std::shared_ptr<ui::View> listContainerView_;
  std::shared_ptr<ui::View> detailContainerView_;
  std::shared_ptr<ui::View> separatorView_;
  std::weak_ptr<ui::LayoutConstraint> listWidthConstraint_;
  std::shared_ptr<MTPaymentHistoryViewController> listViewController_;
  std::shared_ptr<PaymentSummaryViewController> detailViewController_;
};
