#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/DomainError.h"

namespace foundation {
class SerialQueue;
}  // namespace foundation

namespace net {
class DataTask;
class Request;
class Session;
}  // namespace net

namespace ui {

class DecodeLanes;
class Image;

// The domain of the loader's own errors (the network's come in the "net" domain).
inline constexpr const char* kImageLoaderErrorDomain = "ui.image";
enum ImageLoaderError : long {
  kImageErrorBadURL = 1,         // not an https URL
  kImageErrorNotAnImage = 2,     // neither PNG nor JPEG
  kImageErrorUndecodable = 3,    // PNG or JPEG bytes that do not decode
  kImageErrorTooLarge = 4,       // more bytes or pixels than an image may have
  kImageErrorEmpty = 5,          // an answer without a body
};

// Loads images from https URLs: fetched through a net::Session (the process's trust rules; the
// request goes to the request observer as the other clients' requests do; an answer over the
// byte limit is cut while it arrives), decoded by PictureDecoder on a few workers of its own (PNG and
// JPEG only, told by content; the pixel limit checked from the header before decoding; a cut
// or damaged picture is refused and never kept), kept in memory (least recently used out first, bounded in
// bytes) and on disk (the user's cache folder, one file per URL named by the URL's SHA-256).
// The disk cache is bounded in bytes and in age: files are read, written and trimmed (expired
// ones first, then the oldest until it fits) on a queue of its own, at start and after each
// write; a file appears only once whole (written beside it, then renamed), only regular files
// are read (never through a link, never a pipe), and the folder is kept to its owner. Every load completes exactly once, on the main queue, also when it is served from a cache
// or cancelled (with the network's cancelled error). Main thread only.
// Any number of loads may be asked at once: a few fetches per host are in flight and the rest
// wait in the order asked, so the network engine on the main loop only ever has a few transfers
// to serve; a load cancelled while it waits is never fetched. A fetch that has not ended by its
// deadline fails as timed out, however its bytes trickle in, and gives its turn back. Decoding
// goes by cost: small pictures have a worker of their own, and a decode nobody waits for stops at
// its next step.
class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
 public:
  using Completion =
      std::function<void(std::shared_ptr<Image> image, std::optional<foundation::DomainError> error)>;

  // Sees the network requests (not the cache hits): started, then finished with the status
  // (0 without a response), the body length and the error's text.
  struct RequestObserver {
    std::function<void(const net::Request& request, std::uint64_t id)> started;
    std::function<void(std::uint64_t id, long status, std::size_t length, const std::optional<std::string>& error)>
        finished;
  };

  struct Options {
    std::size_t memoryLimitBytes = 48u << 20;  // decoded pixels
    std::size_t maximumDataBytes = 16u << 20;  // an answer larger than this is refused
    std::uint64_t maximumPixels = 16u << 20;   // width × height, read from the header before decoding
    // Where decoded-able answers are kept; empty: "<user cache folder>/images".
    std::filesystem::path diskCacheDirectory;
    bool diskCacheEnabled = true;
    std::uint64_t diskLimitBytes = 50u << 20;
    // Older files (by when they were written) are not served and are removed.
    std::chrono::seconds diskMaxAge = std::chrono::hours(24 * 7);
    // Tests: each disk write stops after this many bytes and fails, as on a full disk.
    std::optional<std::size_t> failDiskWritesAfterBytes;
    // Fetches in flight to one host (its name and port) at a time; the others wait their turn.
    int maximumFetchesPerHost = 6;
    // The most one fetch may take in all. The network's own bound is the time without progress
    // (a minute), which a host sending a byte now and then never runs out; past this the picture
    // fails and its turn goes to the next one waiting. Twice that minute: a picture of the
    // largest size allowed still comes whole over a link of a megabit or so.
    std::chrono::milliseconds fetchDeadline = std::chrono::minutes(2);
    // Pictures of at most this many pixels decode on the small pictures' worker.
    std::uint64_t smallPicturePixels = 1u << 20;
  };

  // Cancels one load: it completes with the cancelled error (unless it completed already).
  class Handle {
   public:
    Handle() = default;
    void cancel();
    bool isPending() const;

   private:
    friend class ImageLoader;
    Handle(std::weak_ptr<ImageLoader> loader, std::uint64_t id) : loader_(std::move(loader)), id_(id) {}
    std::weak_ptr<ImageLoader> loader_;
    std::uint64_t id_ = 0;
  };

  static std::shared_ptr<ImageLoader> make(Options options);
  static std::shared_ptr<ImageLoader> make() { return make(Options{}); }
  // The process's loader (the one image views use unless given another).
  static std::shared_ptr<ImageLoader> shared();
  static void setShared(std::shared_ptr<ImageLoader> loader);

  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  Handle load(const std::string& url, Completion completion);

  const Options& options() const { return options_; }
  void setRequestObserver(RequestObserver observer) { observer_ = std::move(observer); }

  // The memory cache: an image already decoded for the URL, if kept.
  std::shared_ptr<Image> cachedImage(const std::string& url);
  std::size_t memoryCacheBytes() const { return memoryBytes_; }
  std::size_t memoryCacheCount() const { return lru_.size(); }
  void removeAllFromMemory();
  // The file the URL's bytes are kept in (whether or not it exists).
  std::filesystem::path diskCachePath(const std::string& url) const;
  void removeAllFromDisk();
  // Waits until the disk writes and trims asked for so far are done.
  void waitForDiskWork();
  // Waits until the decodes handed to the workers so far have run, stopped or been dropped.
  void waitForDecodeWork();
  // Fetches under way on the network, and fetches waiting for their turn.
  std::size_t fetchesInFlight() const;
  std::size_t fetchesWaiting() const;

  // What a trim of a cache folder did.
  struct DiskTrim {
    std::size_t expired = 0;    // removed for their age
    std::size_t evicted = 0;    // removed, oldest first, to fit the limit
    std::uint64_t keptBytes = 0;
  };
  // Removes expired files, then the oldest until the rest fit in `limitBytes`; leftovers of
  // writes that never finished go too. Any thread.
  static DiskTrim trimDiskCache(const std::filesystem::path& directory, std::uint64_t limitBytes,
                               std::chrono::seconds maxAge);

  // Decodes PNG or JPEG bytes (the format told by their first bytes, never by a name or a
  // content type) into an image of scale 1.
  struct Decoded {
    std::shared_ptr<Image> image;
    std::optional<foundation::DomainError> error;
  };
  // `stop`, asked between steps on the decoding thread, ends it early with the cancelled error.
  static Decoded decode(const std::string& bytes, std::uint64_t maximumPixels = 16u << 20,
                        const std::function<bool()>& stop = {});
  // Bytes an image keeps in memory.
  static std::size_t costOf(const Image& image);
  // The user's cache folder for images: "$XDG_CACHE_HOME/merchant-companion/images" (else
  // "~/.cache/...").
  static std::filesystem::path defaultDiskCacheDirectory();

 private:
  using Stop = std::shared_ptr<std::atomic<bool>>;
  struct Fetch {
    std::uint64_t id = 0;
    std::string host;
    std::shared_ptr<net::DataTask> task;  // none while it waits for its turn
    std::vector<std::uint64_t> loads;     // waiting for it, in the order asked
    Stop stop = std::make_shared<std::atomic<bool>>(false);  // set once nobody waits for it
  };
  // One host's fetches: how many hold a turn, and the ones waiting (fetch id and URL), in the
  // order asked. A fetch dropped while it waits stays in line until its turn comes and is
  // passed over then: a cancel costs nothing however long the line.
  struct HostLine {
    int running = 0;
    std::deque<std::pair<std::uint64_t, std::string>> waiting;
  };

  explicit ImageLoader(Options options);
  void cancel(std::uint64_t id);
  bool isPending(std::uint64_t id) const;
  void startFetch(const std::string& url, std::uint64_t load);
  // Starts the host's waiting fetches while it has turns free.
  void startWaiting(const std::string& host);
  void send(const std::string& url, Fetch& fetch);
  // Gives the fetch's turn back (once, whether it ended or was cancelled).
  void endTurn(std::uint64_t fetchId, const std::string& host);
  void finishFetch(const std::string& url, std::uint64_t fetchId, std::shared_ptr<Image> image,
                   std::optional<foundation::DomainError> error);
  void remember(const std::string& url, const std::shared_ptr<Image>& image);
  // Serves the load from the disk cache, or starts its fetch when the file is not there.
  void fromDisk(const std::string& url, std::uint64_t load);
  void fromDiskDecoded(const std::string& url, std::uint64_t load, std::shared_ptr<Image> image);
  void toDisk(const std::string& url, const std::string& bytes);
  // Completes the load on a later turn of the main queue, unless it has completed already.
  void complete(std::uint64_t load, std::shared_ptr<Image> image, std::optional<foundation::DomainError> error);

  Options options_;
  RequestObserver observer_;
  std::unique_ptr<net::Session> session_;
  // Disk writes and trims, in order; its work holds no pointer to the loader.
  std::unique_ptr<foundation::SerialQueue> diskQueue_;
  // Decoding pictures, off the main thread, by their cost. Their work holds the loader weakly
  // and hands its results to the main queue.
  static constexpr int kDecodeWorkers = 3;
  std::unique_ptr<DecodeLanes> decodeLanes_;
  // The entries' bytes as the last trim left them plus what was written since (on the disk
  // queue only): a write rescans the folder only once the limit may be passed.
  std::shared_ptr<std::uint64_t> diskBytes_ = std::make_shared<std::uint64_t>(0);
  std::uint64_t nextId_ = 0;
  std::unordered_map<std::uint64_t, Completion> waiting_;   // loads not completed yet
  std::map<std::string, Fetch> fetches_;                    // URL to its one network fetch
  std::unordered_map<std::uint64_t, std::string> fetchOf_;  // load waiting for a fetch, to its URL
  std::unordered_map<std::string, HostLine> hosts_;
  std::unordered_map<std::uint64_t, std::string> turns_;  // fetch holding a turn, to its host
  std::size_t waitingFetches_ = 0;                         // fetches in the hosts' lines, live ones
  std::unordered_map<std::uint64_t, Stop> diskDecodes_;   // load decoding from the disk, to its stop
  // Loads asked since the disk queue last took them (URL and load), shared with that queue.
  struct DiskReads {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::uint64_t>> waiting;
  };
  std::shared_ptr<DiskReads> diskReads_ = std::make_shared<DiskReads>();
  using Entry = std::pair<std::string, std::shared_ptr<Image>>;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> byURL_;
  std::size_t memoryBytes_ = 0;
};

}  // namespace ui
