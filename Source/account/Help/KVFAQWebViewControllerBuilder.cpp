/*
 * Builds the FAQ address from the web host, the application country's language and the US flag,
 * and opens it in an in-app browser. The host is shared by the whole process and read again for
 * each address, so a change reaches only browsers created afterwards. KVFAQWebViewPresenter offers
 * the same browser to the router once registerModule has run.
 */
#include "Source/account/Help/KVFAQWebViewControllerBuilder.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/uikit/KVWebViewController.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/ui/View.h"

namespace {

// A function-local static is created on first use, so the host can be set at any point of start-up
// without depending on initialisation order between files.
std::optional<std::string>& configuredHost() {
  static std::optional<std::string> host;
  return host;
}

}  // namespace

// Passing nullopt removes the configured host and brings back the default one.
void KVFAQWebViewControllerBuilder::setWebHost(std::optional<std::string> host) { configuredHost() = std::move(host); }

std::string KVFAQWebViewControllerBuilder::webHost() { return configuredHost().value_or(kDefaultWebHost); }

std::string KVFAQWebViewControllerBuilder::baseURL() { return "https://" + webHost() + "/mobile_faq"; }

std::string KVFAQWebViewControllerBuilder::languageCode() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  auto language = country ? country->faqLanguage() : std::nullopt;
  // A missing configuration, country or language, and a language that is empty, all end in "en".
  return language && !language->empty() ? *language : std::string("en");
}

std::string KVFAQWebViewControllerBuilder::isUSCode() {
  return KVConfigurationManager::sharedMananger().isUSAPI() ? "true" : "false";
}

// With language "fr" on a back end outside the US, the base address is followed by
// "?locale=fr&us=false".
std::string KVFAQWebViewControllerBuilder::FAQURL() {
  // The language comes from configuration, but it is encoded all the same.
  return KVFormat::format("%@?locale=%@&us=%@",
                          {baseURL(), foundation::PercentEncoding::encodeComponent(languageCode()), isUSCode()});
}

std::shared_ptr<KVWebViewController> KVFAQWebViewControllerBuilder::FAQWebViewController() {
  auto browser = KVWebViewController::initWithURL(FAQURL());
  browser->view()->setBackgroundColor(ui::Color::white());
  browser->setAnalyticsCategory("FAQ");
  return browser;
}

void KVFAQWebViewPresenter::registerModule() {
  // The router finds the presenter by this text, which is the builder's name and not the
  // presenter's own. It must stay equal to what className returns.
  MTRouterModules::registerPresenterClass("KVFAQWebViewControllerBuilder",
                                          [] { return std::make_shared<KVFAQWebViewPresenter>(); });
}

std::shared_ptr<ui::ViewController> KVFAQWebViewPresenter::prepareViewForPresentation() {
  // The router puts it in its navigation controller.
  auto browser = KVFAQWebViewControllerBuilder::FAQWebViewController();
  setView(browser);
  return browser;
}
