#include <cairo.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "platform/net/Errors.h"
#include "platform/net/Request.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PictureDecoder.h"
#include "platform/ui/Renderer.h"
#include "tests/support/SandboxFixture.h"

namespace ui {
namespace {

struct Outcome {
  int calls = 0;
  bool onMainThread = false;
  std::shared_ptr<Image> image;
  std::optional<foundation::DomainError> error;
};

class ImageLoaderTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    cacheDir = std::filesystem::temp_directory_path() /
               ("mc-image-cache-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(cacheDir);
    loader = makeLoader();
  }
  // What a test left in flight, a failed one above all, is cancelled and waited for here: its
  // completions and decodes never outlive the test, and the next test starts with none.
  void TearDown() override {
    for (auto& handle : handles_) handle.cancel();
    for (auto& view : views_) view->setImage(nullptr);
    settleLoaders();
    loader.reset();
    handles_.clear();
    views_.clear();
    loaders_.clear();
    std::filesystem::remove_all(cacheDir);
    SandboxFixture::TearDown();
  }
  // Waits until the decodes and disk work of every loader the fixture keeps are done: a case
  // that ends with a write under way would have it land in the next case's folder.
  void settleLoaders() {
    for (auto& made : loaders_) {
      made->waitForDecodeWork();
      made->waitForDiskWork();
    }
  }
  // A loader the fixture keeps until the test's end, so that what it has in flight is cancelled.
  std::shared_ptr<ImageLoader> kept(ImageLoader::Options options) {
    loaders_.push_back(ImageLoader::make(std::move(options)));
    return loaders_.back();
  }
  // A load whose handle the fixture cancels at the test's end.
  ImageLoader::Handle start(ImageLoader& with, const std::string& address, ImageLoader::Completion completion) {
    handles_.push_back(with.load(address, std::move(completion)));
    return handles_.back();
  }
  // An image view whose load the fixture stops at the test's end.
  std::shared_ptr<ImageView> makeView() {
    views_.push_back(std::make_shared<ImageView>(Rect(0, 0, 320, 180)));
    return views_.back();
  }
  std::shared_ptr<ImageLoader> makeLoader() {
    ImageLoader::Options options;
    options.diskCacheDirectory = cacheDir;
    auto made = kept(options);
    made->setRequestObserver({[this](const net::Request& r, std::uint64_t) { started.push_back(r.url()); },
                              [this](std::uint64_t, long status, std::size_t, const std::optional<std::string>&) {
                                finished.push_back(status);
                              }});
    return made;
  }
  std::string url(const std::string& path) { return baseURL() + path; }
  // The sandbox answers GET on `route` (a path or a pattern) with these bytes.
  void servePicture(const std::string& route, std::string bytes, std::string contentType) {
    const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
    sandbox().route("GET", route, open,
                    [bytes = std::move(bytes), contentType = std::move(contentType)](sandbox::Call&, sandbox::Reply& reply) {
                      reply.body = bytes;
                      reply.contentType = contentType;
                    });
  }
  // A loader of the test's own that keeps its pictures in memory only.
  std::shared_ptr<ImageLoader> memoryOnlyLoader() {
    ImageLoader::Options options;
    options.diskCacheEnabled = false;
    options.diskCacheDirectory = cacheDir;
    return kept(options);
  }
  std::shared_ptr<Outcome> load(const std::string& address, ImageLoader& with) {
    auto outcome = std::make_shared<Outcome>();
    start(with, address, [outcome](std::shared_ptr<Image> image, std::optional<foundation::DomainError> error) {
      ++outcome->calls;
      outcome->onMainThread = foundation::RunLoop::main().isMainThread();
      outcome->image = std::move(image);
      outcome->error = std::move(error);
    });
    return outcome;
  }
  // Loads and waits for the completion, then runs the loop a little more: a second call would show.
  std::shared_ptr<Outcome> loadAndWait(const std::string& address, ImageLoader& with) {
    auto outcome = load(address, with);
    EXPECT_TRUE(waitFor([&] { return outcome->calls > 0; }));
    foundation::RunLoop::main().drain();
    return outcome;
  }
  std::size_t imageRequests() const {
    std::size_t n = 0;
    for (const auto& r : sandbox().requests()) n += r.path.rfind("images/", 0) == 0;
    return n;
  }

  std::filesystem::path cacheDir;
  std::shared_ptr<ImageLoader> loader;
  std::vector<std::string> started;
  std::vector<long> finished;

 private:
  std::vector<std::shared_ptr<ImageLoader>> loaders_;
  std::vector<ImageLoader::Handle> handles_;
  std::vector<std::shared_ptr<ImageView>> views_;
};

TEST_F(ImageLoaderTest, PNGAndJPEGLoadOnceThenComeFromMemoryThenFromDisk) {
  for (const std::string path : {"images/deals/blue-door-pastry-box.jpg", "images/deals/harbour-kayak-tour.png"}) {
    SCOPED_TRACE(path);
    sandbox().clearRequests();
    auto first = loadAndWait(url(path), *loader);
    EXPECT_EQ(first->calls, 1);
    EXPECT_TRUE(first->onMainThread);
    ASSERT_TRUE(first->image) << (first->error ? first->error->localizedDescription() : "");
    EXPECT_EQ(first->image->size(), (Size{320, 180}));
    EXPECT_GT(first->image->pixelAt(10, 10).alpha, 0.99);
    EXPECT_EQ(imageRequests(), 1u);

    // The same loader: from memory, still completed later on the main queue.
    auto again = load(url(path), *loader);
    EXPECT_EQ(again->calls, 0);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(again->calls, 1);
    EXPECT_EQ(again->image, first->image);

    // A new loader (a new process): from disk, under a hashed name in the cache folder.
    const auto file = loader->diskCachePath(url(path));
    EXPECT_EQ(file.parent_path(), cacheDir);
    EXPECT_EQ(file.filename().string().size(), 64u);
    loader->waitForDiskWork();  // written off the main thread
    EXPECT_TRUE(std::filesystem::exists(file));
    auto fresh = makeLoader();
    auto fromDisk = loadAndWait(url(path), *fresh);
    ASSERT_TRUE(fromDisk->image);
    EXPECT_EQ(fromDisk->image->pixelAt(100, 50), first->image->pixelAt(100, 50));
    EXPECT_EQ(imageRequests(), 1u);  // no second request
  }
  EXPECT_EQ(started.size(), 2u);  // the observer saw the network requests only
  EXPECT_THAT(finished, ::testing::ElementsAre(200, 200));
}

TEST_F(ImageLoaderTest, FailuresCompleteOnceWithAnErrorAndCacheNothing) {
  struct Case {
    std::string path;
    std::string domain;
    long code;
  };
  const Case cases[] = {
      {"images/deals/no-such-picture.gif", net::kErrorDomain, net::kErrorBadServerResponse},  // 404
      {"images/broken/truncated.jpg", kImageLoaderErrorDomain, kImageErrorUndecodable},
      {"images/broken/garbage.png", kImageLoaderErrorDomain, kImageErrorUndecodable},
      {"images/broken/page.jpg", kImageLoaderErrorDomain, kImageErrorNotAnImage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto outcome = loadAndWait(url(c.path), *loader);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->image);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain(), c.domain);
    EXPECT_EQ(outcome->error->code(), c.code);
    EXPECT_FALSE(std::filesystem::exists(loader->diskCachePath(url(c.path))));
  }
  EXPECT_EQ(loader->memoryCacheCount(), 0u);
  // A failure is not remembered: the next load asks again.
  sandbox().clearRequests();
  loadAndWait(url("images/broken/garbage.png"), *loader);
  EXPECT_EQ(imageRequests(), 1u);
}

TEST_F(ImageLoaderTest, AddressesThatAreNotHttpsFailWithoutARequest) {
  for (const std::string address : {"", "not a url", "http://127.0.0.1/x.png", "file:///etc/passwd"}) {
    SCOPED_TRACE(address);
    auto outcome = load(address, *loader);
    EXPECT_EQ(outcome->calls, 0);  // never inside the call
    foundation::RunLoop::main().drain();
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), kImageErrorBadURL);
  }
  EXPECT_TRUE(started.empty());
}

TEST_F(ImageLoaderTest, ASpoiltCacheFileIsFetchedAgain) {
  const auto address = url("images/deals/blue-door-sourdough.jpg");
  std::filesystem::create_directories(cacheDir);
  ASSERT_TRUE(foundation::Files::createFile(loader->diskCachePath(address), "not a picture"));
  auto outcome = loadAndWait(address, *loader);
  ASSERT_TRUE(outcome->image);
  EXPECT_EQ(imageRequests(), 1u);
  loader->waitForDiskWork();
  EXPECT_GT(std::filesystem::file_size(loader->diskCachePath(address)), 1000u);
}

// Only a regular file of the cache folder is served: a link under an entry's name (to a picture
// outside the folder) is not followed, and a pipe there neither blocks the load nor the main
// thread; the image comes from the network instead.
TEST_F(ImageLoaderTest, OnlyARegularFileIsServedFromTheDisk) {
  const auto address = url("images/deals/blue-door-sourdough.jpg");
  auto first = loadAndWait(address, *loader);
  ASSERT_TRUE(first->image);
  loader->waitForDiskWork();
  const auto entry = loader->diskCachePath(address);
  const auto outside = cacheDir.string() + "-outside.jpg";
  std::filesystem::copy_file(entry, outside, std::filesystem::copy_options::overwrite_existing);
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"link", [&] { std::filesystem::create_symlink(outside, entry); }},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(entry);
    c.plant();
    sandbox().clearRequests();
    auto fresh = makeLoader();
    auto outcome = loadAndWait(address, *fresh);
    EXPECT_TRUE(outcome->image);
    EXPECT_EQ(imageRequests(), 1u) << "fetched, not read through the " << c.name;
    fresh->waitForDiskWork();
    EXPECT_FALSE(std::filesystem::is_symlink(entry));
    EXPECT_TRUE(std::filesystem::is_regular_file(entry)) << "the fetched picture replaced it";
  }
  std::filesystem::remove(outside);
}

// A cache folder left open to others is closed to them at start; no bit is ever added.
TEST_F(ImageLoaderTest, TheCacheFolderIsKeptToItsOwner) {
  struct Case {
    std::filesystem::perms before;
    std::filesystem::perms after;
  };
  using P = std::filesystem::perms;
  const Case cases[] = {
      {P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec, P::owner_all},
      {P::owner_all | P::group_all, P::owner_all},
      {P::owner_read | P::owner_exec | P::others_exec, P::owner_read | P::owner_exec},
      {P::owner_all, P::owner_all},
  };
  for (const auto& c : cases) {
    settleLoaders();
    loader.reset();
    std::filesystem::remove_all(cacheDir);
    std::filesystem::create_directories(cacheDir);
    std::filesystem::permissions(cacheDir, c.before);
    auto started = makeLoader();
    started->waitForDiskWork();
    EXPECT_EQ(std::filesystem::status(cacheDir).permissions() & P::mask, c.after)
        << static_cast<int>(c.before);
  }
  std::filesystem::permissions(cacheDir, P::owner_all);
}

namespace fs = std::filesystem;

// A file of `size` bytes written `age` ago.
void seed(const fs::path& path, std::size_t size, std::chrono::seconds age) {
  ASSERT_TRUE(foundation::Files::createFile(path, std::string(size, 'x')));
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ImageLoaderTest, TheDiskCacheKeepsToItsLimitDroppingTheOldestAtStartAndAfterWrites) {
  using std::chrono::hours;
  using std::chrono::minutes;
  // How large the picture's file is.
  const auto picture = url("images/deals/blue-door-cookie-tin.png");
  loadAndWait(picture, *loader);
  loader->waitForDiskWork();
  const auto pictureBytes = fs::file_size(loader->diskCachePath(picture));
  ASSERT_GT(pictureBytes, 1500u);
  loader->removeAllFromDisk();
  loader.reset();

  const auto oldest = url("images/deals/oldest.png"), middle = url("images/deals/middle.png"),
             newest = url("images/deals/newest.png");
  ImageLoader::Options noDisk;
  noDisk.diskCacheDirectory = cacheDir;
  noDisk.diskCacheEnabled = false;
  auto paths = ImageLoader::make(noDisk);  // only for the files' names
  fs::create_directories(cacheDir);
  seed(paths->diskCachePath(oldest), 1000, hours(3));
  seed(paths->diskCachePath(middle), 1000, hours(2));
  seed(paths->diskCachePath(newest), 1000, hours(1));
  seed(cacheDir / ".abandoned.tmp.1.0", 500, minutes(2));  // a write that never finished
  seed(cacheDir / ".underway.tmp.1.1", 500, std::chrono::seconds(0));  // another process's, still going
  seed(cacheDir / "notes.txt", 5000, hours(1));  // not the cache's
  const auto name = [&](const std::string& address) { return paths->diskCachePath(address).filename().string(); };

  // At start: over 2500 bytes, the oldest goes; the abandoned write goes.
  ImageLoader::Options options;
  options.diskCacheDirectory = cacheDir;
  options.diskLimitBytes = 2500;
  auto small = ImageLoader::make(options);
  small->waitForDiskWork();
  std::vector<std::string> expected = {".underway.tmp.1.1", name(middle), name(newest), "notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(cacheDir), expected);
  small.reset();

  // After a write: room for the picture and one more file, so the older of the two goes.
  options.diskLimitBytes = pictureBytes + 1500;
  auto bounded = ImageLoader::make(options);
  auto loaded = loadAndWait(picture, *bounded);
  ASSERT_TRUE(loaded->image);
  bounded->waitForDiskWork();
  expected = {".underway.tmp.1.1", name(newest), name(picture), "notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(cacheDir), expected);

  // A picture larger than the whole limit is not kept (it would push everything out).
  options.diskLimitBytes = pictureBytes - 1;
  auto tiny = ImageLoader::make(options);
  tiny->removeAllFromDisk();
  ASSERT_TRUE(loadAndWait(picture, *tiny)->image);
  tiny->waitForDiskWork();
  EXPECT_FALSE(fs::exists(tiny->diskCachePath(picture)));
}

TEST_F(ImageLoaderTest, AFileOlderThanTheAgeLimitIsNotServedAndIsRemoved) {
  using std::chrono::hours;
  const auto picture = url("images/deals/blue-door-sourdough.jpg");
  loadAndWait(picture, *loader);
  loader->waitForDiskWork();
  const auto file = loader->diskCachePath(picture);
  ASSERT_TRUE(fs::exists(file));

  // Written eight days ago: fetched again rather than served, and written afresh.
  fs::last_write_time(file, fs::file_time_type::clock::now() - hours(24 * 8));
  loader->removeAllFromMemory();
  sandbox().clearRequests();
  auto again = loadAndWait(picture, *loader);
  ASSERT_TRUE(again->image);
  EXPECT_EQ(imageRequests(), 1u);
  loader->waitForDiskWork();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(file), hours(1));

  // At start, files past the age go and younger ones stay.
  const auto stale = loader->diskCachePath(url("images/deals/stale.png"));
  const auto aging = loader->diskCachePath(url("images/deals/aging.png"));
  seed(stale, 100, hours(24 * 7 + 1));
  seed(aging, 100, hours(24 * 6));
  auto next = makeLoader();
  next->waitForDiskWork();
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(aging));
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(ImageLoaderTest, AFailedDiskWriteLeavesNoFileBehind) {
  struct Case {
    const char* name;
    std::optional<std::size_t> failAfterBytes;
    bool entryPathTaken;  // a folder sits where the file would go: the rename fails
  };
  const Case cases[] = {
      {"disk full midway", 700, false},
      {"disk full at once", 0, false},
      {"rename refused", std::nullopt, true},
  };
  const auto picture = url("images/deals/harbour-kayak-tour.png");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // What the cases before started has ended before this one empties the folder.
    settleLoaders();
    fs::remove_all(cacheDir);
    ImageLoader::Options options;
    options.diskCacheDirectory = cacheDir;
    options.failDiskWritesAfterBytes = c.failAfterBytes;
    auto failing = kept(options);
    const auto file = failing->diskCachePath(picture);
    if (c.entryPathTaken) {
      fs::create_directories(file);
      ASSERT_TRUE(foundation::Files::createFile(file / "inside", "x"));
    }
    auto loaded = loadAndWait(picture, *failing);
    ASSERT_TRUE(loaded->image);  // the picture shows all the same
    failing->waitForDiskWork();
    if (c.entryPathTaken) {
      EXPECT_TRUE(fs::is_directory(file));
      EXPECT_EQ(namesIn(cacheDir), std::vector<std::string>{file.filename().string()});
    } else {
      EXPECT_TRUE(namesIn(cacheDir).empty());
      // Nothing half-written is served to the next loader: it asks the network again.
      sandbox().clearRequests();
      auto fresh = makeLoader();
      ASSERT_TRUE(loadAndWait(picture, *fresh)->image);
      EXPECT_EQ(imageRequests(), 1u);
    }
  }
}

TEST_F(ImageLoaderTest, LoadsOfOneURLShareARequestAndCancellingOneLeavesTheOther) {
  const auto address = url("images/deals/blue-door-cookie-tin.png");
  auto kept = load(address, *loader);
  auto dropped = std::make_shared<Outcome>();
  auto handle = start(*loader, address, [dropped](auto image, auto error) {
    ++dropped->calls;
    dropped->image = image;
    dropped->error = error;
  });
  handle.cancel();
  handle.cancel();  // once is enough
  ASSERT_TRUE(waitFor([&] { return kept->calls > 0 && dropped->calls > 0; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(dropped->calls, 1);
  ASSERT_TRUE(dropped->error);
  EXPECT_TRUE(net::isCancelled(*dropped->error));
  EXPECT_EQ(kept->calls, 1);
  EXPECT_TRUE(kept->image);
  EXPECT_EQ(imageRequests(), 1u);
}

TEST_F(ImageLoaderTest, TheMemoryCacheDropsTheLeastRecentlyUsedPastItsBound) {
  ImageLoader::Options options;
  options.diskCacheEnabled = false;
  options.diskCacheDirectory = cacheDir;
  options.memoryLimitBytes = 2 * 320 * 180 * 4 + 100;  // room for two pictures
  auto small = kept(options);
  const auto a = url("images/deals/a.png"), b = url("images/deals/b.png"), c = url("images/deals/c.png");
  loadAndWait(a, *small);
  loadAndWait(b, *small);
  EXPECT_TRUE(small->cachedImage(a));  // a is now the most recent
  loadAndWait(c, *small);
  EXPECT_EQ(small->memoryCacheCount(), 2u);
  EXPECT_LE(small->memoryCacheBytes(), options.memoryLimitBytes);
  EXPECT_TRUE(small->cachedImage(a));
  EXPECT_FALSE(small->cachedImage(b));
  EXPECT_TRUE(small->cachedImage(c));
  EXPECT_FALSE(std::filesystem::exists(cacheDir));
}

TEST_F(ImageLoaderTest, AReusedImageViewShowsOnlyItsLatestURL) {
  auto placeholder = Image::draw({10, 10}, true, 1, [](cairo_t*) {});
  auto view = makeView();
  view->setImageLoader(loader);
  const auto old = url("images/deals/old-row.jpg"), current = url("images/deals/new-row.png");
  sandbox().script("GET", "images/deals/old-row.jpg", sandbox::Fault::delay(0.4));
  // Shared with the completions, which may come after a failed test has ended.
  struct Calls {
    int old = 0, current = 0, late = 0;
    bool failed = false;
    std::optional<foundation::DomainError> oldError;
  };
  auto calls = std::make_shared<Calls>();
  view->setImageWithURL(old, placeholder, [calls](auto, auto error) {
    ++calls->old;
    calls->oldError = error;
  });
  EXPECT_EQ(view->image(), placeholder);
  // The cell is reused for another row before the first picture came.
  view->setImageWithURL(current, placeholder, [calls](auto, auto) { ++calls->current; });
  ASSERT_TRUE(waitFor([&] { return calls->current == 1 && calls->old == 1; }));
  ASSERT_TRUE(view->image());
  EXPECT_NE(view->image(), placeholder);
  EXPECT_EQ(view->image(), loader->cachedImage(current));
  ASSERT_TRUE(calls->oldError);
  EXPECT_TRUE(net::isCancelled(*calls->oldError));
  // Even had the old answer come, it would not show.
  foundation::RunLoop::main().drain();
  EXPECT_EQ(view->image(), loader->cachedImage(current));
  EXPECT_EQ(view->imageURL(), current);
  if (const char* dir = std::getenv("MC_WIDGET_PNG_DIR"); dir && *dir) {
    std::filesystem::create_directories(dir);
    Renderer::renderToPNG(*view, (std::filesystem::path(dir) / "image-view-from-url.png").string(), 2);
  }

  // A failed load keeps the placeholder; an image set by hand stops a load under way.
  view->setImageWithURL(url("images/broken/page.jpg"), placeholder,
                        [calls](auto, auto error) { calls->failed = error.has_value(); });
  ASSERT_TRUE(waitFor([&] { return calls->failed; }));
  EXPECT_EQ(view->image(), placeholder);
  view->setImageWithURL(url("images/deals/late.png"), nullptr, [calls](auto, auto) { ++calls->late; });
  view->setImage(placeholder);
  ASSERT_TRUE(waitFor([&] { return calls->late == 1; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(view->image(), placeholder);
  EXPECT_FALSE(view->imageURL());
}

TEST_F(ImageLoaderTest, TheDefaultCacheFolderIsTheUsersCacheFolder) {
  const char* before = std::getenv("XDG_CACHE_HOME");
  const std::string saved = before ? before : "";
  ::setenv("XDG_CACHE_HOME", "/tmp/mc-xdg-cache", 1);
  foundation::Files::resetDirectoriesForTesting();
  EXPECT_EQ(ImageLoader::defaultDiskCacheDirectory(), std::filesystem::path("/tmp/mc-xdg-cache/merchant-companion/images"));
  auto plain = ImageLoader::make();
  // The name is a hash of the URL: nothing of the URL reaches the file system.
  const auto path = plain->diskCachePath("https://127.0.0.1/../../etc/passwd");
  EXPECT_EQ(path.parent_path(), std::filesystem::path("/tmp/mc-xdg-cache/merchant-companion/images"));
  EXPECT_EQ(path.filename().string().find_first_not_of("0123456789abcdef"), std::string::npos);
  if (before) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CACHE_HOME");
  foundation::Files::resetDirectoriesForTesting();
}

TEST(ImageDecoding, OnlyPNGAndJPEGBytesDecodeAndHugeOnesAreRefused) {
  auto png = Image::draw({4, 3}, false, 1, [](cairo_t* cr) {
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    cairo_paint(cr);
  })->pngData();
  auto decoded = ImageLoader::decode(png);
  ASSERT_TRUE(decoded.image);
  EXPECT_EQ(decoded.image->size(), (Size{4, 3}));
  const Color c = decoded.image->pixelAt(1, 1);
  EXPECT_NEAR(c.red, 1, 0.02);
  EXPECT_NEAR(c.alpha, 0.5, 0.02);

  EXPECT_EQ(ImageLoader::decode(png, 11).error->code(), kImageErrorTooLarge);
  EXPECT_EQ(ImageLoader::decode("").error->code(), kImageErrorNotAnImage);
  EXPECT_EQ(ImageLoader::decode("<svg xmlns='http://www.w3.org/2000/svg'/>").error->code(), kImageErrorNotAnImage);
  EXPECT_EQ(ImageLoader::decode(png.substr(0, png.size() / 2)).error->code(), kImageErrorUndecodable);
}

// PNG chunks, for pictures made broken on purpose.
std::uint32_t crcOf(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char byte : bytes) {
    c ^= static_cast<std::uint8_t>(byte);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

std::string bigEndian(std::uint32_t v) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  return out;
}

std::string chunk(const std::string& type, const std::string& data) {
  return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crcOf(type + data));
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

std::string header(std::uint32_t width, std::uint32_t height) {
  return kSignature + chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5));
}

// The chunks of a PNG after its signature, as (type, data).
std::vector<std::pair<std::string, std::string>> chunksOf(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
                                 (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return chunks;
}

std::string drawnPNG(int width, int height) {
  return Image::draw({double(width), double(height)}, false, 1, [](cairo_t* cr) {
           cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
           cairo_paint(cr);
           cairo_set_source_rgb(cr, 1, 1, 1);
           cairo_rectangle(cr, 3, 3, 20, 7);
           cairo_fill(cr);
         })->pngData();
}

// A whole 64×64 PNG, and the same cut short or damaged: only the whole one decodes.
std::vector<std::pair<std::string, std::string>> brokenPictures() {
  const std::string whole = drawnPNG(64, 64);
  std::string idat, otherChunks;
  for (const auto& [type, data] : chunksOf(drawnPNG(64, 32))) {
    if (type == "IDAT") idat += chunk(type, data);
  }
  std::string flipped = whole;
  for (const auto& [type, data] : chunksOf(whole)) {
    if (type != "IDAT") continue;
    const auto at = whole.find(data);
    flipped[at + data.size() / 2] = static_cast<char>(flipped[at + data.size() / 2] ^ 0x5A);
    break;
  }
  return {
      {"cut in its data", whole.substr(0, whole.size() / 2 + 20)},
      {"without its end", whole.substr(0, whole.size() - 12)},
      {"a damaged byte", flipped},
      {"half the rows", header(64, 64) + idat + chunk("IEND", "")},
      {"a header only", header(64, 64)},
  };
}

TEST(ImageDecoding, CutOrDamagedPicturesAreRefused) {
  ASSERT_TRUE(ImageLoader::decode(drawnPNG(64, 64)).image);
  // An arithmetic-coded JPEG on which the decoder, fed as the loader feeds it, loops for ever
  // (found by the fuzz target): refused before decoding.
  const std::string arithmetic(
      "\xff\xd8\xff\xdb\x00\x43\x00\x0d\x09\x0a\x0b\x0a\x08\x0d\x0b\x0e\x0b\x0e\x0e\x0d\x0f\x09\x20\x15"
      "\x13\x12\x12\x13\x27\x1c\x1e\x17\x20\x2e\x29\x31\x2e\x2d\x29\x30\xff\xd8\xff\xff\x02\x33\x36\x46"
      "\x37\x2c\x2d\x40\x57\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x5a\x61\x5a\x50\x60\x4a\x51\x52\x2e\xff"
      "\xdb\x00\x43\x01\x0e\x0e\x11\x0e\x15\x13\x13\x66\x15\x26\x4f\x35\x2d\x35\x4f\x4f\x67\x4f\x4f\x74"
      "\x61\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f"
      "\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\x4f\xff\xc9\x00\x11"
      "\x08\x00\x02\x01\x09\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xda\x00\x0c\x03\x01\x00\x02\x11"
      "\x03\x11\x5a\xff\xd9",
      173);
  const auto runs = PictureDecoder::decoderRuns();
  EXPECT_EQ(ImageLoader::decode(arithmetic).error->code(), kImageErrorUndecodable);
  EXPECT_EQ(PictureDecoder::decoderRuns(), runs);
  for (const auto& [what, bytes] : brokenPictures()) {
    auto decoded = ImageLoader::decode(bytes);
    EXPECT_FALSE(decoded.image) << what;
    ASSERT_TRUE(decoded.error) << what;
    EXPECT_EQ(decoded.error->code(), kImageErrorUndecodable) << what;
  }
}

// The dimensions come from the header: a picture over the limits is refused before anything is
// decoded (nothing as large as it says is ever allocated).
TEST(ImageDecoding, PicturesOverTheLimitsAreRefusedFromTheirHeader) {
  std::string jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  jpeg += std::string("\xff\xc0\x00\x11\x08", 5) + bigEndian(20000 << 16 | 20000).substr(0, 4) +
          std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9", 12);
  const std::pair<const char*, std::string> cases[] = {
      {"65535 x 1025", header(65535, 1025)},
      {"4097 x 4097", header(4097, 4097) + chunk("IEND", "")},
      {"16385 x 1", header(16385, 1) + chunk("IEND", "")},
      {"JPEG 20000 x 20000", jpeg},
  };
  const auto runs = PictureDecoder::decoderRuns();
  for (const auto& [what, bytes] : cases) {
    auto decoded = ImageLoader::decode(bytes);
    ASSERT_TRUE(decoded.error) << what;
    EXPECT_EQ(decoded.error->code(), kImageErrorTooLarge) << what;
  }
  EXPECT_EQ(PictureDecoder::decoderRuns(), runs);
  const auto read = PictureDecoder::readHeader(jpeg);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 20000u);
  EXPECT_EQ(read->height, 20000u);
}

// A JPEG of a soft gradient (or of one flat colour) made with libjpeg: baseline, progressive with
// the standard script, or with `script` (its scans) when given.
std::string encodedJPEG(int width, int height, bool progressive, const std::vector<jpeg_scan_info>& script = {},
                        bool flat = false) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  if (!script.empty()) {
    info.scan_info = script.data();
    info.num_scans = int(script.size());
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(std::size_t(width) * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < width; ++x) {
      row[std::size_t(x) * 3] = flat ? 90 : static_cast<unsigned char>(x * 255 / std::max(1, width - 1));
      row[std::size_t(x) * 3 + 1] =
          flat ? 160 : static_cast<unsigned char>(info.next_scanline * 255 / std::max(1, height - 1));
      row[std::size_t(x) * 3 + 2] = 128;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// Where the JPEG's last scan starts (its SOS marker) and where the end marker is.
std::pair<std::size_t, std::size_t> lastScanOf(const std::string& jpeg) {
  const std::size_t end = jpeg.rfind("\xff\xd9");
  const std::size_t scan = jpeg.rfind("\xff\xda", end);
  return {scan, end};
}

// A progressive JPEG of one colour with its last scan (a few bytes) repeated: within every byte
// and pixel limit, but each scan costs the decoder a pass over the picture.
std::string scanBomb(int side, int repeats) {
  const std::string jpeg = encodedJPEG(side, side, true, {}, true);
  const auto [scan, end] = lastScanOf(jpeg);
  std::string bomb = jpeg.substr(0, end);
  for (int i = 0; i < repeats; ++i) bomb += jpeg.substr(scan, end - scan);
  return bomb + "\xff\xd9";
}

// A progressive JPEG whose scans follow the rules (each band of each colour on its own, one
// coefficient at a time): 190 scans, where encoders write about ten.
std::string manyScansJPEG(int side) {
  std::vector<jpeg_scan_info> script;
  script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int component = 0; component < 3; ++component) {
    for (int k = 1; k < 64; ++k) script.push_back({1, {component, 0, 0, 0}, k, k, 0, 0});
  }
  return encodedJPEG(side, side, true, script);
}

double cpuSeconds(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The CPU seconds this thread spends on the work: what a decode costs, which a busy machine does
// not make longer (its wall time it does).
double secondsFor(const std::function<void()>& work) {
  const double started = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  work();
  return cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - started;
}

// Progressive JPEGs decode; ones made of more scans than a real picture has are refused as soon
// as the decoder reaches the limit, in a small part of the time they would take.
TEST(ImageDecoding, ProgressiveJPEGsMadeToCostAreRefusedQuickly) {
  for (bool progressive : {false, true}) {
    auto decoded = ImageLoader::decode(encodedJPEG(300, 200, progressive));
    ASSERT_TRUE(decoded.image) << progressive;
    EXPECT_EQ(decoded.image->size(), (Size{300, 200}));
    const Color c = decoded.image->pixelAt(299, 0);
    EXPECT_NEAR(c.red, 1, 0.05);
    EXPECT_NEAR(c.blue, 0.5, 0.05);
  }
  PictureDecoder::Limits limits;
  const std::string many = manyScansJPEG(256);
  std::size_t scans = 0;
  for (auto at = many.find("\xff\xda"); at != std::string::npos; at = many.find("\xff\xda", at + 2)) ++scans;
  EXPECT_EQ(scans, 190u);
  const auto refused = PictureDecoder::decode(many, limits);
  ASSERT_TRUE(std::holds_alternative<PictureDecoder::Failure>(refused));
  EXPECT_EQ(std::get<PictureDecoder::Failure>(refused), PictureDecoder::Failure::TooCostly);
  limits.maximumScans = 200;  // the same picture, allowed its scans, is a good one
  EXPECT_TRUE(std::holds_alternative<PictureDecoder::Pixels>(PictureDecoder::decode(many, limits)));

  // 5,000 repeats of the last scan of a 1024 x 1024 picture: about 20 s of decoding before.
  // Generous: the aim is under half a second.
  const std::string bomb = scanBomb(1024, 5000);
  ASSERT_LT(bomb.size(), 1u << 20);
  ImageLoader::Decoded decoded;
  const double seconds = secondsFor([&] { decoded = ImageLoader::decode(bomb); });
  EXPECT_FALSE(decoded.image);
  ASSERT_TRUE(decoded.error);
  EXPECT_EQ(decoded.error->code(), kImageErrorUndecodable);
  EXPECT_LT(seconds, 2.0);
}

// A JPEG cut short, or a frame claiming far more than its data holds, with an end marker put
// back: the decoder would fill the rest with grey; it is refused, quickly.
TEST(ImageDecoding, CutJPEGsAreRefused) {
  const std::string whole = encodedJPEG(64, 64, false);
  ASSERT_TRUE(ImageLoader::decode(whole).image);
  const auto [scan, end] = lastScanOf(whole);
  std::string claiming = whole.substr(0, scan + 40) + "\xff\xd9";
  // The frame says 16384 x 1024 (within the pixel limit): the data holds a few bytes of it.
  const std::size_t frame = claiming.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  claiming[frame + 5] = '\x04';  // height 1024
  claiming[frame + 6] = '\x00';
  claiming[frame + 7] = '\x40';  // width 16384
  claiming[frame + 8] = '\x00';
  const std::pair<const char*, std::string> cases[] = {
      {"cut in its data", whole.substr(0, scan + (end - scan) / 2) + "\xff\xd9"},
      {"its data cut short", whole.substr(0, scan + 30) + "\xff\xd9"},
      {"a frame larger than its data", claiming},
  };
  for (const auto& [what, input] : cases) {
    ImageLoader::Decoded decoded;
    const std::string& bytes = input;  // a variable: the lambda cannot capture a binding with clang
    const double seconds = secondsFor([&] { decoded = ImageLoader::decode(bytes); });
    EXPECT_FALSE(decoded.image) << what;
    ASSERT_TRUE(decoded.error) << what;
    EXPECT_EQ(decoded.error->code(), kImageErrorUndecodable) << what;
    EXPECT_LT(seconds, 1.0) << what;
  }
}

// A picture made to cost, fetched first, holds back neither itself nor the pictures fetched after
// it: it is refused and never kept, and the small one after it shows.
TEST_F(ImageLoaderTest, AScanBombIsRefusedAndDoesNotHoldBackThePicturesAfterIt) {
  servePicture("test-images/bomb.jpg", scanBomb(1024, 5000), "image/jpeg");
  servePicture("test-images/small.jpg", encodedJPEG(32, 24, true), "image/jpeg");
  // The process's CPU seconds (decoders, loop and stand-in): a busy machine stretches the wall
  // time, not what the bomb costs.
  const double started = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  auto refused = load(url("test-images/bomb.jpg"), *loader);
  auto shown = load(url("test-images/small.jpg"), *loader);
  ASSERT_TRUE(waitFor([&] { return shown->calls > 0 && refused->calls > 0; }, 60));
  const double seconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - started;
  ASSERT_TRUE(shown->image);
  EXPECT_EQ(shown->image->size(), (Size{32, 24}));
  EXPECT_FALSE(refused->image);
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->code(), kImageErrorUndecodable);
  EXPECT_LT(seconds, 3.0);  // generous: both within a second's fraction
  loader->waitForDiskWork();
  EXPECT_FALSE(std::filesystem::exists(loader->diskCachePath(url("test-images/bomb.jpg"))));
  EXPECT_TRUE(std::filesystem::exists(loader->diskCachePath(url("test-images/small.jpg"))));
}

// Broken pictures from the network are refused and never kept; too large ones are cut while
// they arrive; decoding happens off the main thread.
TEST_F(ImageLoaderTest, BrokenAndOversizedAnswersAreRefusedAndNeverKept) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  std::vector<std::pair<std::string, std::string>> pictures = brokenPictures();
  pictures.emplace_back("over the pixel limit", header(4097, 4097) + chunk("IEND", ""));
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    servePicture("test-images/" + std::to_string(i) + ".png", pictures[i].second, "image/png");
  }
  const std::string whole = drawnPNG(64, 64);
  servePicture("test-images/whole.png", whole, "image/png");
  sandbox().route("GET", "test-images/endless.png", open, [whole](sandbox::Call&, sandbox::Reply& reply) {
    reply.body = whole;
    reply.chunkedRepeats = 1u << 20;
    reply.contentType = "image/png";
  });
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const auto address = url("test-images/" + std::to_string(i) + ".png");
    auto outcome = loadAndWait(address, *loader);
    EXPECT_FALSE(outcome->image) << pictures[i].first;
    ASSERT_TRUE(outcome->error) << pictures[i].first;
    EXPECT_EQ(outcome->error->code(), i + 1 == pictures.size() ? kImageErrorTooLarge : kImageErrorUndecodable)
        << pictures[i].first;
    loader->waitForDiskWork();
    EXPECT_FALSE(std::filesystem::exists(loader->diskCachePath(address))) << pictures[i].first;
  }
  EXPECT_EQ(loader->memoryCacheCount(), 0u);

  ImageLoader::Options options;
  options.diskCacheDirectory = cacheDir;
  options.maximumDataBytes = 64u << 10;
  auto bounded = kept(options);
  auto endless = loadAndWait(url("test-images/endless.png"), *bounded);
  ASSERT_TRUE(endless->error);
  EXPECT_EQ(endless->error->code(), kImageErrorTooLarge);

  auto fine = loadAndWait(url("test-images/whole.png"), *loader);
  ASSERT_TRUE(fine->image);
  EXPECT_NE(PictureDecoder::lastDecodingThread(), std::this_thread::get_id());
}

// Ten thousand loads asked at once, as a long list of pictures asks them: a few fetches go out to
// the host at a time and the rest wait in the order asked, so the engine on the main loop never
// serves more than those; every load completes once, and the ones cancelled while they waited
// are never fetched. With the disk cache on, the loads look at the disk first (a smaller number:
// each picture fetched is written there).
TEST_F(ImageLoaderTest, AFloodOfLoadsKeepsAFewFetchesInFlightInTheOrderAsked) {
  servePicture("test-images/flood/{name}", encodedJPEG(32, 24, false), "image/jpeg");
  struct Case {
    bool disk;
    int loads;
  };
  for (const Case c : {Case{false, 10000}, Case{true, 600}}) {
    SCOPED_TRACE(c.disk ? "disk cache on" : "disk cache off");
    settleLoaders();
    sandbox().clearRequests();
    std::filesystem::remove_all(cacheDir);
    ImageLoader::Options options;
    options.diskCacheEnabled = c.disk;
    options.diskCacheDirectory = cacheDir;
    auto flood = kept(options);
    ASSERT_EQ(options.maximumFetchesPerHost, 6);
    std::vector<std::string> sent;
    std::size_t mostRunning = 0;
    flood->setRequestObserver({[&](const net::Request& request, std::uint64_t) {
                                 sent.push_back(request.url());
                                 mostRunning = std::max(mostRunning, net::DataTask::runningTaskCount());
                               },
                               {}});

    const int kLoads = c.loads;
    const auto isCancelled = [](int i) { return i % 10 == 9; };
    // Shared with the completions, which may come after a failed test has ended.
    struct Tally {
      std::vector<int> calls;
      std::vector<bool> shown, toldCancelled;
      int completed = 0;
    };
    auto tally = std::make_shared<Tally>();
    tally->calls.assign(std::size_t(kLoads), 0);
    tally->shown.assign(std::size_t(kLoads), false);
    tally->toldCancelled.assign(std::size_t(kLoads), false);
    std::vector<ImageLoader::Handle> handles;
    std::vector<std::string> expectedOrder;
    std::set<std::string> neverFetched;
    for (int i = 0; i < kLoads; ++i) {
      const std::string path = "test-images/flood/" + std::to_string(c.disk) + "-" + std::to_string(i) + ".jpg";
      if (isCancelled(i)) {
        neverFetched.insert(path);
      } else {
        expectedOrder.push_back(url(path));
      }
      handles.push_back(
          start(*flood, url(path), [tally, i](std::shared_ptr<Image> image, std::optional<foundation::DomainError> error) {
            ++tally->calls[std::size_t(i)];
            ++tally->completed;
            tally->shown[std::size_t(i)] = image != nullptr;
            tally->toldCancelled[std::size_t(i)] = error && net::isCancelled(*error);
          }));
    }
    if (!c.disk) {  // without the disk to look at first, the first fetches go out at once
      EXPECT_EQ(flood->fetchesInFlight(), 6u);
      EXPECT_EQ(flood->fetchesWaiting(), std::size_t(kLoads - 6));
    }
    EXPECT_LE(net::DataTask::runningTaskCount(), 6u);
    for (int i = 0; i < kLoads; ++i) {
      if (isCancelled(i)) handles[std::size_t(i)].cancel();
    }

    ASSERT_TRUE(waitFor([&] { return tally->completed == kLoads; }, 300)) << tally->completed << " of " << kLoads;
    foundation::RunLoop::main().drain();
    EXPECT_LE(mostRunning, 6u);
    EXPECT_EQ(flood->fetchesInFlight(), 0u);
    EXPECT_EQ(flood->fetchesWaiting(), 0u);
    int wrong = 0;
    for (int i = 0; i < kLoads; ++i) {
      const auto at = std::size_t(i);
      if (tally->calls[at] != 1 || tally->shown[at] == isCancelled(i) || tally->toldCancelled[at] != isCancelled(i)) {
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(sent == expectedOrder) << sent.size() << " sent, " << expectedOrder.size() << " expected";
    std::size_t fetchedCancelled = 0, floodRequests = 0;
    for (const auto& request : sandbox().requests()) {
      if (request.path.rfind("test-images/flood/", 0) != 0) continue;
      ++floodRequests;
      fetchedCancelled += neverFetched.count(request.path);
    }
    EXPECT_EQ(floodRequests, expectedOrder.size());
    EXPECT_EQ(fetchedCancelled, 0u);
  }
}

// A host that sends its headers and then a byte now and then never runs out the time without
// progress: each fetch's own deadline ends it as a failed picture (its view keeps the
// placeholder), and the turns the host held go to the picture waiting behind them. The deadline
// runs on the loop's clock (here the manual one), while the bytes come in real time.
TEST_F(ImageLoaderTest, ATricklingHostGivesItsTurnsBackAtTheFetchDeadline) {
  foundation::RunLoop::main().useManualClock();
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  // A PNG's first byte, then one more every tenth of a second for half a minute.
  sandbox().route("GET", "test-images/trickle/{name}", open, [](sandbox::Call&, sandbox::Reply& reply) {
    reply.body = "\x89";
    reply.chunkedRepeats = 300;
    reply.chunkSeconds = 0.1;
    reply.contentType = "image/png";
  });
  servePicture("test-images/behind.png", drawnPNG(64, 32), "image/png");
  ImageLoader::Options options;
  options.diskCacheEnabled = false;
  options.diskCacheDirectory = cacheDir;
  options.fetchDeadline = std::chrono::milliseconds(1500);
  auto bounded = kept(options);
  ASSERT_EQ(options.maximumFetchesPerHost, 6);

  auto placeholder = Image::draw({10, 10}, true, 1, [](cairo_t*) {});
  constexpr int kTrickling = 6;
  std::vector<std::shared_ptr<ImageView>> views;
  // Shared with the completions, which may come after a failed test has ended.
  struct Tally {
    std::vector<std::optional<foundation::DomainError>> errors = std::vector<std::optional<foundation::DomainError>>(kTrickling + 1);
    int completed = 0;
  };
  auto tally = std::make_shared<Tally>();
  for (int i = 0; i <= kTrickling; ++i) {
    auto view = makeView();
    view->setImageLoader(bounded);
    const auto address = i < kTrickling ? url("test-images/trickle/" + std::to_string(i) + ".png")
                                        : url("test-images/behind.png");
    view->setImageWithURL(address, placeholder, [tally, i](auto, auto error) {
      tally->errors[std::size_t(i)] = error;
      ++tally->completed;
    });
    views.push_back(view);
  }
  EXPECT_EQ(bounded->fetchesInFlight(), 6u);
  EXPECT_EQ(bounded->fetchesWaiting(), 1u);

  const auto started = std::chrono::steady_clock::now();
  auto trickling = [&] {
    std::size_t n = 0;
    for (const auto& r : sandbox().requests()) n += r.path.rfind("test-images/trickle/", 0) == 0;
    return n;
  };
  ASSERT_TRUE(waitFor([&] { return trickling() == std::size_t(kTrickling); }));
  foundation::RunLoop::main().advance(1.4);
  EXPECT_EQ(tally->completed, 0) << "ended before the deadline";
  EXPECT_EQ(bounded->fetchesWaiting(), 1u);
  foundation::RunLoop::main().advance(0.1);
  ASSERT_TRUE(waitFor([&] { return tally->completed == kTrickling + 1; })) << tally->completed << " of 7 completed";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  foundation::RunLoop::main().drain();
  for (int i = 0; i < kTrickling; ++i) {
    const auto& error = tally->errors[std::size_t(i)];
    ASSERT_TRUE(error) << i;
    EXPECT_EQ(error->domain(), net::kErrorDomain) << i;
    EXPECT_EQ(error->code(), net::kErrorTimedOut) << i;
    EXPECT_EQ(views[std::size_t(i)]->image(), placeholder) << i;
  }
  EXPECT_FALSE(tally->errors[kTrickling]);
  ASSERT_TRUE(views[kTrickling]->image());
  EXPECT_EQ(views[kTrickling]->image()->size(), (Size{64, 32}));
  EXPECT_EQ(bounded->fetchesInFlight(), 0u);
  EXPECT_EQ(bounded->fetchesWaiting(), 0u);
  // The deadline and the picture behind it, far from the minute without progress (a loaded
  // machine takes a few seconds over what a quiet one does at once).
  EXPECT_LT(seconds, 30.0);
}

// A small picture asked after thirty large progressive ones is decoded beside them, not after
// them; and the large ones cancelled then are not decoded on for nobody.
TEST_F(ImageLoaderTest, ASmallPictureIsDecodedBesideLargeOnesAndCancelledOnesAreNot) {
  servePicture("test-images/large/{name}", encodedJPEG(4096, 4096, true), "image/jpeg");
  servePicture("test-images/small.png", drawnPNG(64, 64), "image/png");
  auto pictures = memoryOnlyLoader();
  const auto runsBefore = PictureDecoder::decoderRuns();

  constexpr int kLarge = 30;
  // Shared with the completions, which may come after a failed test has ended.
  struct Tally {
    int largeShown = 0, largeCalls = 0, largeShownBeforeSmall = -1;
    std::shared_ptr<Image> shown;
  };
  auto tally = std::make_shared<Tally>();
  std::vector<ImageLoader::Handle> handles;
  for (int i = 0; i < kLarge; ++i) {
    handles.push_back(start(*pictures, url("test-images/large/" + std::to_string(i) + ".jpg"),
                            [tally](std::shared_ptr<Image> image, std::optional<foundation::DomainError>) {
                              ++tally->largeCalls;
                              tally->largeShown += image != nullptr;
                            }));
  }
  start(*pictures, url("test-images/small.png"), [tally](std::shared_ptr<Image> image, std::optional<foundation::DomainError>) {
    tally->shown = image;
    tally->largeShownBeforeSmall = tally->largeShown;
  });
  ASSERT_TRUE(waitFor([&] { return tally->largeShownBeforeSmall >= 0; }, 120));
  ASSERT_TRUE(tally->shown);
  EXPECT_EQ(tally->shown->size(), (Size{64, 64}));
  // Each large one takes a worker a good while; the small one did not wait for a worker's line.
  EXPECT_LT(tally->largeShownBeforeSmall, 10);

  // The screen closes: the large ones waiting or decoding complete as cancelled at once, the
  // decodes under way stop, and none of those still waiting starts.
  const auto runsAtCancel = PictureDecoder::decoderRuns();
  const auto largeStarted = runsAtCancel - runsBefore - 1;
  ASSERT_LT(largeStarted, 20u) << "the small one came late: nothing is left to cancel";
  for (auto& handle : handles) handle.cancel();
  pictures->waitForDecodeWork();
  // At most the ones a worker had just taken as the cancel came.
  EXPECT_LE(PictureDecoder::decoderRuns() - runsAtCancel, 2u);
  ASSERT_TRUE(waitFor([&] { return tally->largeCalls == kLarge; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(tally->largeCalls, kLarge);
}

// A load cancelled while its picture decodes stops the decode at its next step: the worker is
// free for the next picture long before the decode would have ended.
TEST_F(ImageLoaderTest, ACancelledLoadStopsItsDecodeEarly) {
  const std::string large = encodedJPEG(4096, 4096, true);
  auto stepsBefore = PictureDecoder::stepsDone();
  ASSERT_TRUE(ImageLoader::decode(large).image);
  const auto wholeDecode = PictureDecoder::stepsDone() - stepsBefore;
  ASSERT_GT(wholeDecode, 4096u);
  servePicture("test-images/large.jpg", large, "image/jpeg");
  auto pictures = memoryOnlyLoader();
  auto outcome = std::make_shared<Outcome>();
  const auto runs = PictureDecoder::decoderRuns();
  stepsBefore = PictureDecoder::stepsDone();
  auto handle = start(*pictures, url("test-images/large.jpg"), [outcome](auto image, auto error) {
    ++outcome->calls;
    outcome->image = image;
    outcome->error = error;
  });
  ASSERT_TRUE(waitFor([&] { return PictureDecoder::decoderRuns() > runs; }));
  const auto stepsAtCancel = PictureDecoder::stepsDone();
  ASSERT_LT(stepsAtCancel - stepsBefore, wholeDecode / 2) << "the cancel came after most of the decode";
  handle.cancel();
  pictures->waitForDecodeWork();
  EXPECT_LT(PictureDecoder::stepsDone() - stepsAtCancel, wholeDecode / 10) << "of " << wholeDecode;
  ASSERT_TRUE(waitFor([&] { return outcome->calls > 0; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->image);
  ASSERT_TRUE(outcome->error);
  EXPECT_TRUE(net::isCancelled(*outcome->error));
}

// A PNG that hardly compresses: a few hundred kilobytes, many pieces for its decoder.
std::string noisyPNG(int width, int height) {
  std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                                           [](cairo_surface_t* p) { cairo_surface_destroy(p); });
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | (state >> 8);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return Image(surface, {double(width), double(height)}, 1).pngData();
}

// The stop check is asked between steps, and a decode told to stop ends at the next one, for
// both decoders.
TEST(ImageDecoding, ADecodeToldToStopEndsAtItsNextStep) {
  const std::pair<const char*, std::string> cases[] = {
      {"progressive JPEG", encodedJPEG(512, 512, true)},
      {"baseline JPEG", encodedJPEG(512, 512, false)},
      {"PNG", noisyPNG(512, 512)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    PictureDecoder::Limits limits;
    int asked = 0;
    const auto whole = PictureDecoder::decode(bytes, limits, [&] { return ++asked < 0; });
    ASSERT_TRUE(std::holds_alternative<PictureDecoder::Pixels>(whole));
    ASSERT_GT(asked, 3);
    const int stopAt = asked / 3;
    int askedAgain = 0;
    const auto before = PictureDecoder::stepsDone();
    const auto stopped = PictureDecoder::decode(bytes, limits, [&] { return ++askedAgain >= stopAt; });
    ASSERT_TRUE(std::holds_alternative<PictureDecoder::Failure>(stopped));
    EXPECT_EQ(std::get<PictureDecoder::Failure>(stopped), PictureDecoder::Failure::Stopped);
    EXPECT_EQ(askedAgain, stopAt);
    EXPECT_LE(PictureDecoder::stepsDone() - before, std::uint64_t(stopAt));
  }
}

}  // namespace
}  // namespace ui
