/*
 * Declares a stateless builder of session objects: everything it writes comes from the arguments,
 * so one instance can serve any number of sessions.
 */
#pragma once

#include "metrics/KXSpoorixGeneratorProtocols.h"

// Builds the session object: {"id", "referral": {"source", "url"}}.
class KXSpoorixSessionGenerator : public KXSpoorixSessionGeneratorProtocol {
 public:
  KXSpoorixDictionary createSessionWithSessionID(const std::optional<std::string>& sessionID,
                                                 const std::optional<std::string>& referralSource,
                                                 const std::optional<std::string>& referralUrl) override;
};
