#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/KVViewController.h"
#include "platform/net/Request.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/WebView.h"

// One web page inside the application, in a navigation controller whose toolbar carries back,
// next, reload or stop, and open in the system browser; the bar's left item closes it. With an
// analytics category set, load errors, followed links and openings are reported under it. The
// web view's messages go on to the delegate.
class KVWebViewController : public KVViewController, public ui::WebViewDelegate {
 public:
  static std::shared_ptr<KVWebViewController> initWithURL(const std::string& url);
  static std::shared_ptr<KVWebViewController> initWithURLRequest(net::Request request);
  ~KVWebViewController() override;

  void loadRequest(const net::Request& request);
  // The web view, made on the first call.
  std::shared_ptr<ui::WebView> customView();
  const net::Request& request() const { return request_; }

  const std::optional<std::string>& analyticsCategory() const { return analyticsCategory_; }
  void setAnalyticsCategory(std::optional<std::string> category) { analyticsCategory_ = std::move(category); }
  std::shared_ptr<ui::WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ui::WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // The hosts whose pages load inside (the request's own host is always one).
  void setAllowedHosts(std::vector<std::string> hosts);

  void createToolbarItems();
  void updateToolbarItems();
  // The toolbar's items as last set.
  const std::vector<std::shared_ptr<ui::BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
  std::shared_ptr<ui::BarButtonItem> backBarButtonItem() const { return back_; }
  std::shared_ptr<ui::BarButtonItem> nextBarButtonItem() const { return next_; }
  std::shared_ptr<ui::BarButtonItem> refreshBarButtonItem() const { return refresh_; }
  std::shared_ptr<ui::BarButtonItem> stopBarButtonItem() const { return stop_; }
  std::shared_ptr<ui::BarButtonItem> openBarButtonItem() const { return open_; }

  void didTapBack();
  void didTapNext();
  void didTapReload();
  void didTapStop();
  void didTapOpen();
  void didTapDone();
  void didTapCloseBarButtonItem();

  bool prefersFloatingActionViewHidden() const override { return true; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // ui::WebViewDelegate
  bool webViewShouldStartLoad(ui::WebView& webView, const net::Request& request,
                              ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void webViewDidFailLoad(ui::WebView& webView, const foundation::DomainError& error) override;

 private:
  net::Request request_;
  std::shared_ptr<ui::WebView> webView_;
  std::vector<std::string> allowedHosts_;
  std::shared_ptr<ui::BarButtonItem> back_, next_, refresh_, stop_, open_;
  std::vector<std::shared_ptr<ui::BarButtonItem>> toolbarItems_;
  std::optional<std::string> analyticsCategory_;
  std::weak_ptr<ui::WebViewDelegate> delegate_;
};
