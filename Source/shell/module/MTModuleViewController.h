#pragma once

#include <memory>

#include "Source/shell/module/MTAbstractViewController.h"

// A module's view controller, with its presenter typed by the module's presenter protocol:
//
//   class MTDealsViewController : public MTModuleViewController<MTDealsPresenterProtocol>,
//                                 public MTDealsViewProtocol { ... presenter()->eventViewReady(); ... };
template <class PresenterProtocol, class Base = MTAbstractViewController>
class MTModuleViewController : public Base {
 public:
  std::shared_ptr<PresenterProtocol> presenter() const { return presenter_; }
  void setPresenter(const std::shared_ptr<MTAbstractPresenter>& presenter) override {
    Base::setPresenter(presenter);
    presenter_ = std::dynamic_pointer_cast<PresenterProtocol>(presenter);
  }

 private:
  std::shared_ptr<PresenterProtocol> presenter_;
};
