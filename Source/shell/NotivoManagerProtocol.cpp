#include "Source/shell/NotivoManagerProtocol.h"

#include "platform/foundation/Log.h"

namespace {

class NotivoManagerStandIn : public NotivoManagerProtocol {
 public:
  void didReceiveLocalNotification(const ui::LocalNotification&) override {
    foundation::Log::info("Local notification received; no push channel handles it yet");
  }
  void didReceiveRemoteNotification(const foundation::Json&, ui::ApplicationState,
                                    FetchCompletionHandler completionHandler) override {
    foundation::Log::info("Push received; no push channel handles it yet");
    // Reports "no data", since the interface requires an answer to every push; an empty handler is
    // skipped.
    if (completionHandler) completionHandler(1);
  }
};

NotivoManagerProtocol::Factory& factory() {
  static NotivoManagerProtocol::Factory installed;
  return installed;
}

}  // namespace

std::shared_ptr<NotivoManagerProtocol> NotivoManagerProtocol::makeNotivoManager() {
  if (factory()) {
    if (auto manager = factory()()) return manager;
  }
  return std::make_shared<NotivoManagerStandIn>();
}

void NotivoManagerProtocol::setFactory(Factory installed) { factory() = std::move(installed); }
