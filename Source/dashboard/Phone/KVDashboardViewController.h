/*
 * Declares the controller behind the phone dashboard, which acts as both data source and delegate
 * of a collection view and so answers for the number, content, size and spacing of its cells. It
 * owns its cards in two places, an optional ordered list and a map keyed by string. Next to them
 * it keeps one earlier value for each of four inputs, two of which match the parameters of
 * rebuildDashboard. The accessors give read access to this state and change nothing.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/KVViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// Forward declarations are enough because this header uses the two types only through shared
// pointers and references. Code that calls into a card has to include the card's own header.
class KVDashboardCardViewController;
class MTAbstractPresenter;

// The phone's home screen after login: a greeting, the redeem button, settings and help in the
// navigation bar, and the cards the merchant's access level and features allow (redemptions,
// bookings, impact report, payments, reviews), rebuilt whenever one of those inputs changes.
class KVDashboardViewController : public KVViewController,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
 public:
  // Whether the tour should show on its own (the account module's onboarding answers it); with
  // none installed the dashboard does not show the tour by itself.
  using OnboardingCheck = std::function<bool(MTAbstractPresenter& onboarding)>;
  // The check belongs to the class and not to an instance, so one call serves each dashboard
  // controller that exists or is made later.
  static void setOnboardingCheck(OnboardingCheck check);

  ~KVDashboardViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // Deliberately empty override: a call to fillData through the base class does nothing here.
  void fillData() override {}
  void localize() override;
  void customize() override;
  void becomeActiveUpdate() override;
  void merchantDidChange();

  void redeemAction();
  void settingsAction();
  void supportAction();
  void presentFAQ();
  void presentSupportForm();
  void presentOnboardingViewControllerSkipPresentationCheck(bool skip);

  void setupDashboard();
  void rebuildDashboard(std::int64_t accessLevel, bool bookingsActive);
  std::shared_ptr<KVDashboardCardViewController> cardViewControllerWithIdentifier(const std::string& identifier,
                                                                                  double widthFactor,
                                                                                  double heightFactor);
  // Passes 1.0 for both factors, so it is the same request as the long form with neutral width and
  // height.
  std::shared_ptr<KVDashboardCardViewController> cardViewControllerWithIdentifier(const std::string& identifier) {
    return cardViewControllerWithIdentifier(identifier, 1.0, 1.0);
  }

  int numberOfItems(ui::CollectionView& c, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& c, ui::IndexPath p) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& c, ui::IndexPath p) override;
  std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView&, int) override { return ui::EdgeInsets{4, 5, 4, 5}; }
  std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 4.0; }
  std::optional<double> minimumInteritemSpacing(ui::CollectionView&, int) override { return 4.0; }
  void didSelectItem(ui::CollectionView& c, ui::IndexPath p) override;

  // An empty optional and an empty list are different states, so test the optional before reading
  // the list.
  const std::optional<std::vector<std::shared_ptr<KVDashboardCardViewController>>>& cards() const { return cards_; }
  const std::map<std::string, std::shared_ptr<KVDashboardCardViewController>>& reusableCards() const {
    return reusableCards_;
  }
  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::View>& emptyDashboardView() const { return emptyDashboardView_; }
  const std::shared_ptr<ui::Button>& redeemButton() const { return redeemButton_; }
  const std::shared_ptr<ui::Label>& helloLabel() const { return helloLabel_; }
  const std::shared_ptr<ui::BarButtonItem>& settingsBarButtonIcon() const { return settingsBarButtonIcon_; }
  const std::shared_ptr<ui::BarButtonItem>& supportBarButtonItem() const { return supportBarButtonItem_; }
  // How many times the card list was rebuilt (each rebuild makes a new list).
  int rebuildCount() const { return rebuildCount_; }

 private:
  std::shared_ptr<ui::Button> redeemButton_;
  std::shared_ptr<ui::View> toolbarView_;
  std::shared_ptr<ui::View> emptyDashboardView_;
  std::shared_ptr<ui::Label> helloLabel_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::View> topDividerView_;
  double topDividerViewHeight_ = 1;
  std::shared_ptr<ui::BarButtonItem> settingsBarButtonIcon_;
  std::shared_ptr<ui::BarButtonItem> supportBarButtonItem_;
  // Holds its own reference to each card, so a card that leaves cards_ stays alive while its entry
  // is here.
  std::map<std::string, std::shared_ptr<KVDashboardCardViewController>> reusableCards_;
  std::optional<std::vector<std::shared_ptr<KVDashboardCardViewController>>> cards_;
  // Zero and false are also values the inputs can take, so these four fields alone do not tell
  // whether a rebuild has happened yet.
  std::int64_t oldAccessLevel_ = 0;
  bool oldBookingsActive_ = false;
  bool oldIsUSAPI_ = false;
  bool oldShowImpactReport_ = false;
  int rebuildCount_ = 0;
  foundation::ObserverToken merchantObserver_{};
};
