/*
 * Fetches HTML pages and shows them as a plain scrolling column of labels and link buttons;
 * scripts and styles are skipped. New requests, link taps, history moves and reloads meet in
 * start, which asks the delegate, checks the host and runs one data task. Its callback leads to
 * finish, which updates the history, parses the body into blocks and rebuilds the child views that
 * layoutSubviews stacks. generation_ ties an answer to the load that asked for it, so a late one
 * is dropped. The history moves when a page arrives, not when it is requested, so a failed load
 * leaves it unchanged.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Url.h"
#include "platform/net/DataTask.h"
#include "platform/net/Errors.h"
#include "platform/net/Response.h"
#include "platform/net/Session.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace ui {

namespace {

// Works byte by byte and keeps the length, so an offset found in the lowered copy is valid in the
// original too; attribute and parse rely on that. The unsigned char parameter matters because
// std::tolower is undefined for negative values.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Goes through the text once and does not look at its own output again, so "&amp;lt;" becomes
// "&lt;" and not "<". An entity it cannot decode stays as it was typed.
std::string decodeEntities(const std::string& text) {
  static const std::pair<const char*, const char*> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const auto semi = text.find(';', i);
    // A semicolon further off belongs to later text, so this ampersand stands for itself. The
    // limit still admits the longest hexadecimal code point: in "&#x10FFFF;" the semicolon is 9
    // places on.
    if (semi == std::string::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    const std::string name = text.substr(i + 1, semi - i - 1);
    bool done = false;
    for (const auto& [n, v] : kNamed) {
      if (name == n) {
        out += v;
        done = true;
        break;
      }
    }
    // std::stoul throws when there are no digits or the number overflows; code 0 then fails the
    // range check below and the entity stays as text.
    if (!done && name.size() > 1 && name[0] == '#') {
      unsigned long code = 0;
      try {
        code = (name[1] == 'x' || name[1] == 'X') ? std::stoul(name.substr(2), nullptr, 16) : std::stoul(name.substr(1));
      } catch (...) {
        code = 0;
      }
      // Control characters, surrogate halves and values past the last Unicode code point have no
      // place in the output, so "&#10;" stays as typed.
      if (code >= 0x20 && code < 0x110000 && !(code >= 0xD800 && code < 0xE000)) {
        // UTF-8
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          // Code 0xE9 gives the bytes C3 A9: the upper bits go in the lead byte, the low six in
          // the one that follows.
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
          // Code 0x20AC gives E2 82 AC: four bits, then six, then six.
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (code >> 18));
          out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        done = true;
      }
    }
    if (done) {
      // The loop's own increment then steps past the semicolon.
      i = semi;
    } else {
      out += '&';
    }
  }
  return out;
}

// White space runs become one blank; the ends are trimmed.
std::string collapse(const std::string& text) {
  std::string out;
  bool blank = false;
  for (unsigned char c : text) {
    if (std::isspace(c)) {
      // A blank is only noted here and written before the next visible character. Leading space
      // finds out empty and trailing space meets no further character, so neither is written: "  a
      // \n b " gives "a b".
      blank = !out.empty();
    } else {
      if (blank) out += ' ';
      blank = false;
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The name is searched for in a lowered copy, so it must be passed in lower case; the value is cut
// from the original tag and keeps its case. Gives nothing when the attribute is missing, has no
// value or has an unclosed quote.
std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
  const std::string low = lower(tag);
  std::size_t pos = 0;
  while ((pos = low.find(name, pos)) != std::string::npos) {
    const bool boundary = pos > 0 && std::isspace(static_cast<unsigned char>(low[pos - 1]));
    std::size_t p = pos + name.size();
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
    // A hit counts only with white space before it and an equals sign after it. In a data-href="x"
    // href="y" the first hit for href follows a hyphen and is passed over, so the result is y.
    if (!boundary || p >= low.size() || low[p] != '=') {
      pos += name.size();
      continue;
    }
    ++p;
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
    if (p >= tag.size()) return std::nullopt;
    if (tag[p] == '"' || tag[p] == '\'') {
      const auto end = tag.find(tag[p], p + 1);
      if (end == std::string::npos) return std::nullopt;
      return decodeEntities(tag.substr(p + 1, end - p - 1));
    }
    auto end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return decodeEntities(tag.substr(p, end - p));
  }
  return std::nullopt;
}

bool isBlockTag(const std::string& name) {
  static const char* kBlocks[] = {"p", "div", "br", "li", "ul", "ol", "section", "article", "header", "footer",
                                  "main", "nav", "tr", "table", "hr", "body", "dd", "dt", "blockquote"};
  return std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const char* b) { return name == b; });
}

// The digit test keeps "hr" out, which also has two letters and starts with h.
bool isHeading(const std::string& name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

constexpr double kMargin = 16;

}  // namespace

WebView::WebView(const Rect& frame) : ScrollView(frame) {
  session_ = std::make_shared<net::Session>(std::nullopt);
  setBackgroundColor(Color::white());
}

// The task's callback holds the view weakly, so an answer that still comes after this does
// nothing.
WebView::~WebView() {
  if (task_) task_->cancel();
}

// Stored in lower case because isAllowedInside compares with a lowered host.
void WebView::setAllowedHosts(std::vector<std::string> hosts) {
  for (auto& h : hosts) h = lower(h);
  allowedHosts_ = std::move(hosts);
}

// The host must equal an entry exactly, so a subdomain needs its own entry, and an empty list
// admits no page. Addresses with a user part are refused.
bool WebView::isAllowedInside(const std::string& url) const {
  const auto parsed = foundation::Url::parse(url);
  if (!parsed || lower(parsed->scheme()) != "https" || !parsed->user().empty()) return false;
  const std::string host = lower(parsed->host());
  return std::find(allowedHosts_.begin(), allowedHosts_.end(), host) != allowedHosts_.end();
}

// One forward scan; base is what relative links are resolved against. The title is written only if
// the page has one, so the caller clears it first. <h1>Hi</h1><p>a <b>b</b></p> gives a heading
// "Hi" and a text "a b". A tag without its closing bracket ends the scan, and the text gathered so
// far is kept.
std::vector<WebView::Block> WebView::parse(const std::string& html, const std::string& base, std::string* title) {
  std::vector<Block> blocks;
  std::string text;
  std::optional<Block> link;
  bool heading = false;
  const auto baseURL = foundation::Url::parse(base);
  // Ends the running text as one block, styled by the heading flag at that moment, so it has to
  // run before the flag changes. Text of white space alone makes no block.
  auto flush = [&] {
    const std::string t = collapse(decodeEntities(text));
    text.clear();
    if (!t.empty()) blocks.push_back(Block{heading ? Block::Kind::Heading : Block::Kind::Text, t, {}});
  };
  std::size_t i = 0;
  // A fragment without a body tag counts as body from its start; otherwise text is ignored until
  // the tag is met.
  bool inBody = html.find("<body") == std::string::npos && html.find("<BODY") == std::string::npos;
  while (i < html.size()) {
    if (html[i] != '<') {
      const auto next = html.find('<', i);
      const std::string chunk = html.substr(i, next == std::string::npos ? std::string::npos : next - i);
      if (link) {
        link->text += chunk;
      } else if (inBody) {
        text += chunk;
      }
      if (next == std::string::npos) break;
      i = next;
      continue;
    }
    // Handled before ordinary tags because a comment may contain '>'. An unclosed one swallows the
    // rest of the page.
    if (html.compare(i, 4, "<!--") == 0) {
      const auto end = html.find("-->", i + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    const auto close = html.find('>', i);
    if (close == std::string::npos) break;
    const std::string tag = html.substr(i + 1, close - i - 1);
    i = close + 1;
    const bool closing = !tag.empty() && tag[0] == '/';
    std::string name;
    for (std::size_t k = closing ? 1 : 0; k < tag.size() && std::isalnum(static_cast<unsigned char>(tag[k])); ++k) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[k])));
    }
    // The content is jumped over as a whole, so a '<' inside a script is not taken for a tag. This
    // comes before the body check because the title normally stands in the head.
    if (!closing && (name == "script" || name == "style" || name == "title" || name == "noscript" ||
                     name == "template" || name == "iframe" || name == "object")) {
      const std::string low = lower(html.substr(i));
      const auto end = low.find("</" + name);
      // end counts from i, not from the start of html, which makes it the length of the content
      // here and an offset to add to i below.
      const std::string inner = html.substr(i, end == std::string::npos ? std::string::npos : end);
      if (name == "title" && title) *title = collapse(decodeEntities(inner));
      if (end == std::string::npos) break;
      const auto endClose = html.find('>', i + end);
      i = endClose == std::string::npos ? html.size() : endClose + 1;
      continue;
    }
    if (name == "body") {
      inBody = !closing;
      continue;
    }
    if (!inBody) continue;
    if (name == "a") {
      if (!closing) {
        // Text before the link becomes its own block first, which keeps the page's order.
        flush();
        const auto href = attribute(tag, "href");
        std::optional<foundation::Url> target;
        if (href && baseURL) target = foundation::Url::resolve(*href, *baseURL);
        // Only web and mail links are links; any other scheme shows as its text.
        std::string address = target ? target->absoluteString() : std::string();
        const std::string scheme = target ? lower(target->scheme()) : std::string();
        if (scheme != "https" && scheme != "http" && scheme != "mailto") address.clear();
        link = Block{Block::Kind::Link, {}, address};
      } else if (link) {
        link->text = collapse(decodeEntities(link->text));
        // A link without text shows its address, so there is something to press. An anchor without
        // a usable address makes no button; its text joins the running text.
        if (!link->href.empty()) {
          if (link->text.empty()) link->text = link->href;
          blocks.push_back(*link);
        } else if (!link->text.empty()) {
          text += link->text;
        }
        link.reset();
      }
      continue;
    }
    if (isHeading(name)) {
      flush();
      heading = !closing;
      continue;
    }
    // Inline tags such as b or span fall through here and leave the text running.
    if (isBlockTag(name)) flush();
  }
  // The page ended inside a link; it is still shown if it has an address.
  if (link && !link->href.empty()) {
    link->text = collapse(decodeEntities(link->text));
    if (link->text.empty()) link->text = link->href;
    blocks.push_back(*link);
  }
  flush();
  return blocks;
}

void WebView::loadRequest(const net::Request& request) { start(request, WebViewNavigationType::Other, Commit::Push); }

// The index counts link blocks only, in page order, the same numbering rebuildContent gives its
// buttons. With text, link, text, link, index 1 is the fourth block. True means the link exists,
// not that a load began: start may still turn it down.
bool WebView::activateLink(std::size_t index) {
  std::size_t n = 0;
  for (const auto& block : blocks_) {
    if (block.kind != Block::Kind::Link) continue;
    if (n++ == index) {
      start(net::Request(block.href), WebViewNavigationType::LinkClicked, Commit::Push);
      return true;
    }
  }
  return false;
}

void WebView::goBack() {
  if (canGoBack()) start(history_[index_ - 1], WebViewNavigationType::BackForward, Commit::Back);
}

void WebView::goForward() {
  if (canGoForward()) start(history_[index_ + 1], WebViewNavigationType::BackForward, Commit::Forward);
}

void WebView::reload() {
  if (request_) start(*request_, WebViewNavigationType::Reload, Commit::Replace);
}

void WebView::stopLoading() {
  if (!task_) return;
  // Raised before the cancel, so an answer set off by cancelling already counts as stale in
  // finish.
  ++generation_;
  auto task = std::move(task_);
  task_.reset();
  task->cancel();
  // The page that was shown stays; its request is the current one again.
  request_ = index_ >= 0 ? std::optional<net::Request>(history_[index_]) : std::nullopt;
}

// The delegate and the host check come before the running load is touched, so a request turned
// down by either leaves that load going. The view must be owned by a shared_ptr, or
// shared_from_this below throws.
void WebView::start(const net::Request& request, WebViewNavigationType type, Commit commit) {
  if (auto d = delegate(); d && !d->webViewShouldStartLoad(*this, request, type)) return;
  if (!isAllowedInside(request.url())) {
    // Not a page of this view: an https link goes to the desktop, anything else nowhere.
    const auto parsed = foundation::Url::parse(request.url());
    if (parsed && lower(parsed->scheme()) == "https") Application::shared().openURL(request.url());
    return;
  }
  if (task_) {
    ++generation_;
    task_->cancel();
    task_.reset();
  }
  // The request is remembered as given and later goes into the history; only the copy that is sent
  // is turned into a GET without a body.
  request_ = request;
  net::Request fetch = request;
  fetch.setMethod("GET");
  fetch.setBody(std::nullopt);
  fetch.setHeader("Accept", "text/html");
  const std::uint64_t generation = ++generation_;
  const std::string url = request.url();
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  task_ = session_->dataTask(
      fetch, [weak, generation, commit, url](const std::shared_ptr<net::DataTask>&,
                                            std::shared_ptr<const net::Response> response,
                                            std::optional<foundation::Json> object,
                                            std::optional<foundation::DomainError> error) {
        auto self = weak.lock();
        if (!self) return;
        // An answer other than 2xx is a failed load, whatever its body.
        const long status = response ? response->statusCode() : (error ? net::statusCode(*error) : 0);
        // Status 0 passes this test, so a load with no known status is judged by its error alone
        // further down.
        if (status != 0 && (status < 200 || status > 299)) {
          foundation::DomainError failed = error.value_or(foundation::DomainError(
              net::kErrorDomain, status, net::Response::localizedStringForStatusCode(status)));
          self->finish(generation, commit, url, std::nullopt, failed);
          return;
        }
        // The session reads JSON; a page comes back as the cannot-parse error carrying its bytes.
        if (error && error->domain() == net::kErrorDomain && error->code() == net::kErrorCannotParseResponse) {
          self->finish(generation, commit, url, net::responseBody(*error), std::nullopt);
        } else if (error) {
          self->finish(generation, commit, url, std::nullopt, error);
        } else {
          // The answer was readable as JSON, so its dumped text is shown as the page; without an
          // object the page is empty.
          self->finish(generation, commit, url, object ? object->dump() : std::string(), std::nullopt);
        }
      });
  task_->resume();
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
}

// A missing body means failure, while an empty one is a valid page. The delegate is called last on
// both paths, when the state is settled, so it may start another load from inside the call.
void WebView::finish(std::uint64_t generation, Commit commit, const std::string& url, std::optional<std::string> body,
                     std::optional<foundation::DomainError> error) {
  if (generation != generation_) return;  // stopped or superseded
  task_.reset();
  if (!body) {
    // The page shown stays current; with none yet, the failed one is (so that reload tries again).
    if (index_ >= 0) request_ = history_[index_];
    foundation::Json info = foundation::Json::object();
    info[kWebViewFailingURLKey] = url;
    const long status = error ? net::statusCode(*error) : 0;
    if (status > 0) info["status"] = status;
    // The cause travels inside the view's own error, so the delegate sees one domain and code for
    // failed loads and can still reach the original.
    foundation::DomainError failure(kWebViewErrorDomain, kWebViewErrorLoadFailed,
                                    error ? error->localizedDescription() : std::string("The page did not load."),
                                    std::nullopt, error ? error->shared() : nullptr, info);
    if (auto d = delegate()) d->webViewDidFailLoad(*this, failure);
    return;
  }
  switch (commit) {
    case Commit::Push:
      // A new page drops the entries ahead of the current one. With A, B, C and index_ 1, loading
      // D cuts the list to A, B and appends D, leaving index_ at 2. Before the first page index_ +
      // 1 is 0, so the list starts empty.
      history_.resize(static_cast<std::size_t>(index_ + 1));
      history_.push_back(*request_);
      ++index_;
      break;
    case Commit::Replace:
      if (index_ >= 0) history_[index_] = *request_;
      break;
    case Commit::Back:
      // The entry is already in the list and its page was fetched anew, so only the position
      // moves.
      --index_;
      break;
    case Commit::Forward:
      ++index_;
      break;
  }
  title_.clear();
  blocks_ = parse(*body, url, &title_);
  rebuildContent();
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

// Leaves the history and the current request alone, so reload fetches the page again. A load still
// running is not stopped and replaces the message when it succeeds.
void WebView::showMessage(const std::string& text) {
  title_.clear();
  blocks_ = {Block{Block::Kind::Text, text, {}}};
  rebuildContent();
}

void WebView::rebuildContent() {
  // Only views made here are removed; other subviews of the scroll view stay.
  for (auto& v : contentViews_) v->removeFromSuperview();
  contentViews_.clear();
  std::size_t linkIndex = 0;
  for (const auto& block : blocks_) {
    if (block.kind == Block::Kind::Link) {
      auto button = Button::create(ButtonType::Custom);
      button->setTitle(block.text);
      button->setTitleColor(Color::rgba(0.0, 0.40, 0.80));
      button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
      button->setAccessibilityIdentifier("web_link_" + std::to_string(linkIndex));
      const std::size_t index = linkIndex++;
      // The button belongs to this view, so a strong reference in its handler would keep both
      // alive for good.
      std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
      button->addTarget(
          nullptr, [weak, index](Control&) {
            if (auto self = weak.lock()) self->activateLink(index);
          },
          ControlEvent::TouchUpInside);
      contentViews_.push_back(button);
    } else {
      auto label = std::make_shared<Label>();
      label->setText(block.text);
      label->setNumberOfLines(0);
      label->setFont(block.kind == Block::Kind::Heading ? Font::boldSystemFont(20) : Font::systemFont(16));
      label->setTextColor(Color::rgba(0.2, 0.2, 0.2));
      contentViews_.push_back(label);
    }
    addSubview(contentViews_.back());
  }
  setContentOffset({0, 0});
  setNeedsLayout();
}

// Stacks the views with a gap of 10 after each. A label 20 high sits at 16 and the next view at
// 46; if that is a link 18 high it is raised to 32, y ends at 88 and the content is 104 high.
void WebView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Kept at zero or above for a view narrower than its two margins.
  const double width = std::max(0.0, bounds().size.width - 2 * kMargin);
  double y = kMargin;
  for (const auto& view : contentViews_) {
    // The large height leaves wrapped text practically unlimited, so only the width constrains it.
    const Size size = view->sizeThatFits({width, 100000});
    const double height = std::max(size.height, dynamic_cast<Button*>(view.get()) ? 32.0 : 0.0);
    view->setFrame(Rect(kMargin, y, width, height));
    y += height + 10;
  }
  setContentSize({bounds().size.width, y + kMargin});
}

}  // namespace ui
