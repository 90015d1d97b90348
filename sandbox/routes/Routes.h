#pragma once

namespace sandbox {

class Server;

// Each client family registers its routes in its own file under routes/ with a function declared
// here and called from registerRoutes() (Routes.cpp), one line per family.
void registerRoutes(Server& server);

void registerAuthRoutes(Server& server);
void registerMerchantRoutes(Server& server);
void registerPlaceRoutes(Server& server);
void registerPushRoutes(Server& server);
void registerMessageRoutes(Server& server);
void registerVoucherRoutes(Server& server);
void registerEMEAVoucherRoutes(Server& server);
void registerDealRoutes(Server& server);
void registerReviewRoutes(Server& server);
void registerSalesRoutes(Server& server);
void registerPaymentRoutes(Server& server);
void registerImpactReportRoutes(Server& server);
void registerBookingRoutes(Server& server);
void registerGroundControlRoutes(Server& server);
void registerImageRoutes(Server& server);
void registerFaqRoutes(Server& server);
void registerFaultRoutes(Server& server);
void registerTrackingRoutes(Server& server);  // declared with its inbox in TrackingRoutes.h

}  // namespace sandbox
