#pragma once

// Keeps the logged-in merchant's accounts and features fresh: at most once a day while a login
// can be restored, and at once after an automatic login that restored a merchant without its
// UUID; once the features arrive the push channels are registered again. Main thread.
class KVMerchantInformationManager {
 public:
  // Seconds that must have passed (more than) since the last daily refresh.
  static constexpr double kMerchantInfoCheckInterval = 86400;

  // The daily refresh, on every activation: needs a restorable login; the time is stored before
  // the requests.
  static void checkMerchantInformation();
  // The refresh at once, without time check and without storing a time.
  static void checkMerchantInformationForAutologin();

 private:
  static void kv_checkMerchantInformation();
};
