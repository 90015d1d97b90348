#include "platform/ui/ImageLoader.h"

#include <cairo.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/detail/AtomicWrite.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/DataTask.h"
#include "platform/net/Errors.h"
#include "platform/net/Session.h"
#include "platform/ui/DecodeLanes.h"
#include "platform/ui/Image.h"
#include "platform/ui/PictureDecoder.h"

namespace ui {

namespace {

using foundation::DomainError;

DomainError imageError(long code, const std::string& text, const std::string& url = {}) {
  DomainError error(kImageLoaderErrorDomain, code, text);
  if (!url.empty()) error.setUserInfo({{"url", url}});
  return error;
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xF];
  }
  return out;
}

// A cache entry's name: the 64 hex digits of its URL's hash.
bool isEntryName(const std::string& name) {
  return name.size() == 64 &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A write that never finished leaves ".<entry>.tmp.<pid>.<n>" behind.
bool isLeftoverName(const std::string& name) {
  return name.size() > 1 && name[0] == '.' && name.find(".tmp.") != std::string::npos;
}

bool isExpired(std::filesystem::file_time_type written, std::chrono::seconds maxAge) {
  return std::filesystem::file_time_type::clock::now() - written > maxAge;
}

// Cairo keeps premultiplied native-endian ARGB; the decoder gives straight RGB(A) bytes.
std::shared_ptr<Image> imageFromPixels(const PictureDecoder::Pixels& pixels) {
  const int w = pixels.width, h = pixels.height, channels = pixels.channels();
  cairo_surface_t* raw = cairo_image_surface_create(pixels.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
  std::shared_ptr<cairo_surface_t> surface(raw, [](cairo_surface_t* p) { cairo_surface_destroy(p); });
  if (cairo_surface_status(raw) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(raw);
  unsigned char* out = cairo_image_surface_get_data(raw);
  const int outStride = cairo_image_surface_get_stride(raw);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = pixels.bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * channels;
    auto* dst = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * outStride);
    for (int x = 0; x < w; ++x, src += channels) {
      const std::uint32_t a = pixels.alpha ? src[3] : 255;
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      dst[x] = (a << 24) | (pre(src[0]) << 16) | (pre(src[1]) << 8) | pre(src[2]);
    }
  }
  cairo_surface_mark_dirty(raw);
  return std::make_shared<Image>(surface, Size{double(w), double(h)}, 1);
}

// A picture's cost to decode: its pixels as its header tells, looked for only near the start
// (bytes without a header there are refused by the decoder before any pixel work: 0).
std::uint64_t pixelsOf(const std::string& bytes) {
  constexpr std::size_t kHeaderBytes = 256u << 10;
  const auto header = PictureDecoder::readHeader(std::string_view(bytes).substr(0, kHeaderBytes));
  return header ? std::uint64_t(header->width) * header->height : 0;
}

// Takes group and other bits off the cache folder's mode (never adds any); the folder itself,
// not what a link in its place points at.
void tightenFolderMode(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) {
    if (::fchmod(fd, info.st_mode & 0700) != 0) {
      foundation::Log::warning("image cache folder's mode not narrowed: ", std::strerror(errno));
    }
  }
  ::close(fd);
}

// An entry's bytes: a regular file only (never a link, a pipe or a device, whose open or read
// could block or lead outside the folder), of at most `maximumBytes`. `expired` tells an entry
// too old to serve.
std::optional<std::string> readEntry(const std::filesystem::path& path, std::size_t maximumBytes,
                                     std::chrono::seconds maxAge, bool& expired) {
  expired = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > maximumBytes) {
    ::close(fd);
    return std::nullopt;
  }
  const auto written = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  if (std::chrono::system_clock::now() - written > maxAge) {
    expired = true;
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace

// ---- decoding

ImageLoader::Decoded ImageLoader::decode(const std::string& bytes, std::uint64_t maximumPixels,
                                         const std::function<bool()>& stop) {
  PictureDecoder::Limits limits;
  limits.maximumBytes = bytes.size();  // the loader bounds the bytes before they arrive
  limits.maximumPixels = maximumPixels;
  auto decoded = PictureDecoder::decode(bytes, limits, stop);
  if (const auto* failure = std::get_if<PictureDecoder::Failure>(&decoded)) {
    switch (*failure) {
      case PictureDecoder::Failure::NotAnImage:
        return {nullptr, imageError(kImageErrorNotAnImage, "The data is not a PNG or JPEG image.")};
      case PictureDecoder::Failure::TooLarge:
        return {nullptr, imageError(kImageErrorTooLarge, "The image is too large.")};
      case PictureDecoder::Failure::Stopped:
        return {nullptr, net::makeError(net::kErrorCancelled, "cancelled")};
      case PictureDecoder::Failure::Undecodable:
      case PictureDecoder::Failure::TooCostly:
        break;
    }
    return {nullptr, imageError(kImageErrorUndecodable, "The image cannot be decoded.")};
  }
  auto pixels = std::get<PictureDecoder::Pixels>(std::move(decoded));
  auto image = imageFromPixels(pixels);
  if (!image) return {nullptr, imageError(kImageErrorUndecodable, "The image cannot be decoded.")};
  return {image, std::nullopt};
}

std::size_t ImageLoader::costOf(const Image& image) {
  return static_cast<std::size_t>(cairo_image_surface_get_stride(image.surface())) *
         static_cast<std::size_t>(image.pixelHeight());
}

std::filesystem::path ImageLoader::defaultDiskCacheDirectory() { return foundation::Files::cachesDirectory() / "images"; }

// ---- life

namespace {
std::shared_ptr<ImageLoader>& sharedLoader() {
  static std::shared_ptr<ImageLoader> loader;
  return loader;
}
}  // namespace

std::shared_ptr<ImageLoader> ImageLoader::make(Options options) {
  return std::shared_ptr<ImageLoader>(new ImageLoader(std::move(options)));
}

std::shared_ptr<ImageLoader> ImageLoader::shared() {
  auto& loader = sharedLoader();
  if (!loader) loader = make();
  return loader;
}

void ImageLoader::setShared(std::shared_ptr<ImageLoader> loader) { sharedLoader() = std::move(loader); }

ImageLoader::ImageLoader(Options options)
    : options_(std::move(options)),
      session_(std::make_unique<net::Session>(std::nullopt)),
      diskQueue_(std::make_unique<foundation::SerialQueue>("ui.image.disk")),
      decodeLanes_(std::make_unique<DecodeLanes>("image.decode", kDecodeWorkers, options_.smallPicturePixels)) {
  options_.maximumFetchesPerHost = std::max(options_.maximumFetchesPerHost, 1);
  if (options_.diskCacheDirectory.empty()) options_.diskCacheDirectory = defaultDiskCacheDirectory();
  if (options_.diskCacheEnabled) {
    // What earlier runs left may be over the bounds by now.
    diskQueue_->async([directory = options_.diskCacheDirectory, limit = options_.diskLimitBytes,
                       maxAge = options_.diskMaxAge, total = diskBytes_] {
      // A folder an earlier version or another program left open to others is closed to them.
      tightenFolderMode(directory);
      *total = trimDiskCache(directory, limit, maxAge).keptBytes;
    });
  }
}

ImageLoader::~ImageLoader() {
  // Nobody is left waiting: what is still open completes as cancelled. Fetches under way are
  // left to end by themselves (their answers find no loader): at process exit the network
  // engine may already be gone.
  for (auto& [id, completion] : waiting_) {
    if (!completion) continue;
    foundation::RunLoop::main().post([completion = std::move(completion)] {
      completion(nullptr, net::makeError(net::kErrorCancelled, "cancelled"));
    });
  }
}

// ---- loading

ImageLoader::Handle ImageLoader::load(const std::string& url, Completion completion) {
  const std::uint64_t id = ++nextId_;
  waiting_[id] = std::move(completion);
  Handle handle(weak_from_this(), id);

  const auto parsed = foundation::Url::parse(url);
  if (!parsed || parsed->scheme() != "https" || parsed->host().empty()) {
    complete(id, nullptr, imageError(kImageErrorBadURL, "The image address is not a valid https URL.", url));
    return handle;
  }
  if (auto image = cachedImage(url)) {
    complete(id, image, std::nullopt);
    return handle;
  }
  if (options_.diskCacheEnabled) {
    fromDisk(url, id);
    return handle;
  }
  startFetch(url, id);
  return handle;
}

void ImageLoader::startFetch(const std::string& url, std::uint64_t load) {
  fetchOf_[load] = url;
  auto found = fetches_.find(url);
  if (found != fetches_.end()) {  // one request serves everyone asking for the URL meanwhile
    found->second.loads.push_back(load);
    return;
  }
  Fetch& fetch = fetches_[url];
  fetch.id = ++nextId_;
  fetch.loads.push_back(load);
  // The line is per host and port: what one server's connections can carry.
  const auto parsed = foundation::Url::parse(url);
  fetch.host = parsed ? parsed->host() + ":" + std::to_string(parsed->port().value_or(443)) : url;
  hosts_[fetch.host].waiting.emplace_back(fetch.id, url);
  ++waitingFetches_;
  startWaiting(fetch.host);
}

void ImageLoader::startWaiting(const std::string& host) {
  auto line = hosts_.find(host);
  if (line == hosts_.end()) return;
  while (line->second.running < options_.maximumFetchesPerHost && !line->second.waiting.empty()) {
    auto [fetchId, url] = std::move(line->second.waiting.front());
    line->second.waiting.pop_front();
    auto fetch = fetches_.find(url);
    if (fetch == fetches_.end() || fetch->second.id != fetchId || fetch->second.task) continue;  // dropped meanwhile
    --waitingFetches_;
    ++line->second.running;
    turns_[fetchId] = host;
    send(url, fetch->second);
  }
  if (line->second.running == 0 && line->second.waiting.empty()) hosts_.erase(line);
}

void ImageLoader::endTurn(std::uint64_t fetchId, const std::string& host) {
  if (turns_.erase(fetchId) == 0) return;  // given back already
  auto line = hosts_.find(host);
  if (line == hosts_.end()) return;
  --line->second.running;
  startWaiting(host);
}

void ImageLoader::send(const std::string& url, Fetch& fetch) {
  net::Request request(url);
  request.setHeader("Accept", "image/png, image/jpeg");
  // Cut while it arrives once it passes the limit, or refused on its declared length.
  request.setMaximumAnswerBytes(options_.maximumDataBytes);
  // Bounded in time as in bytes: a host trickling its answer would hold the turn for ever.
  request.setDeadlineInterval(std::chrono::duration<double>(options_.fetchDeadline).count());
  // The bytes as they came: never read as JSON, never copied on the main thread.
  request.setReadsAsData(true);
  const std::uint64_t fetchId = fetch.id;
  std::weak_ptr<ImageLoader> weak = weak_from_this();
  fetch.task = session_->dataTask(
      request, [weak, url, fetchId, host = fetch.host, stop = fetch.stop](
                   const std::shared_ptr<net::DataTask>& task, std::shared_ptr<const net::Response> response,
                   std::optional<foundation::Json>, std::optional<DomainError> error) {
        auto self = weak.lock();
        if (!self) return;
        // The answer is in (or the fetch ended): the next one waiting for the host goes out.
        self->endTurn(fetchId, host);
        const long status = response ? response->statusCode() : error ? net::statusCode(*error) : 0;
        std::string bytes;
        std::optional<DomainError> failure;
        if (error && error->domain() == net::kErrorDomain && error->code() == net::kErrorDataLengthExceedsMaximum) {
          failure = imageError(kImageErrorTooLarge, "The image is too large.", url);
        } else if (error) {
          failure = std::move(error);
        } else if (bytes = task->takeData(); bytes.empty()) {
          failure = imageError(kImageErrorEmpty, "The answer has no image.", url);
        }
        if (self->observer_.finished) {
          self->observer_.finished(fetchId, status, bytes.size(),
                                   failure ? std::optional<std::string>(failure->localizedDescription()) : std::nullopt);
        }
        if (failure) {
          self->finishFetch(url, fetchId, nullptr, failure);
          return;
        }
        if (bytes.size() > self->options_.maximumDataBytes) {
          self->finishFetch(url, fetchId, nullptr, imageError(kImageErrorTooLarge, "The image is too large.", url));
          return;
        }
        // Decoded off the main thread; only a picture that decoded is kept.
        const std::uint64_t pixels = pixelsOf(bytes);
        auto work = [weak, url, fetchId, stop, bytes = std::move(bytes),
                     maximumPixels = self->options_.maximumPixels]() mutable {
          auto decoded = decode(bytes, maximumPixels, [stop] { return stop->load(std::memory_order_relaxed); });
          if (stop->load()) return;  // nobody waits for it: its loads completed as cancelled
          foundation::RunLoop::main().post([weak, url, fetchId, bytes = std::move(bytes),
                                            decoded = std::move(decoded)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            if (decoded.error) {
              auto info = decoded.error->userInfo();
              info["url"] = url;
              decoded.error->setUserInfo(std::move(info));
              foundation::Log::warning("image not decoded: ", decoded.error->localizedDescription());
              self->finishFetch(url, fetchId, nullptr, decoded.error);
              return;
            }
            self->toDisk(url, bytes);
            self->remember(url, decoded.image);
            self->finishFetch(url, fetchId, decoded.image, std::nullopt);
          });
        };
        self->decodeLanes_->submit(pixels, stop, std::move(work));
      });
  fetch.task->resume();
  if (observer_.started) observer_.started(fetch.task->originalRequest(), fetchId);
}

void ImageLoader::finishFetch(const std::string& url, std::uint64_t fetchId, std::shared_ptr<Image> image,
                              std::optional<DomainError> error) {
  auto found = fetches_.find(url);
  if (found == fetches_.end() || found->second.id != fetchId) return;  // dropped meanwhile
  std::vector<std::uint64_t> loads = std::move(found->second.loads);
  fetches_.erase(found);
  for (auto load : loads) {
    fetchOf_.erase(load);
    complete(load, image, error);
  }
}

void ImageLoader::complete(std::uint64_t load, std::shared_ptr<Image> image, std::optional<DomainError> error) {
  std::weak_ptr<ImageLoader> weak = weak_from_this();
  foundation::RunLoop::main().post([weak, load, image = std::move(image), error = std::move(error)] {
    auto self = weak.lock();
    if (!self) return;  // the loader's end completed it
    auto found = self->waiting_.find(load);
    if (found == self->waiting_.end()) return;  // cancelled meanwhile, and told so
    Completion completion = std::move(found->second);
    self->waiting_.erase(found);
    if (completion) completion(image, error);
  });
}

void ImageLoader::cancel(std::uint64_t id) {
  auto found = waiting_.find(id);
  if (found == waiting_.end()) return;
  Completion completion = std::move(found->second);
  waiting_.erase(found);
  if (auto f = fetchOf_.find(id); f != fetchOf_.end()) {
    auto fetch = fetches_.find(f->second);
    fetchOf_.erase(f);
    if (fetch != fetches_.end()) {
      auto& loads = fetch->second.loads;
      loads.erase(std::remove(loads.begin(), loads.end(), id), loads.end());
      if (loads.empty()) {  // nobody wants the answer any more: its transfer or decode stops
        Fetch dropped = std::move(fetch->second);
        fetches_.erase(fetch);
        dropped.stop->store(true);
        if (dropped.task) {
          dropped.task->cancel();
          endTurn(dropped.id, dropped.host);
        } else {
          --waitingFetches_;  // passed over when its turn comes
        }
      }
    }
  }
  if (auto d = diskDecodes_.find(id); d != diskDecodes_.end()) {
    d->second->store(true);
    diskDecodes_.erase(d);
  }
  foundation::RunLoop::main().post([completion = std::move(completion)] {
    if (completion) completion(nullptr, net::makeError(net::kErrorCancelled, "cancelled"));
  });
}

bool ImageLoader::isPending(std::uint64_t id) const { return waiting_.count(id) != 0; }

void ImageLoader::Handle::cancel() {
  if (auto loader = loader_.lock()) loader->cancel(id_);
}

bool ImageLoader::Handle::isPending() const {
  auto loader = loader_.lock();
  return loader && loader->isPending(id_);
}

// ---- memory cache

std::shared_ptr<Image> ImageLoader::cachedImage(const std::string& url) {
  auto found = byURL_.find(url);
  if (found == byURL_.end()) return nullptr;
  lru_.splice(lru_.begin(), lru_, found->second);  // most recently used
  return found->second->second;
}

void ImageLoader::remember(const std::string& url, const std::shared_ptr<Image>& image) {
  if (!image) return;
  const std::size_t cost = costOf(*image);
  if (cost > options_.memoryLimitBytes) return;  // would push everything else out
  if (auto found = byURL_.find(url); found != byURL_.end()) {
    memoryBytes_ -= costOf(*found->second->second);
    lru_.erase(found->second);
    byURL_.erase(found);
  }
  lru_.emplace_front(url, image);
  byURL_[url] = lru_.begin();
  memoryBytes_ += cost;
  while (memoryBytes_ > options_.memoryLimitBytes && !lru_.empty()) {
    auto& oldest = lru_.back();
    memoryBytes_ -= costOf(*oldest.second);
    byURL_.erase(oldest.first);
    lru_.pop_back();
  }
}

void ImageLoader::removeAllFromMemory() {
  lru_.clear();
  byURL_.clear();
  memoryBytes_ = 0;
}

// ---- disk cache

std::filesystem::path ImageLoader::diskCachePath(const std::string& url) const {
  // Never the URL itself: a name from a hash cannot climb out of the folder.
  return options_.diskCacheDirectory / sha256Hex(url);
}

void ImageLoader::fromDisk(const std::string& url, std::uint64_t load) {
  // Read on the disk queue, after the writes asked for before, then decoded on a worker; the
  // main thread never waits on the file. Loads asked together go over in one batch: a long list
  // asking for its pictures costs the main thread a few pointer moves each, not a hand-over.
  bool first = false;
  {
    std::lock_guard lock(diskReads_->mutex);
    first = diskReads_->waiting.empty();
    diskReads_->waiting.emplace_back(url, load);
  }
  if (!first) return;  // the batch's reader is on its way
  std::weak_ptr<ImageLoader> weak = weak_from_this();
  diskQueue_->async([weak, reads = diskReads_, directory = options_.diskCacheDirectory,
                     maximumBytes = options_.maximumDataBytes, maximumPixels = options_.maximumPixels,
                     maxAge = options_.diskMaxAge] {
    std::vector<std::pair<std::string, std::uint64_t>> batch;
    {
      std::lock_guard lock(reads->mutex);
      batch.swap(reads->waiting);
    }
    // The ones not on disk go back in groups, in the order asked: each group a short pass.
    constexpr std::size_t kGroup = 256;
    std::vector<std::pair<std::string, std::uint64_t>> missing;
    auto sendMissing = [&] {
      if (missing.empty()) return;
      foundation::RunLoop::main().post([weak, missing = std::move(missing)] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& [url, load] : missing) self->fromDiskDecoded(url, load, nullptr);
      });
      missing.clear();
    };
    for (auto& entry : batch) {
      // Named copies, not a structured binding: the lambdas below capture them.
      auto& url = entry.first;
      const std::uint64_t load = entry.second;
      // Never the URL itself: a name from a hash cannot climb out of the folder.
      const auto path = directory / sha256Hex(url);
      bool expired = false;
      auto bytes = readEntry(path, maximumBytes, maxAge, expired);
      if (!bytes) {
        if (expired) (void)foundation::Files::remove(path);  // too old to trust: fetched again
        missing.emplace_back(std::move(url), load);
        if (missing.size() == kGroup) sendMissing();
        continue;
      }
      // Decoded on a worker, so that the disk queue goes on with its writes meanwhile.
      foundation::RunLoop::main().post([weak, url, load, path, maximumPixels, bytes = std::move(*bytes)]() mutable {
        auto self = weak.lock();
        if (!self || !self->isPending(load)) return;  // cancelled meanwhile, and told so
        auto stop = std::make_shared<std::atomic<bool>>(false);
        self->diskDecodes_[load] = stop;
        const std::uint64_t pixels = pixelsOf(bytes);
        self->decodeLanes_->submit(pixels, stop, [weak, url, load, path, maximumPixels, stop, bytes = std::move(bytes)] {
          auto decoded = decode(bytes, maximumPixels, [stop] { return stop->load(std::memory_order_relaxed); });
          if (stop->load()) return;  // cancelled, and told so
          if (!decoded.image) (void)foundation::Files::remove(path);  // spoilt: fetched again
          foundation::RunLoop::main().post([weak, url, load, image = std::move(decoded.image)] {
            if (auto self = weak.lock()) self->fromDiskDecoded(url, load, image);
          });
        });
      });
    }
    sendMissing();
  });
}

void ImageLoader::fromDiskDecoded(const std::string& url, std::uint64_t load, std::shared_ptr<Image> image) {
  diskDecodes_.erase(load);
  if (!isPending(load)) return;  // cancelled meanwhile, and told so
  if (image) {
    remember(url, image);
    complete(load, image, std::nullopt);
  } else if (auto cached = cachedImage(url)) {  // fetched for another load meanwhile
    complete(load, cached, std::nullopt);
  } else {
    startFetch(url, load);
  }
}

void ImageLoader::toDisk(const std::string& url, const std::string& bytes) {
  if (!options_.diskCacheEnabled) return;
  if (bytes.size() > options_.diskLimitBytes) return;  // would push everything else out
  // The file shows under its name only once whole; a failed write leaves nothing behind.
  diskQueue_->async([directory = options_.diskCacheDirectory, path = diskCachePath(url), bytes,
                     limit = options_.diskLimitBytes, maxAge = options_.diskMaxAge,
                     failAfter = options_.failDiskWritesAfterBytes, total = diskBytes_] {
    if (!foundation::Files::createDirectory(directory, 0700)) {
      foundation::Log::warning("image cache folder cannot be made: ", directory.string());
      return;
    }
    tightenFolderMode(directory);
    // A cache needs no folder sync: a file lost in a crash is fetched again.
    if (auto written = foundation::detail::writeFileAtomically(path, bytes, 0600, failAfter, false); !written) {
      foundation::Log::warning("image not kept on disk: ", written.error().message);
      return;
    }
    *total += bytes.size();  // a replaced entry counts twice until the next trim
    if (*total > limit) *total = trimDiskCache(directory, limit, maxAge).keptBytes;
  });
}

void ImageLoader::removeAllFromDisk() {
  diskQueue_->sync([directory = options_.diskCacheDirectory, total = diskBytes_] {
    (void)foundation::Files::removeTree(directory);
    *total = 0;
  });
}

void ImageLoader::waitForDiskWork() { diskQueue_->waitUntilIdle(); }

void ImageLoader::waitForDecodeWork() { decodeLanes_->waitUntilIdle(); }

std::size_t ImageLoader::fetchesInFlight() const { return turns_.size(); }

std::size_t ImageLoader::fetchesWaiting() const { return waitingFetches_; }

ImageLoader::DiskTrim ImageLoader::trimDiskCache(const std::filesystem::path& directory, std::uint64_t limitBytes,
                                                 std::chrono::seconds maxAge) {
  namespace fs = std::filesystem;
  struct Kept {
    fs::file_time_type written;
    std::string name;
    std::uint64_t size;
  };
  DiskTrim trim;
  std::vector<Kept> kept;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statError;
    if (!it->is_regular_file(statError) || statError) continue;
    const std::string name = it->path().filename().string();
    const auto written = it->last_write_time(statError);
    if (statError) continue;
    if (isLeftoverName(name)) {
      // Another process may still be writing it; a minute is far longer than any write takes.
      if (isExpired(written, std::chrono::minutes(1))) fs::remove(it->path(), statError);
      continue;
    }
    if (!isEntryName(name)) continue;  // not the cache's: left alone
    const auto size = it->file_size(statError);
    if (statError) continue;
    if (isExpired(written, maxAge)) {
      if (fs::remove(it->path(), statError)) ++trim.expired;
      continue;
    }
    kept.push_back({written, name, size});
  }
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return a.written != b.written ? a.written < b.written : a.name < b.name;
  });
  std::uint64_t total = 0;
  for (const auto& entry : kept) total += entry.size;
  for (const auto& entry : kept) {
    if (total <= limitBytes) break;
    std::error_code removeError;
    if (fs::remove(directory / entry.name, removeError) || !fs::exists(directory / entry.name, removeError)) {
      total -= entry.size;
      ++trim.evicted;
    }
  }
  trim.keptBytes = total;
  return trim;
}

}  // namespace ui
