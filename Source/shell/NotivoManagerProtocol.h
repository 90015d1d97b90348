#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Json.h"
#include "platform/ui/Application.h"
#include "platform/ui/LocalNotification.h"

// The push-channel manager that the application delegate makes at launch and hands local
// notifications and push payloads to. The notifications subsystem provides the real one through
// setFactory(); until then a stand-in logs what arrives and answers every push with "no data".
class NotivoManagerProtocol {
 public:
  // What the fetch completion handler is called with: 0 new data, 1 no data.
  using FetchCompletionHandler = std::function<void(int result)>;
  using Factory = std::function<std::shared_ptr<NotivoManagerProtocol>()>;

  virtual ~NotivoManagerProtocol() = default;

  virtual void didReceiveLocalNotification(const ui::LocalNotification& notification) = 0;
  // Must call the completion handler exactly once.
  virtual void didReceiveRemoteNotification(const foundation::Json& userInfo, ui::ApplicationState state,
                                            FetchCompletionHandler completionHandler) = 0;

  // A new manager from the installed factory (the stand-in when none is installed).
  static std::shared_ptr<NotivoManagerProtocol> makeNotivoManager();
  // An empty factory puts the stand-in back.
  static void setFactory(Factory factory);
};
