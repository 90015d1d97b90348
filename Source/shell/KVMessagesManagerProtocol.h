#pragma once

#include <memory>

class KVConfigurationManager;

// The marketplace messages as the activation checks use them. The notifications subsystem
// installs the real manager (which also shows the messages) with setShared(); until then a
// stand-in applies the same conditions and spacing and fetches the first page, showing nothing.
class KVMessagesManagerProtocol {
 public:
  // Seconds between fetches, and while the merchant asked to be reminded later.
  static constexpr double kMessagesInterval = 14400;
  static constexpr double kRemindMessagesInterval = 43200;
  static constexpr int kMessagesPage = 1;
  static constexpr int kMessagesPageSize = 10;

  virtual ~KVMessagesManagerProtocol() = default;
  // Fetches when the login allows it and the spacing has passed.
  virtual void getMessages() = 0;

  // The login allows a fetch: automatic login restores a login, the user is not in staff mode
  // and the merchant's access level is 1.
  static bool isFetchAllowed(KVConfigurationManager& configManager);
  // More than the interval (the longer one while a reminder was asked for) has passed since the
  // last fetch stored in the basic store.
  static bool isFetchDue();
  // Stores now as the time of the last fetch and clears the reminder, before the request.
  static void noteFetchStarted();
  // Makes the next fetch due at once (a logout: the next login's merchant has its own messages).
  static void forgetLastFetch();

  static KVMessagesManagerProtocol& sharedInstance();
  // Null puts the stand-in back.
  static void setShared(std::shared_ptr<KVMessagesManagerProtocol> manager);
};
