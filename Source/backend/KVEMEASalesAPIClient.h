#pragma once

#include "Source/backend/KVSalesAPIClient.h"

// The redemption history of the EMEA back end (vouchers redeemed per day).
class KVEMEASalesAPIClient : public KVSalesAPIClient {
 public:
  KVEMEASalesAPIClient() = default;

  Task getDailySalesSummaryFrom(foundation::Date from, foundation::Date to, SummariesCompletion completion) override;
};
