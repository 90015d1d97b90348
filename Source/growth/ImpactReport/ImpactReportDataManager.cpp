/*
 * Fetches the impact report for one deal or for all deals and passes the client's report and error
 * on unchanged, or reports an error if there is no client.
 */
#include "Source/growth/ImpactReport/ImpactReportDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVImpactReportAPIClient.h"
#include "platform/foundation/RunLoop.h"

namespace {
// Without a client (no configuration) the answer is still one error on the main queue.
void failLater(const ImpactReportDataManagerProtocol::Completion& completion) {
  // Posting, rather than calling directly, lets the request method return before the completion
  // runs.
  foundation::RunLoop::main().post([completion] {
    if (completion) completion(nullptr, KVClientSupport::notOfferedError());
  });
}
}  // namespace

void ImpactReportDataManager::getDealImpactReport(const std::string& dealUUID, Completion completion) {
  auto client = KVAPI::impactReportClient();
  if (!client) return failLater(completion);
  // The lambda captures only the completion, so the answer does not depend on this manager still
  // existing.
  client->getReportForDealWithId(dealUUID, [completion](const auto& report, const auto& error) {
    if (completion) completion(report, error);
  });
}

void ImpactReportDataManager::getAllDealslImpactReport(Completion completion) {
  auto client = KVAPI::impactReportClient();
  if (!client) return failLater(completion);
  client->getReportForAllDealsWithCompletion([completion](const auto& report, const auto& error) {
    if (completion) completion(report, error);
  });
}
