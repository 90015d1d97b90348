/*
 * Reads an XML property list into a Json tree. Loading from a path reads the bytes and hands them
 * to the same parse that takes text. That parse refuses the binary form, lets pugixml build the
 * document, and gives the single value under the root to a recursive descent. Each step of the
 * descent answers false on failure and its callers pass that straight up, so the message recorded
 * first is the one that reaches the returned Error.
 */
#include "platform/foundation/PropertyList.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

namespace foundation {

namespace {

std::string trim(std::string_view s) {
  const char* ws = " \t\r\n";
  const auto b = s.find_first_not_of(ws);
  // Blank or empty input ends here, since there is no first or last character to cut between.
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

struct Parser {
  std::string error;

  // The whole text of a leaf element: every text and CDATA part, across comments.
  bool text(const pugi::xml_node& node, std::string& out) {
    out.clear();
    for (auto child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        out += child.value();
      } else if (child.type() == pugi::node_element) {
        return fail("unexpected element in <" + std::string(node.name()) + ">", child);
      }
    }
    return true;
  }

  bool fail(const std::string& message, const pugi::xml_node& node) {
    // The first message wins: it comes from the innermost element, where the position is most
    // exact.
    if (error.empty()) error = message + " (at byte " + std::to_string(node.offset_debug()) + ")";
    return false;
  }

  // Element children only; text between elements of a container must be white space.
  bool elementChildren(const pugi::xml_node& node, std::vector<pugi::xml_node>& out) {
    for (auto child : node.children()) {
      if (child.type() == pugi::node_element) {
        out.push_back(child);
      } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        if (!trim(child.value()).empty()) return fail("unexpected text in <" + std::string(node.name()) + ">", child);
      }
    }
    return true;
  }

  bool value(const pugi::xml_node& node, Json& out, int depth) {
    // The value under the root has depth 0 and each container adds one. The limit bounds the
    // recursion, so that a deeply nested document gives an error and does not exhaust the stack.
    if (depth > 512) return fail("nesting too deep", node);
    const std::string name = node.name();
    if (name == "dict") {
      std::vector<pugi::xml_node> children;
      if (!elementChildren(node, children)) return false;
      // Keys and values are siblings in one flat list (key, value, key, value), so an odd count
      // means that a key or a value stands alone.
      if (children.size() % 2 != 0) return fail("dict key without a value", node);
      out = Json::object();
      for (std::size_t i = 0; i < children.size(); i += 2) {
        if (std::string(children[i].name()) != "key") return fail("dict entry without a <key>", children[i]);
        std::string key;
        if (!text(children[i], key)) return false;
        Json item;
        if (!value(children[i + 1], item, depth + 1)) return false;
        out[key] = std::move(item);
      }
      return true;
    }
    if (name == "array") {
      std::vector<pugi::xml_node> children;
      if (!elementChildren(node, children)) return false;
      out = Json::array();
      for (const auto& child : children) {
        Json item;
        if (!value(child, item, depth + 1)) return false;
        out.push_back(std::move(item));
      }
      return true;
    }
    if (name == "string") {
      std::string whole;
      if (!text(node, whole)) return false;
      out = std::move(whole);
      return true;
    }
    if (name == "key") return fail("<key> outside a dict", node);
    if (name == "true" || name == "false") {
      out = (name == "true");
      return true;
    }
    std::string leaf;
    if (!text(node, leaf)) return false;
    if (name == "integer") {
      const std::string text = trim(leaf);
      if (text.empty()) return fail("empty <integer>", node);
      errno = 0;
      char* end = nullptr;
      // Negative numbers go through the signed conversion and the others through the unsigned one,
      // so that values above the signed range can still be read.
      if (text[0] == '-') {
        long long v = std::strtoll(text.c_str(), &end, 10);
        // errno reports a number out of range; a character left at `end` reports trailing text, as
        // in "-12x", or a lone "-", where nothing was converted.
        if (errno || *end) return fail("bad <integer> \"" + text + "\"", node);
        out = v;
      } else {
        // After an optional plus sign a digit must follow: "+" and "abc" are refused before the
        // conversion.
        if (!std::isdigit(static_cast<unsigned char>(text[text[0] == '+' ? 1 : 0]))) {
          return fail("bad <integer> \"" + text + "\"", node);
        }
        unsigned long long v = std::strtoull(text.c_str(), &end, 10);
        if (errno || *end) return fail("bad <integer> \"" + text + "\"", node);
        // Signed wherever it fits: 9223372036854775807 is stored as signed, 9223372036854775808 as
        // unsigned.
        if (v <= static_cast<unsigned long long>(INT64_MAX)) {
          out = static_cast<long long>(v);
        } else {
          out = v;
        }
      }
      return true;
    }
    if (name == "real") {
      const std::string text = trim(leaf);
      char* end = nullptr;
      errno = 0;
      const double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
      // strtod also accepts "inf" and "nan" and turns an overflow such as "1e999" into infinity;
      // the finite check refuses all three.
      if (text.empty() || *end || !std::isfinite(v)) return fail("bad <real> \"" + text + "\"", node);
      out = v;
      return true;
    }
    if (name == "date") {
      const std::string text = trim(leaf);
      // yyyy-MM-ddTHH:mm:ssZ
      bool okShape = text.size() == 20 && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
                     text[13] == ':' && text[16] == ':' && text[19] == 'Z';
      // The remaining positions must be digits. `okShape` is tested first, so a text of another
      // length is never indexed.
      for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        okShape = okShape && std::isdigit(static_cast<unsigned char>(text[i]));
      }
      if (!okShape) return fail("bad <date> \"" + text + "\"", node);
      // stoi cannot throw here: each part is known to be two digits.
      const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
      const int hour = std::stoi(text.substr(11, 2)), minute = std::stoi(text.substr(14, 2));
      const int second = std::stoi(text.substr(17, 2));
      // Second 60 is let through for leap seconds.
      if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return fail("bad <date> \"" + text + "\"", node);
      }
      out = text;
      return true;
    }
    if (name == "data") {
      std::string text;
      // The base64 text is kept, not decoded: its alphabet and length are checked and its line
      // breaks dropped.
      for (char c : leaf) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') {
          return fail("bad <data>", node);
        }
        text += c;
      }
      // Base64 comes in groups of four: "QUJD" passes, "QUJ" does not.
      if (text.size() % 4 != 0) return fail("bad <data> length", node);
      out = text;
      return true;
    }
    return fail("unknown element <" + name + ">", node);
  }
};

}  // namespace

// On fewer than six bytes substr gives what there is, so short or empty input simply compares
// unequal.
bool PropertyList::isBinary(std::string_view bytes) { return bytes.substr(0, 6) == "bplist"; }

Result<Json> PropertyList::parse(std::string_view xml) {
  if (isBinary(xml)) return Error{"binary property lists are not read (convert it to XML)"};
  pugi::xml_document doc;
  // The default flags drop text made only of white space, which would turn a <string> of two
  // spaces into an empty one. Keeping it means that indentation shows up as text nodes too, which
  // elementChildren skips.
  const auto loaded = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  if (!loaded) {
    return Error{std::string("malformed property list: ") + loaded.description() + " at byte " +
                 std::to_string(loaded.offset)};
  }
  const pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "plist") != 0) return Error{"malformed property list: no <plist> root"};
  Parser parser;
  std::vector<pugi::xml_node> children;
  if (!parser.elementChildren(root, children)) return Error{"malformed property list: " + parser.error};
  if (children.size() != 1) return Error{"malformed property list: <plist> must hold one value"};
  Json out;
  if (!parser.value(children[0], out, 0)) return Error{"malformed property list: " + parser.error};
  return out;
}

Result<Json> PropertyList::load(const std::filesystem::path& path) {
  auto bytes = Files::read(path);
  if (!bytes) return bytes.error();
  auto parsed = parse(*bytes);
  // Puts the file's name, without its directories, before the message, since parse knows only the
  // bytes.
  if (!parsed) return Error{path.filename().string() + ": " + parsed.error().message};
  return parsed;
}

}  // namespace foundation
