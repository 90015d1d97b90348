/*
 * Exercises the capture devices from the file system up: cameras that play a folder of pictures,
 * the configuration lock and its settings, camera permission answered by probing a device, and
 * V4L2 nodes. Temporary folders hold real pictures, text under picture names or bare PNG headers,
 * and the tests follow them through listing, opening and reading. The device provider and
 * CameraAuthorization are shared by the process, so tests that change them use a fixture that puts
 * them back. PictureDecoder's run counter shows when, and on which thread, pictures are decoded.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include <jpeglib.h>

#include "platform/foundation/Queues.h"
#include "platform/services/CameraAuthorization.h"
#include "scanner/capture/KXCaptureDeviceInput.h"
#include "scanner/capture/KXImageSequenceDevice.h"
#include "scanner/capture/KXV4L2Device.h"
#include "platform/ui/PictureDecoder.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace {

using scannertest::TempFolder;
using ZXing::BarcodeFormat;

// The default content is plain text, so a file made under a picture's name passes a check of names
// but fails one of contents.
void touch(const std::filesystem::path& path, const std::string& content = "not an image") {
  std::ofstream(path) << content;
}

// Listing goes by the extension, in either case, and skips directories. It does not look at
// contents: c.jpeg holds PNG data and is still listed.
TEST(KXImageSequenceDevice, AFolderPlaysItsPicturesByNameAndNothingElse) {
  TempFolder folder("listing");
  scannertest::writePNG(folder / "b.png", {{BarcodeFormat::QRCode, "b"}});
  // Written after b.png but expected first, so the order must come from the names and not from
  // when the files were made.
  ASSERT_TRUE(scannertest::writeJPEG(folder / "a.JPG", {{BarcodeFormat::QRCode, "a"}}));
  scannertest::writePNG(folder / "c.jpeg", {{BarcodeFormat::QRCode, "c"}});  // a PNG under a JPEG name
  touch(folder / "notes.txt");
  std::filesystem::create_directories(folder / "d.png");  // a folder, not a file
  const auto files = KXImageSequenceDevice::imagesInFolder(folder.path().string());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(std::filesystem::path(files[0]).filename(), "a.JPG");
  EXPECT_EQ(std::filesystem::path(files[1]).filename(), "b.png");
  EXPECT_EQ(std::filesystem::path(files[2]).filename(), "c.jpeg");
}

TEST(KXImageSequenceDevice, DecodesPNGAndJPEGAndRefusesWhatIsNoImage) {
  TempFolder folder("decode");
  scannertest::writePNG(folder / "frame.png", {});
  ASSERT_TRUE(scannertest::writeJPEG(folder / "frame.jpg", {}));
  touch(folder / "broken.png");
  for (const char* name : {"frame.png", "frame.jpg"}) {
    auto frame = KXImageSequenceDevice::loadFrame((folder / name).string());
    ASSERT_TRUE(frame.ok()) << name;
    EXPECT_EQ(frame->width, scannertest::kFrameWidth);
    EXPECT_EQ(frame->height, scannertest::kFrameHeight);
    EXPECT_EQ(frame->format, KXPixelFormat::RGB);
    // The first byte is compared with 240 rather than 255, because JPEG is lossy and white need
    // not come back exact.
    EXPECT_GT(frame->row(0)[0], 240) << "a white frame";
  }
  EXPECT_FALSE(KXImageSequenceDevice::loadFrame((folder / "broken.png").string()).ok());
  EXPECT_FALSE(KXImageSequenceDevice::loadFrame((folder / "missing.png").string()).ok());
}

TEST(KXImageSequenceDevice, PlaysOnceThenEndsOrLoops) {
  TempFolder folder("play");
  scannertest::writePNG(folder / "1.png", {});
  scannertest::writePNG(folder / "2.png", {});
  // With two pictures the third read tells the modes apart: it gives a frame again when looping
  // and Ended when not. Once stopped, both give Failed, so Ended is kept for a source that is
  // streaming and has run out.
  for (const bool loop : {false, true}) {
    KXImageSequenceDevice::Options options;
    options.loop = loop;
    auto device = KXImageSequenceDevice::withFolder(folder.path().string(), options);
    auto source = device->openFrameSource();
    ASSERT_TRUE(source.ok());
    ASSERT_TRUE((*source)->startStreaming().ok());
    KXVideoFrame frame;
    EXPECT_EQ((*source)->readFrame(frame, 0.1), KXFrameSource::Read::Frame);
    EXPECT_EQ((*source)->readFrame(frame, 0.1), KXFrameSource::Read::Frame);
    EXPECT_EQ((*source)->readFrame(frame, 0.1), loop ? KXFrameSource::Read::Frame : KXFrameSource::Read::Ended);
    (*source)->stopStreaming();
    EXPECT_EQ((*source)->readFrame(frame, 0.1), KXFrameSource::Read::Failed) << "not streaming";
  }
}

// Opening fails both for a folder with nothing in it and for one whose sole picture is text. The
// input made from the device fails along with it, so callers learn of the problem before a session
// is built.
TEST(KXImageSequenceDevice, CannotBeOpenedWithoutAPictureToPlay) {
  TempFolder empty("empty");
  auto device = KXImageSequenceDevice::withFolder(empty.path().string(), {});
  EXPECT_FALSE(device->openFrameSource().ok());
  EXPECT_FALSE(KXCaptureDeviceInput::deviceInputWithDevice(device).ok());
  TempFolder broken("broken");
  touch(broken / "only.png");
  EXPECT_FALSE(KXImageSequenceDevice::withFolder(broken.path().string(), {})->openFrameSource().ok());
}

TEST(KXCaptureDevice, SettingsChangeOnlyWhileLockedAndOnlyAsSupported) {
  TempFolder folder("settings");
  scannertest::writePNG(folder / "1.png", {});
  // Torch is the single capability given, so the focus calls below are refused for lack of support
  // although the device is locked by then.
  KXCaptureDeviceCapabilities torchOnly;
  torchOnly.torch = true;
  auto device = scannertest::cameraPlaying(folder, KXCaptureDevicePosition::Back, torchOnly);
  EXPECT_FALSE(device->setTorchMode(KXCaptureTorchMode::On)) << "not locked";
  ASSERT_TRUE(device->lockForConfiguration());
  EXPECT_TRUE(device->setTorchMode(KXCaptureTorchMode::On));
  EXPECT_FALSE(device->setFocusMode(KXCaptureFocusMode::AutoFocus)) << "not supported";
  EXPECT_FALSE(device->setFocusPointOfInterest({0.5, 0.5}));
  device->unlockForConfiguration();
  EXPECT_EQ(device->torchMode(), KXCaptureTorchMode::On);
  EXPECT_FALSE(device->focusMode().has_value());
  // One entry, although setTorchMode was called twice: the call refused without the lock left no
  // trace.
  EXPECT_EQ(device->torchChanges(), std::vector<bool>{true});

  // This device supports a torch but refuses the lock, so the second refusal can come from nothing
  // but the missing lock.
  KXImageSequenceDevice::Options busy;
  busy.refusesConfigurationLock = true;
  busy.capabilities = torchOnly;
  auto busyDevice = KXImageSequenceDevice::withFolder(folder.path().string(), busy);
  EXPECT_FALSE(busyDevice->lockForConfiguration());
  EXPECT_FALSE(busyDevice->setTorchMode(KXCaptureTorchMode::On));
}

// Both the provider and the permission are process-wide, and a test here may leave a probe
// installed. Without this reset, later tests would see its cameras and its answers.
class KXCameraPermission : public ::testing::Test {
 protected:
  void TearDown() override {
    KXCaptureDevice::resetDeviceProvider();
    services::CameraAuthorization::shared().reset();
  }
};

TEST_F(KXCameraPermission, AnswersFromWhetherTheCameraOpens) {
  TempFolder playable("playable");
  scannertest::writePNG(playable / "1.png", {});
  TempFolder empty("unplayable");
  TempFolder unreadable("unreadable");
  touch(unreadable / "1.png");
  auto& permission = services::CameraAuthorization::shared();
  // Set to the opposite of what two of the cases expect, so an Authorized answer can only come
  // from the probe.
  permission.setAnswerWhenAsked(false);  // the probe answers instead
  KXCaptureDevice::answerCameraPermissionFromDevice();

  struct Case {
    const char* name;
    std::vector<std::shared_ptr<KXCaptureDevice>> devices;
    services::CameraAuthorizationStatus status;
  };
  // An empty folder and an empty device list both give Denied. A folder with an unreadable picture
  // gives Authorized although opening its frame source would fail, so the probe cannot simply be
  // whether openFrameSource succeeds.
  const std::vector<Case> cases = {
      {"opens", {scannertest::cameraPlaying(playable, KXCaptureDevicePosition::Front)},
       services::CameraAuthorizationStatus::Authorized},
      {"does not open", {scannertest::cameraPlaying(empty, KXCaptureDevicePosition::Front)},
       services::CameraAuthorizationStatus::Denied},
      {"no camera", {}, services::CameraAuthorizationStatus::Denied},
      // A picture that cannot be read is no refused camera: the scanner tells it for itself.
      {"a picture it cannot read", {scannertest::cameraPlaying(unreadable, KXCaptureDevicePosition::Front)},
       services::CameraAuthorizationStatus::Authorized},
  };
  for (const auto& c : cases) {
    // The list is copied into the provider, which stays installed until TearDown, when the cases
    // are already gone.
    KXCaptureDevice::setDeviceProvider([devices = c.devices] { return devices; });
    EXPECT_EQ(permission.statusForVideo(), c.status) << c.name;
    // Starts at -1 so that a callback that never ran differs from a refusal, which is 0. It is
    // atomic because the callback may run on a queue's thread, and it is captured by reference, so
    // the queue must be idle before this iteration ends.
    std::atomic<int> answer{-1};
    permission.requestAccessForVideo([&answer](bool granted) { answer = granted ? 1 : 0; });
    foundation::GlobalQueue::shared().waitUntilIdle();
    EXPECT_EQ(answer.load(), c.status == services::CameraAuthorizationStatus::Authorized ? 1 : 0) << c.name;
  }
  // Asking four times counted no prompt: with the probe installed, the user is not asked.
  EXPECT_EQ(permission.promptCount(), 0);
  permission.reset();
  EXPECT_EQ(permission.statusForVideo(), services::CameraAuthorizationStatus::NotDetermined) << "probe dropped";
}

// A plain file named video0 stands in for a node that opens but answers no capture query. The
// listing must drop it, together with names that do not fit and a directory that does not exist.
TEST(KXV4L2Device, KeepsOnlyVideoNodesThatCaptureAndPlacesFrontThenBack) {
  TempFolder dev("dev");
  touch(dev / "video0");  // opens, but is no capture device
  touch(dev / "videoX");
  touch(dev / "media0");
  EXPECT_TRUE(KXV4L2Device::devicesInDirectory(dev.path().string()).empty());
  EXPECT_TRUE(KXV4L2Device::devicesInDirectory((dev / "missing").string()).empty());

  // Built directly, past the listing that would have dropped the node, to see how the device
  // itself fails.
  KXV4L2Device device((dev / "video0").string(), "Fake", KXCaptureDevicePosition::Front);
  auto opened = device.openFrameSource();
  ASSERT_FALSE(opened.ok());
  // rfind with position 0 tests for a prefix: the message must begin with the path of the node.
  EXPECT_EQ(opened.error().message.rfind((dev / "video0").string(), 0), 0u) << opened.error().message;
  EXPECT_FALSE(device.hasTorch());
  EXPECT_TRUE(device.isAccessible()) << "the node opens, whatever it is";
  KXV4L2Device missing((dev / "video9").string(), "Gone", KXCaptureDevicePosition::Back);
  EXPECT_FALSE(missing.openFrameSource().ok());
  EXPECT_FALSE(missing.isAccessible());
  EXPECT_FALSE(missing.lockForConfiguration());

  // Whatever the machine has, the first capture device is the front one and the second the back.
  const auto system = KXV4L2Device::devicesInDirectory("/dev");
  for (std::size_t i = 0; i < system.size(); ++i) {
    const auto expected = i == 0 ? KXCaptureDevicePosition::Front
                          : i == 1 ? KXCaptureDevicePosition::Back
                                   : KXCaptureDevicePosition::Unspecified;
    EXPECT_EQ(system[i]->position(), expected);
  }
}

}  // namespace

namespace {

// One folder serves as both cameras, listed back first. An empty folder is refused with an error
// instead of giving cameras that cannot play.
TEST_F(KXCameraPermission, AFolderOfPicturesBecomesTheBackAndFrontCamera) {
  TempFolder empty("no-pictures");
  EXPECT_FALSE(KXImageSequenceDevice::useFolderAsCameras(empty.path().string()).ok());
  TempFolder folder("pictures");
  scannertest::writePNG(folder / "voucher.png", {});
  ASSERT_TRUE(KXImageSequenceDevice::useFolderAsCameras(folder.path().string()).ok());
  const auto cameras = KXCaptureDevice::videoDevices();
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0]->position(), KXCaptureDevicePosition::Back);
  EXPECT_EQ(cameras[1]->position(), KXCaptureDevicePosition::Front);
  EXPECT_TRUE(KXCaptureDevice::canOpenDefaultVideoDevice());
}

}  // namespace

namespace {

// A PNG that is only its signature and a header saying `width` × `height`.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  // The length 16 is needed because the literal contains zero bytes, at which a plain conversion
  // would stop: 8 bytes of signature, 4 of chunk length (13) and 4 of chunk name.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {width, height}) {
    // PNG stores numbers with the highest byte first, so 4097 is written as 00 00 10 01.
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
  }
  png += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');  // 8-bit RGBA; checksum not checked first
  return png;
}

}  // namespace

// The folder's files are pictures by their contents, within the same limits as pictures from
// the network: another format under a picture's name is refused, and a picture whose header
// is over the limits is refused before anything is decoded.
TEST(KXImageSequenceDevice, FramesAreTakenByContentWithinTheLimits) {
  TempFolder folder("limits");
  touch(folder / "drawing.png",
        "<svg xmlns='http://www.w3.org/2000/svg' width='2000' height='2000'><rect width='2000' height='2000'/></svg>");
  // 65535 x 1025 is 67,173,375 pixels in a wide, low picture. 4097 x 4097 is 16,785,409, one step
  // beyond the 4096 x 4096 that the test further down opens and decodes.
  touch(folder / "wide.png", pngHeaderOnly(65535, 1025));
  touch(folder / "square.png", pngHeaderOnly(4097, 4097));
  // The counter runs on for the whole process, so tests compare it with a value taken beforehand
  // and not with zero.
  const auto runs = ui::PictureDecoder::decoderRuns();
  for (const char* name : {"drawing.png", "wide.png", "square.png"}) {
    auto frame = KXImageSequenceDevice::loadFrame((folder / name).string());
    EXPECT_FALSE(frame.ok()) << name;
  }
  EXPECT_EQ(ui::PictureDecoder::decoderRuns(), runs) << "nothing reached the decoder";
  // A folder of such files cannot be opened as a camera.
  auto device = std::make_shared<KXImageSequenceDevice>(
      "limits", std::vector<std::string>{(folder / "drawing.png").string()}, KXImageSequenceDevice::Options{});
  EXPECT_FALSE(device->openFrameSource().ok());
}

namespace {

// A 4096 x 4096 JPEG, the largest picture a camera folder may hold.
void writeLargeJPEG(const std::filesystem::path& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = 4096;
  info.image_height = 4096;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(4096 * 3);
  while (info.next_scanline < info.image_height) {
    // A pattern of x XOR y gives the encoder real detail. One row buffer is enough, because
    // libjpeg takes the row in during the call and advances next_scanline itself, which ends the
    // loop.
    for (std::size_t x = 0; x < 4096; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = (x ^ info.next_scanline) & 0xff;
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

}  // namespace

// Opening the camera is asked on the main thread (the screens prepare their scanner there): it
// looks at the first picture's header and decodes nothing; the first frame, as every other, is
// decoded on the thread that reads the frames.
TEST(KXImageSequenceDevice, OpeningDecodesNothingAndFramesAreDecodedWhereTheyAreRead) {
  TempFolder folder("large");
  writeLargeJPEG(folder / "1.jpg");
  // A second picture, so that decoding ahead would show up as more than one run below.
  std::filesystem::copy_file(folder / "1.jpg", folder / "2.jpg");
  auto device = KXImageSequenceDevice::withFolder(folder.path().string(), {});
  const auto runs = ui::PictureDecoder::decoderRuns();
  auto input = KXCaptureDeviceInput::deviceInputWithDevice(device);
  ASSERT_TRUE(input.ok()) << input.error().message;
  EXPECT_EQ(ui::PictureDecoder::decoderRuns(), runs) << "opening decoded a picture";
  EXPECT_EQ(device->openCount(), 1);

  auto& source = (*input)->source();
  ASSERT_TRUE(source.startStreaming().ok());
  // Written on the capture thread and read here only after join, which orders the two without a
  // lock.
  std::thread::id reader;
  KXFrameSource::Read read = KXFrameSource::Read::Failed;
  KXVideoFrame frame;
  std::thread capture([&] {
    reader = std::this_thread::get_id();
    read = source.readFrame(frame, 1);
  });
  capture.join();
  ASSERT_EQ(read, KXFrameSource::Read::Frame);
  EXPECT_EQ(frame.width, 4096);
  // Exactly one run for one frame read: the first picture was not decoded twice, and the second
  // not in advance.
  EXPECT_EQ(ui::PictureDecoder::decoderRuns(), runs + 1);
  EXPECT_EQ(ui::PictureDecoder::lastDecodingThread(), reader);
  source.stopStreaming();
}
