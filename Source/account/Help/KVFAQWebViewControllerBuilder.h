#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/MTAbstractPresenter.h"

class KVWebViewController;

// Builds the in-app browser on the merchant web site's FAQ page for the application country.
class KVFAQWebViewControllerBuilder {
 public:
  static constexpr const char* kDefaultWebHost = "merchant.example.invalid";

  static std::shared_ptr<KVWebViewController> FAQWebViewController();
  // "https://<merchant web host>/mobile_faq".
  static std::string baseURL();
  // The application country's FAQ language ("en" when it has none).
  static std::string languageCode();
  // "true" on the US back end, else "false".
  static std::string isUSCode();
  // The FAQ page's full address.
  static std::string FAQURL();

  // The merchant web site's host[:port] (configuration; none: the default host).
  static void setWebHost(std::optional<std::string> host);
  static std::string webHost();
};

// The FAQ as the router opens it by name ("KVFAQWebViewControllerBuilder"): the browser, which
// the router shows in a navigation controller.
class KVFAQWebViewPresenter : public MTAbstractPresenter {
 public:
  static void registerModule();
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override;
  std::string className() const override { return "KVFAQWebViewControllerBuilder"; }
};
