#include "Source/shell/KVStyleManagerProtocol.h"

namespace {

class StyleManagerStandIn : public KVStyleManagerProtocol {
 public:
  void globalAppCustomization(const std::shared_ptr<ui::Window>&) override {}
};

std::shared_ptr<KVStyleManagerProtocol>& installed() {
  static std::shared_ptr<KVStyleManagerProtocol> manager = std::make_shared<StyleManagerStandIn>();
  return manager;
}

}  // namespace

KVStyleManagerProtocol& KVStyleManagerProtocol::shared() { return *installed(); }

void KVStyleManagerProtocol::setShared(std::shared_ptr<KVStyleManagerProtocol> manager) {
  installed() = manager ? std::move(manager) : std::make_shared<StyleManagerStandIn>();
}
