#include "Source/shell/DeeplinkManagerProtocol.h"

#include "platform/foundation/Log.h"

namespace {

class DeeplinkManagerStandIn : public DeeplinkManagerProtocol {
 public:
  void cleanupTrackingSession() override {}
  void updateTrackingSessionForDeeplink(const std::string&) override {}
  bool handleDeeplinkURLWithUrl(const std::string&) override {
    foundation::Log::info("Universal link declined; links are not handled yet");
    return false;
  }
};

std::shared_ptr<DeeplinkManagerProtocol>& installed() {
  static std::shared_ptr<DeeplinkManagerProtocol> manager = std::make_shared<DeeplinkManagerStandIn>();
  return manager;
}

}  // namespace

std::shared_ptr<DeeplinkManagerProtocol> DeeplinkManagerProtocol::sharedInstance() { return installed(); }

void DeeplinkManagerProtocol::setShared(std::shared_ptr<DeeplinkManagerProtocol> manager) {
  installed() = manager ? std::move(manager) : std::make_shared<DeeplinkManagerStandIn>();
}
