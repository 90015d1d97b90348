#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/MerchantSelector/MTMerchantSelectorInteractor.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorPresenterProtocol.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"

// The merchant selector: lists the merchants the user may act for and hands the chosen one to
// its delegate (the setup flow). A user with one merchant never sees the list: that merchant is
// handed on at once. Without a screen it also answers whether a merchant named by its permalink
// is one of the user's.
//
// The delegate is held strongly: the setup flow lives through its children.
class MTMerchantSelectorPresenter
    : public MTPresenter<MTMerchantSelectorPresenter, MTMerchantSelectorViewProtocol,
                         MTMerchantSelectorInteractorInputProtocol>,
      public MTMerchantSelectorPresenterProtocol,
      public MTMerchantSelectorInteractorOutputProtocol,
      public MTMerchantSelectorErrorRecovererProtocol {
 public:
  using Interactor = MTMerchantSelectorInteractor;
  // (merchant identifier, merchant name, error)
  using AvailabilityCompletion = std::function<void(const std::optional<std::string>& identifier,
                                                    const std::optional<std::string>& name,
                                                    const std::shared_ptr<MTAbstractError>& error)>;

  // "MTMerchantSelector" on the tablet, "KVMerchantSelector" elsewhere.
  static std::optional<std::string> defaultStoryboardName();
  // The two storyboards and the presenter under its class name.
  static void registerModule();

  bool shouldHideActionView() const override { return true; }
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override;
  void checkAvailabilitySelectionForMerchant(const std::string& permalink, AvailabilityCompletion completion);

  // MTMerchantSelectorPresenterProtocol
  int numberOfSections() const override { return 1; }
  int numberOfItemsInSection(int section) const override;
  std::shared_ptr<MTMerchantSelectorItemDO> itemAtIndex(int index, int section) const override;
  void eventItemSelected(const std::shared_ptr<MTMerchantSelectorItemDO>& item) override;
  std::shared_ptr<MTMerchantSelectorDelegateProtocol> delegate() const override { return delegate_; }
  void setDelegate(std::shared_ptr<MTMerchantSelectorDelegateProtocol> delegate) override {
    delegate_ = std::move(delegate);
  }
  bool loadMerchantsFromConfiguration() const override { return loadMerchantsFromConfiguration_; }
  void setLoadMerchantsFromConfiguration(bool load) override { loadMerchantsFromConfiguration_ = load; }

  // MTMerchantSelectorInteractorOutputProtocol
  std::shared_ptr<MTMerchantSelectorErrorRecovererProtocol> getErrorRecoverer() override;

  // MTMerchantSelectorErrorRecovererProtocol
  void eventRequestMerchants() override;
  void eventCancelMerchantSelection(const MTAbstractError& error) override;

  const std::optional<std::vector<std::shared_ptr<MTMerchantSelectorItemDO>>>& merchants() const { return merchants_; }

  // By formatted name; ties keep the given order.
  static std::vector<std::shared_ptr<MTMerchantSelectorItemDO>> mt_sortedItems(
      std::vector<std::shared_ptr<MTMerchantSelectorItemDO>> items);

 private:
  std::shared_ptr<MTMerchantSelectorPresenter> self();

  std::shared_ptr<MTMerchantSelectorDelegateProtocol> delegate_;
  bool loadMerchantsFromConfiguration_ = false;
  std::optional<std::vector<std::shared_ptr<MTMerchantSelectorItemDO>>> merchants_;
};
