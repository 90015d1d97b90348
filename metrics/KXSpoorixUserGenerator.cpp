/*
 * Assembles the user object from three sources: the arguments (who is logged in), the delegate
 * (app, platform and client ID) and the device facts. The short overload forwards to the long one,
 * which also calls userAgent, and that in turn calls phoneCarrier. The delegate is held weakly and
 * locked anew in each method that needs it.
 */
#include "metrics/KXSpoorixUserGenerator.h"

#include "metrics/KXDeviceFacts.h"

std::shared_ptr<KXSpoorixUserGenerator> KXSpoorixUserGenerator::initWithDelegate(
    const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate) {
  if (delegate.expired()) return nullptr;
  return std::make_shared<KXSpoorixUserGenerator>(delegate);
}

KXSpoorixUserGenerator::KXSpoorixUserGenerator(std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate)
    : delegate_(std::move(delegate)) {}

KXSpoorixDictionary KXSpoorixUserGenerator::createUserObjectWithUserID(
    const std::optional<std::string>& userID, const std::optional<std::string>& platformIdentifier) {
  // This overload has no permalink or merchant ID to give, so both go on as absent.
  return createUserObjectWithUserID(userID, std::nullopt, std::nullopt, platformIdentifier);
}

KXSpoorixDictionary KXSpoorixUserGenerator::createUserObjectWithUserID(
    const std::optional<std::string>& userID, const std::optional<std::string>& permalink,
    const std::optional<std::string>& merchantID, const std::optional<std::string>&) {
  KXSpoorixDictionary user;
  auto delegate = delegate_.lock();
  // With the delegate gone the result is an empty dictionary, without even the device facts.
  if (!delegate) return user;
  const auto facts = KXDeviceFacts::values();
  auto ids = delegate->idGenerator();
  const std::optional<std::string> clientId = delegate->clientId();

  user.setObject(delegate->platform(), "platform");
  if (ids) user.setObject(ids->deviceID(), "browserId");
  user.setObject(delegate->appVersion(), "browserVersion");
  user.setObject(facts->bundleIdentifier, "browser");
  // Presence alone decides: an empty but present userID still counts as logged in. Permalink and
  // merchant ID are written only in this branch, so they are ignored for a user who is not logged
  // in.
  if (userID) {
    user.setObject(*userID, "consumerId");
    user.setObject(foundation::Json(true), "loggedIn");
    user.setObject(permalink, "permalink");
    user.setObject(merchantID, "merchantId");
  } else {
    user.setObject(foundation::Json(false), "loggedIn");
  }
  user.setObject("mobile", "deviceType");
  user.setObject(facts->hardwareModel, "device");
  user.setObject("ios", "os");
  user.setObject(facts->systemVersion, "osVersion");
  user.setObject(foundation::Json(delegate->numberOfAppHasBeenStartedUp()), "appStartCount");
  user.setObject(userAgent(), "userAgent");
  // The same client ID is stored under two keys; a change to one has to consider the other.
  user.setObject(clientId, "clientId");
  user.setObject(clientId, "scid");
  return user;
}

std::string KXSpoorixUserGenerator::userAgent() {
  auto delegate = delegate_.lock();
  // A missing name or version becomes the literal text "(null)", so the string keeps its shape.
  // With neither known it begins "(null)/(null) (iOS ".
  const std::string appName = delegate ? delegate->appName().value_or("(null)") : "(null)";
  const std::string appVersion = delegate ? delegate->appVersion().value_or("(null)") : "(null)";
  const auto facts = KXDeviceFacts::values();
  return appName + "/" + appVersion + " (iOS " + facts->systemVersion + "; " + facts->hardwareModel + " " +
         phoneCarrier() + ")";
}

std::string KXSpoorixUserGenerator::phoneCarrier() {
  const std::string carrier = KXDeviceFacts::values()->carrierName;
  // The separator belongs to the carrier part, so an unknown carrier leaves no stray semicolon.
  return carrier.empty() ? std::string() : "; " + carrier;
}

std::string KXSpoorixUserGenerator::hardwarePlatform() { return KXDeviceFacts::values()->hardwareModel; }
