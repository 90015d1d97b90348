#pragma once

#include <memory>

#include "platform/ui/AcknowledgementsViewController.h"

// The licences of the software the application uses, from the resources' acknowledgements list.
class KVAcknowledgementsViewController : public ui::AcknowledgementsViewController {
 public:
  using ui::AcknowledgementsViewController::AcknowledgementsViewController;
  // On the application's "Acknowledgements.plist".
  static std::shared_ptr<KVAcknowledgementsViewController> make();
  void viewWillAppear(bool animated) override;
};
