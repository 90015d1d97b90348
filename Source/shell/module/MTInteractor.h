#pragma once

#include <memory>

// The links of a module's interactor (see MTPresenter): its presenter, typed by the interactor's
// output protocol and held weakly, and its data manager, typed by the data-manager protocol and
// held strongly. An interactor without a data manager uses MTInteractor<OutputProtocol>.
template <class OutputProtocol, class DataManagerProtocol = void>
class MTInteractor {
 public:
  virtual ~MTInteractor() = default;

  std::shared_ptr<OutputProtocol> presenter() const { return presenter_.lock(); }
  void setPresenter(const std::shared_ptr<OutputProtocol>& presenter) { presenter_ = presenter; }
  std::shared_ptr<DataManagerProtocol> dataManager() const { return dataManager_; }
  void setDataManager(std::shared_ptr<DataManagerProtocol> dataManager) { dataManager_ = std::move(dataManager); }

 private:
  std::weak_ptr<OutputProtocol> presenter_;
  std::shared_ptr<DataManagerProtocol> dataManager_;
};

template <class OutputProtocol>
class MTInteractor<OutputProtocol, void> {
 public:
  virtual ~MTInteractor() = default;

  std::shared_ptr<OutputProtocol> presenter() const { return presenter_.lock(); }
  void setPresenter(const std::shared_ptr<OutputProtocol>& presenter) { presenter_ = presenter; }

 private:
  std::weak_ptr<OutputProtocol> presenter_;
};
