/*
 * Hosts one web view and keeps a toolbar in step with its state. customView makes the web view on
 * demand with this controller as its delegate, and loadView installs it and starts the stored
 * request. The load callbacks then switch the application's network indicator, rebuild the toolbar
 * and pass the message on to the outer delegate. Button taps act on the web view or hand the
 * page's address to the system. The stored request stays the point of reference throughout, for
 * the allowed host, for telling followed links apart and as the fallback address.
 */
#include "Source/uikit/KVWebViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

// The arrows take the bar's tint, and grey when they cannot be used.
std::shared_ptr<ui::Image> templateImage(const std::string& name) {
  auto image = ui::Image::named(name);
  return image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr;
}

void setUsable(const std::shared_ptr<ui::BarButtonItem>& item, bool usable) {
  item->setEnabled(usable);
  item->setTintColor(usable ? std::nullopt : std::optional<ui::Color>(ui::Color::white(0.5, 0.5)));
}

}  // namespace

std::shared_ptr<KVWebViewController> KVWebViewController::initWithURL(const std::string& url) {
  return initWithURLRequest(net::Request(url));
}

// The request is only stored here; loading starts when loadView runs or a caller uses loadRequest.
std::shared_ptr<KVWebViewController> KVWebViewController::initWithURLRequest(net::Request request) {
  auto controller = std::make_shared<KVWebViewController>();
  controller->request_ = std::move(request);
  return controller;
}

// The web view is shared and can outlive the controller, so it is stopped and detached first. The
// indicator belongs to the whole application and would stay lit if a load were cut off here.
KVWebViewController::~KVWebViewController() {
  if (webView_) {
    webView_->stopLoading();
    webView_->setDelegate(nullptr);
  }
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  delegate_.reset();
}

// Works before the web view exists too: the list is kept, and customView calls this again once
// there is a view to give it to. The stored request's host is added to a copy, so allowedHosts_
// stays as the caller gave it; an address that cannot be parsed adds nothing.
void KVWebViewController::setAllowedHosts(std::vector<std::string> hosts) {
  allowedHosts_ = std::move(hosts);
  if (webView_) {
    auto all = allowedHosts_;
    if (auto url = foundation::Url::parse(request_.url())) all.push_back(url->host());
    webView_->setAllowedHosts(all);
  }
}

// Makes the web view if needed. request_ is not replaced, so request() and the allowed host still
// refer to the original one.
void KVWebViewController::loadRequest(const net::Request& request) { customView()->loadRequest(request); }

std::shared_ptr<ui::WebView> KVWebViewController::customView() {
  if (webView_) return webView_;
  webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 0, 0));
  webView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  webView_->setDelegate(sharedAs<ui::WebViewDelegate>());
  webView_->setScalesPageToFit(true);
  webView_->setAccessibilityIdentifier("web_view");
  // Hands over hosts set earlier. webView_ must be assigned by now, because setAllowedHosts skips
  // the view while it is null.
  setAllowedHosts(allowedHosts_);
  createToolbarItems();
  return webView_;
}

void KVWebViewController::loadView() {
  setView(customView());
  loadRequest(request_);
}

void KVWebViewController::createToolbarItems() {
  // The controller owns the items and the items own their handlers, so a strong pointer here would
  // form a cycle and keep the controller alive.
  std::weak_ptr<KVWebViewController> weak = sharedAs<KVWebViewController>();
  auto call = [weak](void (KVWebViewController::*method)()) {
    return [weak, method](ui::BarButtonItem&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  back_ = ui::BarButtonItem::withImage(templateImage("webViewBack"), ui::BarButtonItemStyle::Plain,
                                       call(&KVWebViewController::didTapBack));
  back_->setWidth(18);
  back_->setAccessibilityLabel("web_back");
  next_ = ui::BarButtonItem::withImage(templateImage("webViewNext"), ui::BarButtonItemStyle::Plain,
                                       call(&KVWebViewController::didTapNext));
  next_->setWidth(18);
  next_->setAccessibilityLabel("web_next");
  refresh_ = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Refresh, call(&KVWebViewController::didTapReload));
  refresh_->setAccessibilityLabel("web_reload");
  stop_ = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Stop, call(&KVWebViewController::didTapStop));
  stop_->setAccessibilityLabel("web_stop");
  open_ = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Action, call(&KVWebViewController::didTapOpen));
  open_->setAccessibilityLabel("web_open");
}

// Rebuilds the toolbar from the web view's present state, so it has to run again whenever loading
// starts or ends. Stop and reload share one place: stop while loading, reload otherwise.
void KVWebViewController::updateToolbarItems() {
  if (!back_) createToolbarItems();
  setUsable(back_, webView_ && webView_->canGoBack());
  setUsable(next_, webView_ && webView_->canGoForward());
  const bool loading = webView_ && webView_->isLoading();
  toolbarItems_ = {ui::BarButtonItem::fixedSpace(0), back_,     ui::BarButtonItem::flexibleSpace(),
                   next_,                            ui::BarButtonItem::flexibleSpace(),
                   loading ? stop_ : refresh_,       ui::BarButtonItem::flexibleSpace(),
                   open_,                            ui::BarButtonItem::fixedSpace(0)};
  // Outside a navigation controller toolbarItems_ is still updated, but there is no toolbar to
  // fill.
  if (auto nav = navigationController()) {
    auto toolbar = nav->toolbar();
    auto bar = nav->navigationBar();
    toolbar->setBarStyle(bar->barStyle());
    toolbar->setTranslucent(bar->isTranslucent());
    toolbar->setTintColor(bar->ownTintColor());
    toolbar->setItems(toolbarItems_);
  }
}

void KVWebViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) {
    nav->navigationBar()->setTranslucent(false);
    nav->setToolbarHidden(false, false);
  }
  // Comes after the bar is made opaque, because updateToolbarItems copies the bar's translucency
  // and style to the toolbar.
  updateToolbarItems();
  std::weak_ptr<KVWebViewController> weak = sharedAs<KVWebViewController>();
  auto close = ui::BarButtonItem::withTitle(KVLocalizedString("payments_signature_close"), ui::BarButtonItemStyle::Plain,
                                            [weak](ui::BarButtonItem&) {
                                              if (auto self = weak.lock()) self->didTapCloseBarButtonItem();
                                            });
  close->setAccessibilityLabel("web_close");
  navigationItem()->setLeftBarButtonItem(close);
}

void KVWebViewController::viewDidDisappear(bool animated) {
  KVViewController::viewDidDisappear(animated);
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
}

void KVWebViewController::didTapBack() {
  if (webView_) webView_->goBack();
}

void KVWebViewController::didTapNext() {
  if (webView_) webView_->goForward();
}

void KVWebViewController::didTapReload() {
  if (webView_) webView_->reload();
}

// Indicator and toolbar are put right here at once, without waiting for a load callback.
void KVWebViewController::didTapStop() {
  if (webView_) webView_->stopLoading();
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  updateToolbarItems();
}

// Prefers the web view's current address, which differs from request_ once a link has been
// followed, and falls back to request_ when the view has none. An address that is empty or cannot
// be parsed ends the call before anything is reported.
void KVWebViewController::didTapOpen() {
  std::string url;
  if (webView_ && webView_->request() && !webView_->request()->url().empty()) {
    url = webView_->request()->url();
  } else {
    url = request_.url();
  }
  const auto parsed = foundation::Url::parse(url);
  if (url.empty() || !parsed) return;
  // Only an https page goes to the desktop's browser.
  if (parsed->scheme() != "https") return;
  if (analyticsCategory_) Tracking::GASendEventWithCategory(*analyticsCategory_, "SHOW_IN_BROWSER", url, std::nullopt);
  ui::Application::shared().openURL(url);
}

void KVWebViewController::didTapDone() { dismiss(true); }

void KVWebViewController::didTapCloseBarButtonItem() { dismiss(true); }

// The address alone decides what counts as a followed link; the navigation type is just passed on.
// The event is sent before the delegate is asked, so a link it refuses is reported as well.
// Without a delegate the load is allowed.
bool KVWebViewController::webViewShouldStartLoad(ui::WebView& webView, const net::Request& request,
                                                 ui::WebViewNavigationType type) {
  if (analyticsCategory_ && request.url() != request_.url()) {
    Tracking::GASendEventWithCategory(*analyticsCategory_, "SUBLINK_CLICKED", request.url(), std::nullopt);
  }
  if (auto d = delegate()) return d->webViewShouldStartLoad(webView, request, type);
  return true;
}

void KVWebViewController::webViewDidStartLoad(ui::WebView& webView) {
  ui::Application::shared().setNetworkActivityIndicatorVisible(true);
  updateToolbarItems();
  if (auto d = delegate()) d->webViewDidStartLoad(webView);
}

void KVWebViewController::webViewDidFinishLoad(ui::WebView& webView) {
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  // A title set beforehand is kept. Otherwise the first non-empty page title fills it and stays
  // while further pages load.
  if (navigationItem()->title().empty()) navigationItem()->setTitle(webView.documentTitle());
  updateToolbarItems();
  if (auto d = delegate()) d->webViewDidFinishLoad(webView);
}

void KVWebViewController::webViewDidFailLoad(ui::WebView& webView, const foundation::DomainError& error) {
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  updateToolbarItems();
  if (analyticsCategory_) {
    // The label stays empty when the error carries no failing address as a string; the event is
    // sent all the same.
    std::optional<std::string> label;
    const auto& info = error.userInfo();
    if (info.is_object() && info.contains(ui::kWebViewFailingURLKey) && info[ui::kWebViewFailingURLKey].is_string()) {
      label = info[ui::kWebViewFailingURLKey].get<std::string>();
    }
    Tracking::GASendEventWithCategory(*analyticsCategory_, "LOAD_ERROR", label, std::nullopt);
  }
  // Nothing shown yet: say so instead of leaving a blank page.
  if (webView.blocks().empty()) webView.showMessage(KVLocalizedString("web_view_load_failed"));
  // Told last, so whatever the delegate changes comes after the controller's own updates.
  if (auto d = delegate()) d->webViewDidFailLoad(webView, error);
}
