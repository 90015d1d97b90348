// Runs a libFuzzer entry without libFuzzer: every file of the given seed folders, then a fixed
// number of pseudo-random inputs from a fixed seed, so that a run is the same every time.
//   <target>_replay [--runs N] [--seed S] <corpus dir or file>...

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Feeds one linked fuzz target from a plain main(): the paths on the command line become seeds
// held in memory, and each input goes through run() to the target. The empty input goes first,
// then the seeds unchanged, then inputs that randomInput() builds from the seeds and one shared
// Random. The generator's state carries over from input to input, so adding, removing or
// reordering a draw changes the inputs generated after it for the same seed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

class Random {
 public:
  // A state of zero would stay zero through the shifts and xors of next(), so seed 0 is replaced
  // by a nonzero constant.
  explicit Random(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ULL) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Gives 0 to n - 1; for n = 0 it gives 0 without a draw, so the state does not advance.
  std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }

 private:
  std::uint64_t state_;
};

// A file that cannot be opened gives empty bytes, not an error, and still counts as a seed.
Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const Bytes& input) {
  // A copy of exactly the input's size, so that a read past its end is caught by the sanitizers.
  auto buffer = std::make_unique<std::uint8_t[]>(input.size() ? input.size() : 1);
  std::copy(input.begin(), input.end(), buffer.get());
  LLVMFuzzerTestOneInput(buffer.get(), input.size());
}

// Tokens that reach the interesting paths of text formats quickly.
const char* const kTokens[] = {
    "\"", "\\", "=", ";", "/*", "*/", "//", "\\U", "\\u", "<", ">", "</", "/>", "<!--", "-->",
    "<dict>", "</dict>", "<key>", "</key>", "<string>", "</string>", "<array>", "</array>",
    "<integer>", "<real>", "<true/>", "<false/>", "<date>", "<data>", "<plist>", "&", "&amp;",
    "&#", "&#x", "%", "%@", "%d", "%1$@", "%ld", "%.2f", "$", "{", "}", "[", "]", ":", ",",
    "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xC3\xA9", "\xF0\x9F\x98\x80", "\n", "\r\n", "\t",
    "=", "==", "YWJj", "null", "true", "-1e308", "<script>", "<b>", "style=\"",
};

Bytes randomInput(Random& random, const std::vector<Bytes>& seeds) {
  Bytes out;
  const std::size_t kind = random.below(4);
  // Drawn for the seed kinds too, though only the raw and text kinds use it: up to 63 bytes for
  // kind 0, else up to 1023.
  const std::size_t length = random.below(kind == 0 ? 64 : 1024);
  // Without seeds kind 3 falls back to raw bytes, while kind 2 goes on to mutate an empty input.
  if (kind == 0 || (kind == 3 && seeds.empty())) {  // raw bytes
    for (std::size_t i = 0; i < length; ++i) out.push_back(static_cast<std::uint8_t>(random.next()));
  } else if (kind == 1) {  // printable text and tokens
    while (out.size() < length) {
      // A token is added whole and may pass the length: at 9 of 10 bytes, "<string>" makes 17.
      if (random.below(3) == 0) {
        const std::string token = kTokens[random.below(std::size(kTokens))];
        out.insert(out.end(), token.begin(), token.end());
      } else {
        out.push_back(static_cast<std::uint8_t>(32 + random.below(95)));
      }
    }
  } else {  // a seed with a few mutations
    out = seeds.empty() ? Bytes() : seeds[random.below(seeds.size())];
    const std::size_t edits = 1 + random.below(8);
    for (std::size_t e = 0; e < edits; ++e) {
      // May equal the size, which is a valid place to insert or truncate; overwriting and erasing
      // need a byte there and check for it.
      const std::size_t at = random.below(out.size() + 1);
      switch (random.below(5)) {
        case 0:
          if (at < out.size()) out[at] = static_cast<std::uint8_t>(random.next());
          break;
        case 1:
          // Erases 1 to 16 bytes, cut off at the end: with 10 bytes, at = 8 and a draw of 5, the
          // end is min(10, 14) = 10 and two bytes go.
          if (at < out.size()) out.erase(out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(std::min(out.size(), at + 1 + random.below(16))));
          break;
        case 2: {
          const std::string token = kTokens[random.below(std::size(kTokens))];
          out.insert(out.begin() + static_cast<long>(at), token.begin(), token.end());
          break;
        }
        case 3:
          if (!seeds.empty()) {  // splice in a piece of another seed
            const Bytes& other = seeds[random.below(seeds.size())];
            // May be the end of the other seed; the count is then below(1) = 0 and nothing is
            // inserted.
            const std::size_t from = random.below(other.size() + 1);
            const std::size_t count = random.below(other.size() - from + 1);
            out.insert(out.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                       other.begin() + static_cast<long>(from + count));
          }
          break;
        default:
          out.resize(at);  // truncate
          break;
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  std::uint64_t seed = 1;
  std::vector<std::filesystem::path> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last, without its value, is taken for a path and ends in the "no such
    // corpus" exit.
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      paths.emplace_back(arg);
    }
  }

  std::vector<Bytes> seeds;
  for (const auto& path : paths) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(path, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
      // Directory order is unspecified, and randomInput() picks seeds by index, so without the
      // sort the same seed number could give other inputs on another machine.
      std::sort(files.begin(), files.end());
      for (const auto& file : files) seeds.push_back(readFile(file));
    } else if (std::filesystem::is_regular_file(path, ec)) {
      seeds.push_back(readFile(path));
    } else {
      std::cerr << "no such corpus: " << path << "\n";
      return 2;
    }
  }

  run(Bytes());
  for (const auto& input : seeds) run(input);
  Random random(seed);
  for (long i = 0; i < runs; ++i) run(randomInput(random, seeds));
  std::cout << "replayed " << seeds.size() << " seeds and " << runs << " generated inputs\n";
  // The target's return value is not looked at: a failure shows by the process ending abnormally
  // before this point.
  return 0;
}
