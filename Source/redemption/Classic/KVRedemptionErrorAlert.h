#pragma once

#include <functional>

#include "platform/foundation/DomainError.h"

namespace ui {
class ViewController;
}

// How the older redemption screens show an error: an alert with the error's title and reason
// (a generic text when the error has none) and one dismiss button, whose press runs `onCancelled`.
class KVRedemptionErrorAlert {
 public:
  static void present(ui::ViewController& host, const foundation::DomainError& error,
                      std::function<void()> onCancelled = {});
};
