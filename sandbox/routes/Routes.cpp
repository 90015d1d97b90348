/*
 * Calls the registration function of each client family once on the given server, which is how
 * their routes come to be served. A new family needs its declaration in the header and a call
 * here.
 */
#include "sandbox/routes/Routes.h"

#include "sandbox/Server.h"

namespace sandbox {

void registerRoutes(Server& server) {
  registerAuthRoutes(server);
  registerMerchantRoutes(server);
  registerPlaceRoutes(server);
  registerPushRoutes(server);
  registerMessageRoutes(server);
  registerVoucherRoutes(server);
  registerEMEAVoucherRoutes(server);
  registerDealRoutes(server);
  registerReviewRoutes(server);
  registerSalesRoutes(server);
  registerPaymentRoutes(server);
  registerImpactReportRoutes(server);
  registerBookingRoutes(server);
  registerGroundControlRoutes(server);
  registerTrackingRoutes(server);
  registerImageRoutes(server);
  registerFaqRoutes(server);
  registerFaultRoutes(server);
}

}  // namespace sandbox
