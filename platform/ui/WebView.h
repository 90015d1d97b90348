#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DomainError.h"
#include "platform/net/Request.h"
#include "platform/ui/ScrollView.h"

namespace net {
class DataTask;
class Session;
}  // namespace net

namespace ui {

class WebView;

enum class WebViewNavigationType { LinkClicked = 0, FormSubmitted = 1, BackForward = 2, Reload = 3,
                                   FormResubmitted = 4, Other = 5 };

// Error domain and code of a page that did not load; the failing URL's text is under "url".
inline constexpr const char* kWebViewErrorDomain = "ui.webview";
inline constexpr long kWebViewErrorLoadFailed = 1;
inline constexpr const char* kWebViewFailingURLKey = "url";

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool webViewShouldStartLoad(WebView& webView, const net::Request& request, WebViewNavigationType type) {
    (void)webView; (void)request; (void)type;
    return true;
  }
  virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
  virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
  virtual void webViewDidFailLoad(WebView& webView, const foundation::DomainError& error) { (void)webView; (void)error; }
};

// The platform's web view on a desktop without a web engine: a page is fetched over HTTPS
// through net::Session (so the same trust rules hold) and shown as readable text, its links as
// buttons. No script runs and nothing else of the page is fetched. Only https pages of the
// allowed hosts load inside; a link elsewhere goes to the application's URL opener when it is
// https, and is dropped otherwise. Main thread only.
class WebView : public ScrollView {
 public:
  // One piece of the page as shown: a heading, a paragraph, or a link.
  struct Block {
    enum class Kind { Heading, Text, Link };
    Kind kind = Kind::Text;
    std::string text;
    std::string href;  // links: the absolute URL
    bool operator==(const Block&) const = default;
  };

  explicit WebView(const Rect& frame = {});
  ~WebView() override;

  void setDelegate(const std::shared_ptr<WebViewDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
  bool scalesPageToFit() const { return scalesPageToFit_; }
  // Hosts whose https pages load inside (compared without case).
  void setAllowedHosts(std::vector<std::string> hosts);
  bool isAllowedInside(const std::string& url) const;

  void loadRequest(const net::Request& request);
  // The request of the page shown (or loading).
  std::optional<net::Request> request() const { return request_; }
  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < static_cast<long>(history_.size()); }
  bool isLoading() const { return task_ != nullptr; }
  void goBack();
  void goForward();
  void reload();
  void stopLoading();

  // The page's <title>, as the page's "document.title" would answer.
  const std::string& documentTitle() const { return title_; }
  const std::vector<Block>& blocks() const { return blocks_; }
  // Shows a message in place of a page (what a failed first load leaves).
  void showMessage(const std::string& text);
  // Follows the index-th link of the page, as a tap on it does.
  bool activateLink(std::size_t index);

  // The readable content of an HTML page (no scripts, no styles); links resolved against `base`.
  static std::vector<Block> parse(const std::string& html, const std::string& base, std::string* title);

  void layoutSubviews() override;

 private:
  enum class Commit { Push, Replace, Back, Forward };
  void start(const net::Request& request, WebViewNavigationType type, Commit commit);
  void finish(std::uint64_t generation, Commit commit, const std::string& url,
              std::optional<std::string> body, std::optional<foundation::DomainError> error);
  void rebuildContent();

  std::weak_ptr<WebViewDelegate> delegate_;
  bool scalesPageToFit_ = false;
  std::vector<std::string> allowedHosts_;
  std::optional<net::Request> request_;
  std::vector<net::Request> history_;
  long index_ = -1;
  std::shared_ptr<net::Session> session_;
  std::shared_ptr<net::DataTask> task_;
  std::uint64_t generation_ = 0;
  std::string title_;
  std::vector<Block> blocks_;
  std::vector<std::shared_ptr<View>> contentViews_;
};

}  // namespace ui
