/*
 * Nests the two referral values in an object of their own and puts that beside the session ID.
 */
#include "metrics/KXSpoorixSessionGenerator.h"

KXSpoorixDictionary KXSpoorixSessionGenerator::createSessionWithSessionID(
    const std::optional<std::string>& sessionID, const std::optional<std::string>& referralSource,
    const std::optional<std::string>& referralUrl) {
  KXSpoorixDictionary referral;
  referral.setObject(referralSource, "source");
  referral.setObject(referralUrl, "url");
  KXSpoorixDictionary session;
  session.setObject(sessionID, "id");
  // The referral object goes in even when both of its sources are absent.
  session.setObject(std::move(referral), "referral");
  return session;
}
