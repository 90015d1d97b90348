#pragma once

#include <memory>

#include "Source/backend/KVAPIClientFactory.h"

class KVAuthAPIClient;
class KVMerchantAPIClient;
class KVReviewsAPIClient;
class KVDealAPIClient;
class KVVoucherAPIClient;
class KVMessageAPIClient;
class KVPushAPIClient;
class KVPaymentAPIClient;
class KVBookingAPIClient;
class KVSalesAPIClient;
class KVPlaceAPIClient;
class KVGroundControlAPIClient;
class KVImpactReportAPIClient;

// The single entry to the REST clients: each accessor builds a new client of the current
// platform from the configuration as it is now. Main thread only.
//
// Each family defines its accessor in its own source file:
//   std::shared_ptr<KVVoucherAPIClient> KVAPI::voucherClient() { return clientForClass<KVVoucherAPIClient>(); }
class KVAPI {
 public:
  static KVAPI& sharedInstance();

  KVAPIClientFactory& factory() { return factory_; }

  template <class Family>
  static std::shared_ptr<Family> clientForClass() {
    return sharedInstance().factory().APIClientForClass<Family>();
  }

  static std::shared_ptr<KVAuthAPIClient> authClient();
  static std::shared_ptr<KVMerchantAPIClient> merchantClient();
  static std::shared_ptr<KVReviewsAPIClient> reviewsClient();
  static std::shared_ptr<KVDealAPIClient> dealClient();
  static std::shared_ptr<KVVoucherAPIClient> voucherClient();
  static std::shared_ptr<KVMessageAPIClient> messageClient();
  static std::shared_ptr<KVPushAPIClient> pushClient();
  static std::shared_ptr<KVPaymentAPIClient> paymentClient();
  static std::shared_ptr<KVBookingAPIClient> bookingClient();
  static std::shared_ptr<KVSalesAPIClient> salesClient();
  static std::shared_ptr<KVPlaceAPIClient> placeClient();
  static std::shared_ptr<KVGroundControlAPIClient> groundControlClient();
  static std::shared_ptr<KVImpactReportAPIClient> impactReportClient();

  // A new session for the current configuration (after the server, the country or the restored
  // login changed).
  static void refreshConfiguration();

 private:
  KVAPI() = default;
  KVAPIClientFactory factory_;
};
