// The merchant web site's FAQ pages that the in-app browser shows: a start page for a locale and
// back end, and one page per topic. Plain HTML, as the web site serves it, with a script and a
// style the browser must not run or show.
#include <map>
#include <string>

#include "sandbox/Call.h"
#include "sandbox/Reply.h"
#include "sandbox/Server.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

// Both fields point at string literals, so a Topic owns nothing and its texts last as long as the
// process.
struct Topic {
  const char* title;
  const char* body;
};

// Built on the first call and shared by both handlers. The key serves as the link on the start
// page and as the {topic} part of the path, so a new entry gets its link and its page at once. The
// map's order puts the links in the order bookings, payments, redeeming.
const std::map<std::string, Topic>& topics() {
  static const std::map<std::string, Topic> kTopics = {
      {"redeeming", {"Redeeming vouchers",
                     "<p>Scan the code on the customer's voucher or type it in. A voucher can be redeemed once; "
                     "the app shows when and where it was redeemed before.</p>"
                     "<p>Vouchers that have expired keep their paid value for the customer.</p>"}},
      {"payments", {"Payments",
                    "<p>Payments are made after vouchers are redeemed. Statements list every voucher a payment "
                    "covers.</p>"}},
      {"bookings", {"Bookings",
                    "<p>Customers ask for a time; accept or decline each request from the bookings inbox.</p>"}},
  };
  return kTopics;
}

// The body is inserted as markup, not as text. The script overwrites the title, so a browser that
// runs it shows "changed by a script" instead of the title passed in.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>body{font-family:sans-serif}</style>"
         "<script>document.title='changed by a script';</script></head><body>" +
         body + "</body></html>";
}

void faqStart(Call& call, Reply& reply) {
  const auto locale = call.query("locale");
  const auto us = call.query("us");
  // "us" has to be exactly "true" or "false"; "1" or "TRUE" is answered 400. The locale only has
  // to be non-empty.
  if (!locale || locale->empty() || !us || (*us != "true" && *us != "false")) {
    reply.status = 400;
    reply.contentType = "text/html";
    reply.body = page("Bad request", "<p>The FAQ needs a locale and a back end.</p>");
    return;
  }
  std::string body = "<h1>Merchant FAQ</h1><p>Answers to the questions merchants ask most often (" +
                     std::string(*us == "true" ? "United States" : "Europe") + ", " + *locale + ").</p><ul>";
  // The links are relative to mobile_faq itself, whose last segment the browser replaces, so they
  // lead to mobile_faq/payments and not one level deeper. Locale and back end travel along in the
  // query.
  for (const auto& [slug, topic] : topics()) {
    body += "<li><a href=\"mobile_faq/" + slug + "?locale=" + *locale + "&amp;us=" + *us + "\">" + topic.title +
            "</a></li>";
  }
  // One link leads to another host and one has a scheme that is no page, for the browser's
  // handling of each.
  body += "</ul><p>Still stuck? <a href=\"https://www.example.org/merchant-terms\">Merchant terms</a></p>"
          "<p><a href=\"javascript:alert(1)\">Not a page</a></p>";
  reply.status = 200;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = page("Merchant FAQ", body);
}

void faqTopic(Call& call, Reply& reply) {
  const auto it = topics().find(call.arg("topic"));
  reply.contentType = "text/html; charset=utf-8";
  if (it == topics().end()) {
    reply.status = 404;
    reply.body = page("Not found", "<p>There is no such page.</p>");
    return;
  }
  reply.status = 200;
  reply.body = page(it->second.title, std::string("<h1>") + it->second.title + "</h1>" + it->second.body);
}

}  // namespace

void registerFaqRoutes(Server& server) {
  const Server::RouteOptions open{Server::Access::Public, false};
  server.route("GET", "mobile_faq", open, faqStart);
  server.route("GET", "mobile_faq/{topic}", open, faqTopic);
}

}  // namespace sandbox
