/*
 * Turns the bytes of a strings table into a sorted key-to-value map, or into an error that says
 * where parsing stopped. parse() first brings the input to UTF-8, from UTF-16 when a byte order
 * mark says so, and then hands the text to a Reader. The Reader makes one forward pass over it,
 * with one position and one error message shared by its helpers. A helper answers false after
 * recording an error, and run() turns that into a failed Result, so no partial table is returned.
 * load() reads the file and puts its name in front of parse errors.
 */
#include "platform/foundation/StringsFile.h"

#include "platform/foundation/Text.h"

#include <cctype>

#include "platform/foundation/Files.h"

namespace foundation {

namespace {

// Packs a code point into one to four bytes, lead byte first. U+00E9 takes the second branch: 0xC0
// | 3 gives C3, and 0x80 | 0x29 gives A9. Surrogates are not checked here; callers join or reject
// them first.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isSurrogateHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isSurrogateLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

Result<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  // unit() reads two bytes at a time, so an even length keeps its second read inside the view.
  if (bytes.size() % 2 != 0) return Error{"odd number of bytes in a UTF-16 file"};
  std::string out;
  // Only a starting size: units from 0x800 up grow from two bytes to three, and the string may
  // still reallocate.
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t u = unit(i);
    if (isSurrogateHigh(u)) {
      // The bound is tested before unit(i + 2) is read, so a high surrogate at the very end is an
      // error and not a read past the view.
      if (i + 2 >= bytes.size() || !isSurrogateLow(unit(i + 2))) return Error{"broken UTF-16 surrogate pair"};
      // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of i then skips the low half.
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (isSurrogateLow(u)) {
      return Error{"broken UTF-16 surrogate pair"};
    }
    appendUtf8(out, u);
  }
  return out;
}


// A single-use parser over text it does not own, which must outlive run(). pos_ never passes
// s_.size(), which the compare() and substr() calls rely on, as they throw beyond it.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  Result<StringsTable> run() {
    StringsTable table;
    for (;;) {
      if (!skipSpaceAndComments()) return failure();
      if (pos_ >= s_.size()) break;
      std::string key;
      if (!token(key)) return failure();
      if (!skipSpaceAndComments()) return failure();
      if (peek() == ';') {
        ++pos_;
        // A repeated key replaces the earlier entry, here and for full pairs below, so the last
        // one in the text wins.
        table.insert_or_assign(key, key);
        continue;
      }
      if (peek() != '=') return fail("expected \"=\" or \";\" after a key");
      ++pos_;
      if (!skipSpaceAndComments()) return failure();
      std::string value;
      if (!token(value)) return failure();
      if (!skipSpaceAndComments()) return failure();
      if (peek() != ';') return fail("expected \";\" after a value");
      ++pos_;
      table.insert_or_assign(std::move(key), std::move(value));
    }
    return table;
  }

 private:
  // The end of the text reads as '\0', which matches none of the expected characters, so callers
  // report a truncated entry without a separate bounds check.
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

  Result<StringsTable> failure() const { return Error{error_}; }

  Result<StringsTable> fail(const std::string& message) {
    setError(message);
    return failure();
  }

  // Keeps the first message and ignores later ones. It answers false so that a bool helper can
  // record an error and return in one statement.
  bool setError(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line()) + ": " + message;
    return false;
  }

  // Counts newlines before pos_ on demand, so only a failure pays for the scan. The number is
  // where reading stopped: an unterminated string reports the last line, an unterminated comment
  // the line it opens on.
  int line() const {
    int n = 1;
    for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i) n += s_[i] == '\n';
    return n;
  }

  // Loops because spaces and comments may alternate. Reaching the end of the text is success; only
  // an unclosed block comment fails.
  bool skipSpaceAndComments() {
    for (;;) {
      while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      if (s_.compare(pos_, 2, "//") == 0) {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (s_.compare(pos_, 2, "/*") == 0) {
        const auto end = s_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return setError("unterminated comment");
        pos_ = end + 2;
      } else {
        return true;
      }
    }
  }

  static bool bareChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == ':' ||
           c == '/' || c == '-';
  }

  // Reads a quoted string or a bare word. '/' is allowed in a bare word, so each step also checks
  // for a comment start: a/b//c yields a/b. An empty bare word is an error.
  bool token(std::string& out) {
    if (peek() == '"') return quoted(out);
    const std::size_t start = pos_;
    while (pos_ < s_.size() && bareChar(s_[pos_]) && s_.compare(pos_, 2, "//") != 0 &&
           s_.compare(pos_, 2, "/*") != 0) {
      ++pos_;
    }
    if (pos_ == start) return setError(pos_ >= s_.size() ? "unexpected end of file" : "expected a quoted string");
    out.assign(s_.substr(start, pos_ - start));
    return true;
  }

  // Takes exactly `digits` hex digits: 00E9 builds up to 233. The end of the text fails too, since
  // '\0' is not a hex digit.
  bool hex(std::size_t digits, char32_t& value) {
    value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const char c = peek();
      if (!std::isxdigit(static_cast<unsigned char>(c))) return setError("bad \\U escape");
      value = value * 16 + static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
      ++pos_;
    }
    return true;
  }

  bool quoted(std::string& out) {
    ++pos_;  // opening quote
    char32_t pendingHigh = 0;
    for (;;) {
      // Skipped while a half is pending, since the bulk copy would let text slip in between the
      // two halves.
      if (!pendingHigh) {
        // Plain text up to the next quote or escape, at once.
        const auto stop = s_.find_first_of("\"\\", pos_);
        if (stop == std::string_view::npos) {
          pos_ = s_.size();
          return setError("unterminated string");
        }
        out.append(s_.substr(pos_, stop - pos_));
        pos_ = stop;
      }
      if (pos_ >= s_.size()) return setError("unterminated string");
      const char c = s_[pos_++];
      if (pendingHigh && c != '\\') return setError("unpaired surrogate in \\U escape");
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return setError("unterminated string");
      const char e = s_[pos_++];
      if (pendingHigh && e != 'U' && e != 'u') return setError("unpaired surrogate in \\U escape");
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '\\': out += '\\'; break;
        case 'U':
        case 'u': {
          char32_t u;
          if (!hex(4, u)) return false;
          if (pendingHigh) {
            if (!isSurrogateLow(u)) return setError("unpaired surrogate in \\U escape");
            appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (u - 0xDC00));
            pendingHigh = 0;
          } else if (isSurrogateHigh(u)) {
            pendingHigh = u;
          } else if (isSurrogateLow(u)) {
            return setError("unpaired surrogate in \\U escape");
          } else {
            appendUtf8(out, u);
          }
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            // Octal, up to three digits.
            unsigned v = static_cast<unsigned>(e - '0');
            // Takes at most two more digits, so \101 is 65, 'A'. Three digits can reach 511, hence
            // the limit after it. The value is appended as a code point: \351 becomes the two
            // bytes of U+00E9.
            for (int k = 0; k < 2 && peek() >= '0' && peek() <= '7'; ++k) v = v * 8 + static_cast<unsigned>(s_[pos_++] - '0');
            if (v > 0xFF) return setError("bad octal escape");
            appendUtf8(out, v);
          } else {
            out += e;  // unknown escapes stand for the character itself
          }
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

Result<StringsTable> StringsFile::parse(std::string_view bytes) {
  // Checked first, so that a binary file gets this message and not a syntax error from the Reader.
  if (bytes.substr(0, 6) == "bplist") {
    return Error{"malformed strings table: binary property lists are not read (convert it to text)"};
  }
  std::string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    auto converted = utf16ToUtf8(bytes.substr(2), false);
    if (!converted) return Error{"malformed strings table: " + converted.error().message};
    text = std::move(converted).value();
  } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
             static_cast<unsigned char>(bytes[1]) == 0xFF) {
    auto converted = utf16ToUtf8(bytes.substr(2), true);
    if (!converted) return Error{"malformed strings table: " + converted.error().message};
    text = std::move(converted).value();
  } else {
    // Moves only the local view past the mark; the caller's bytes are untouched.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (!Text::isValidUtf8(bytes)) return Error{"malformed strings table: not UTF-8 text"};
    text.assign(bytes);
  }
  // The Reader looks into `text`, which lives until the return; the table holds its own strings.
  auto table = Reader(text).run();
  if (!table) return Error{"malformed strings table: " + table.error().message};
  return table;
}

Result<StringsTable> StringsFile::load(const std::filesystem::path& path) {
  auto bytes = Files::read(path);
  // A read error is passed on as it is; only parse errors get the file name added below.
  if (!bytes) return bytes.error();
  auto parsed = parse(*bytes);
  if (!parsed) return Error{path.filename().string() + ": " + parsed.error().message};
  return parsed;
}

}  // namespace foundation
