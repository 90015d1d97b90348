/*
 * Splits a URI reference into parts, checks their characters, resolves one reference against
 * another and writes the parts back as text. parse() fills the fields and rejects malformed input;
 * the parts stay percent-encoded, and only queryItems() and pathComponents() decode, after
 * splitting. resolve() parses the reference and passes it to resolving() on the base, which builds
 * a new value and leaves both inputs unchanged.
 */
#include "platform/foundation/Url.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/PercentEncoding.h"

namespace foundation {

namespace {

// The cast matters: the <cctype> functions are undefined for negative values, which a plain char
// may hold.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Characters a URI may hold anywhere (RFC 3986 unreserved, reserved and "%").
bool allowedChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Rejects spaces, control characters and bytes of non-ASCII text, which must arrive
  // percent-encoded.
  if (u <= 0x20 || u >= 0x7F) return false;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
      return false;
    default:
      return true;
  }
}

// Checks that each character is allowed and that each "%" is followed by two hex digits: "a%2Fb"
// passes, "a%2" does not.
bool validEscapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!allowedChar(s[i])) return false;
    if (s[i] == '%') {
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
      i += 2;
    }
  }
  return true;
}

// Moves segments from `input` to `output`, dropping "." and letting ".." take back the last
// segment moved. "/a/b/../d" builds "/a/b", falls back to "/a" and ends as "/a/d". Each pass
// shortens `input`, so the loop ends.
std::string removeDotSegments(std::string input) {
  std::string output;
  while (!input.empty()) {
    if (input.rfind("../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind("./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind("/./", 0) == 0) {
      input.replace(0, 3, "/");
    } else if (input == "/.") {
      input = "/";
    } else if (input.rfind("/../", 0) == 0 || input == "/..") {
      input = input == "/.." ? "/" : input.substr(3);
      const auto slash = output.rfind('/');
      // With nothing left to take back, a further ".." has no effect: "/../a" becomes "/a".
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // The search starts after a leading slash, so a segment moves together with the slash before
      // it.
      const auto next = input.find('/', input[0] == '/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return output;
}

}  // namespace

std::optional<Url> Url::parse(const std::string& text) {
  if (text.empty()) return std::nullopt;
  Url url;
  std::string rest = text;
  if (const auto hash = rest.find('#'); hash != std::string::npos) {
    url.fragment_ = rest.substr(hash + 1);
    // allowedChar() lets "#" through, so a second one has to be caught here.
    if (url.fragment_->find('#') != std::string::npos) return std::nullopt;
    rest.erase(hash);
  }
  // Scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" before any "/", "?".
  if (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    std::size_t i = 1;
    while (i < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[i])) || rest[i] == '+' ||
                               rest[i] == '-' || rest[i] == '.')) {
      ++i;
    }
    // The scan stops at the first character a scheme cannot hold, so "a/b:c" has no scheme and
    // stays a path, while "localhost:80" has the scheme "localhost".
    if (i < rest.size() && rest[i] == ':') {
      url.scheme_ = rest.substr(0, i);
      std::transform(url.scheme_.begin(), url.scheme_.end(), url.scheme_.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      rest.erase(0, i + 1);
    }
  }
  if (const auto q = rest.find('?'); q != std::string::npos) {
    url.query_ = rest.substr(q + 1);
    rest.erase(q);
  }
  if (rest.rfind("//", 0) == 0) {
    url.hasAuthority_ = true;
    const auto slash = rest.find('/', 2);
    std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    rest.erase(0, slash == std::string::npos ? rest.size() : slash);
    // The last "@" ends the user part, which is kept as one string with any ":" in it.
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
      url.user_ = authority.substr(0, at);
      authority.erase(0, at + 1);
    }
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
      const auto close = authority.find(']');
      if (close == std::string::npos) return std::nullopt;
      // The brackets stay part of the host, so absoluteString() can write it back as it is:
      // "[::1]:8080" gives host "[::1]" and port 8080.
      url.host_ = authority.substr(0, close + 1);
      const std::string after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        portText = after.substr(1);
      }
      for (char c : url.host_.substr(1, url.host_.size() - 2)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
      }
    } else {
      const auto colon = authority.rfind(':');
      url.host_ = authority.substr(0, colon);
      if (colon != std::string::npos) portText = authority.substr(colon + 1);
      if (url.host_.find_first_of("[]") != std::string::npos || !validEscapes(url.host_)) return std::nullopt;
    }
    if (!portText.empty()) {
      // Five digits at most keeps std::stoi within int; the range check below then refuses 65536
      // to 99999.
      if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(),
                                              [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
      }
      const int port = std::stoi(portText);
      if (port > 65535) return std::nullopt;
      url.port_ = port;
    }
    if (!validEscapes(url.user_) || url.user_.find_first_of("[]") != std::string::npos) return std::nullopt;
  }
  url.path_ = rest;
  for (const std::string* part : {&url.path_}) {
    // validEscapes() accepts brackets, so they are refused separately here, as in the user and
    // host. The query and fragment may hold them.
    if (!validEscapes(*part) || part->find_first_of("[]") != std::string::npos) return std::nullopt;
  }
  if (url.query_ && !validEscapes(*url.query_)) return std::nullopt;
  if (url.fragment_ && !validEscapes(*url.fragment_)) return std::nullopt;
  // Without a scheme or authority, a first segment with ":" would read as a scheme.
  if (url.hasAuthority_ && !url.path_.empty() && url.path_[0] != '/') return std::nullopt;
  return url;
}

Url Url::resolving(const Url& r) const {
  Url t;
  if (!r.scheme_.empty()) {
    // A reference with its own scheme takes nothing from the base; only its dot segments are
    // removed.
    t = r;
    t.path_ = removeDotSegments(r.path_);
    return t;
  }
  t.scheme_ = scheme_;
  if (r.hasAuthority_) {
    t.hasAuthority_ = true;
    t.user_ = r.user_;
    t.host_ = r.host_;
    t.port_ = r.port_;
    t.path_ = removeDotSegments(r.path_);
    t.query_ = r.query_;
  } else {
    t.hasAuthority_ = hasAuthority_;
    t.user_ = user_;
    t.host_ = host_;
    t.port_ = port_;
    if (r.path_.empty()) {
      t.path_ = path_;
      // "#top" keeps the base's query, while "?x=1" replaces it. A bare "?" replaces it too, with
      // an empty one, because the query is then set.
      t.query_ = r.query_ ? r.query_ : query_;
    } else {
      if (r.path_[0] == '/') {
        t.path_ = removeDotSegments(r.path_);
      } else {
        std::string merged;
        if (hasAuthority_ && path_.empty()) {
          merged = "/" + r.path_;
        } else {
          const auto slash = path_.rfind('/');
          // The reference replaces what follows the base path's last slash: "../d" against
          // "/a/b/c" merges to "/a/b/../d", which becomes "/a/d".
          merged = (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) + r.path_;
        }
        t.path_ = removeDotSegments(merged);
      }
      t.query_ = r.query_;
    }
  }
  // The fragment comes from the reference alone; the base's own is dropped.
  t.fragment_ = r.fragment_;
  return t;
}

std::optional<Url> Url::resolve(const std::string& reference, const Url& base) {
  auto r = parse(reference);
  if (!r) return std::nullopt;
  return base.resolving(*r);
}

// Splits at "&" and the first "=" before decoding, so an escaped separator stays inside its name
// or value. Empty pieces are skipped: "a=1&&b" gives two items, and the value of "b" is left
// unassigned.
std::vector<QueryItem> Url::queryItems() const {
  std::vector<QueryItem> items;
  if (!query_) return items;
  std::size_t start = 0;
  const std::string& q = *query_;
  while (start <= q.size()) {
    const auto amp = q.find('&', start);
    const std::string piece = q.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!piece.empty()) {
      QueryItem item;
      const auto eq = piece.find('=');
      const std::string name = piece.substr(0, eq);
      // A name that cannot be decoded is kept as written, and the item is not lost.
      item.name = PercentEncoding::decode(name).value_or(name);
      if (eq != std::string::npos) {
        const std::string value = piece.substr(eq + 1);
        item.value = PercentEncoding::decode(value).value_or(value);
      }
      items.push_back(std::move(item));
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return items;
}

// Decodes after splitting, so "/a%2Fb/c" gives "a/b" and "c". Empty segments vanish, which means
// the result does not tell "/a/" from "a".
std::vector<std::string> Url::pathComponents() const {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path_.size()) {
    const auto slash = path_.find('/', start);
    const std::string piece = path_.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!piece.empty()) out.push_back(PercentEncoding::decode(piece).value_or(piece));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

std::string Url::absoluteString() const {
  std::string out;
  if (!scheme_.empty()) out += scheme_ + ":";
  if (hasAuthority_) {
    out += "//";
    if (!user_.empty()) out += user_ + "@";
    out += host_;
    if (port_) out += ":" + std::to_string(*port_);
  }
  out += path_;
  // A query or fragment that is set but empty still gets its mark, so "a?" and "a" stay distinct.
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

std::string Url::stringWithoutFragment() const {
  Url copy = *this;
  copy.fragment_.reset();
  return copy.absoluteString();
}

}  // namespace foundation
