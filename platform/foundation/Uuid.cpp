#include "platform/foundation/Uuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/foundation/UserDefaults.h"

namespace foundation {

namespace {

constexpr const char* kVendorKey = "foundation.vendorIdentifier";

void fillRandom(std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::getrandom(data + done, size - done, 0);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done < size) {
    std::random_device device;
    for (; done < size; ++done) data[done] = static_cast<std::uint8_t>(device());
  }
}

std::string format(const std::array<std::uint8_t, 16>& bytes, const char* digits) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
  }
  return out;
}

// Grows in every child process made by fork(): a child must not repeat its parent's bytes.
std::atomic<unsigned> gForks{0};

// Random bytes drawn from the kernel a few identifiers at a time (one system call for sixteen);
// the pool is per thread and is dropped in a child process.
void takeRandom(std::uint8_t* data, std::size_t size) {
  static std::once_flag watch;
  std::call_once(watch, [] { ::pthread_atfork(nullptr, nullptr, [] { gForks.fetch_add(1); }); });
  struct Pool {
    std::array<std::uint8_t, 256> bytes{};
    std::size_t used = 256;
    unsigned forks = 0;
  };
  thread_local Pool pool;
  const unsigned forks = gForks.load(std::memory_order_relaxed);
  if (pool.forks != forks) {
    pool.used = pool.bytes.size();
    pool.forks = forks;
  }
  if (pool.bytes.size() - pool.used < size) {
    fillRandom(pool.bytes.data(), pool.bytes.size());
    pool.used = 0;
  }
  std::memcpy(data, pool.bytes.data() + pool.used, size);
  // Bytes handed out are not kept.
  std::memset(pool.bytes.data() + pool.used, 0, size);
  pool.used += size;
}

}  // namespace

Uuid::Uuid() {
  takeRandom(bytes_.data(), bytes_.size());
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::optional<Uuid> Uuid::parse(const std::string& text) {
  if (text.size() != 36) return std::nullopt;
  Uuid out{Zero{}};
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.bytes_[byte++] = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return out;
}

std::string Uuid::string() const { return format(bytes_, "0123456789ABCDEF"); }

std::string Uuid::lowercaseString() const { return format(bytes_, "0123456789abcdef"); }

std::string Uuid::vendorIdentifier() {
  static std::mutex mutex;
  // The identifier read at `cachedAt` (the defaults' change count); any change reads it again.
  static std::string cached;
  static std::uint64_t cachedAt = 0;
  static bool hasCached = false;
  std::lock_guard lock(mutex);
  auto& defaults = UserDefaults::standard();
  const std::uint64_t changes = defaults.changeCount();
  if (hasCached && changes == cachedAt) return cached;
  if (auto stored = defaults.string(kVendorKey)) {
    if (auto parsed = parse(*stored)) {
      cached = parsed->string();
      cachedAt = changes;
      hasCached = true;
      return cached;
    }
  }
  const std::string fresh = Uuid().string();
  // Not stored (disk full): still one identifier for this run.
  static std::string unsaved;
  if (!defaults.setString(kVendorKey, fresh)) {
    if (unsaved.empty()) unsaved = fresh;
    return unsaved;
  }
  // Read back on the next call (the write changed the defaults).
  return fresh;
}

}  // namespace foundation
