// Frames decoded per second on 1280 × 720 camera frames, looking for the scan screen's five code
// types: a voucher's QR link, an EAN-13 and a Code 128 voucher number, two codes in one frame,
// and a frame without any code (what the camera sees most of the time). Each kind is decoded
// from the webcam's RGB frames and from luminance frames, so both sides show in one run. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so that every case sees
// the same load on a shared machine.
#include <benchmark/benchmark.h>

#include "scanner/capture/KXBarcodeDecoder.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace {

using scannertest::CodeSpec;
using ZXing::BarcodeFormat;

const std::vector<std::string> kScreenTypes = {KXMetadataObjectTypeQRCode, KXMetadataObjectTypeEAN13Code,
                                               KXMetadataObjectTypeCode128Code, KXMetadataObjectTypeCode39Code,
                                               KXMetadataObjectTypeEAN8Code};

KXVideoFrame asRGB(const KXVideoFrame& gray) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(gray.width) * gray.height * 3);
  for (int y = 0; y < gray.height; ++y) {
    for (int x = 0; x < gray.width; ++x) {
      const auto v = gray.row(y)[x];
      auto* p = rgb.data() + (static_cast<std::size_t>(y) * gray.width + x) * 3;
      p[0] = p[1] = p[2] = v;
    }
  }
  return KXVideoFrame::make(gray.width, gray.height, KXPixelFormat::RGB, std::move(rgb));
}

void decode(benchmark::State& state, std::vector<CodeSpec> codes, bool rgb) {
  const auto gray = scannertest::frameWithCodes(codes);
  const auto frame = rgb ? asRGB(gray) : gray;
  std::size_t expected = codes.size();
  for (auto _ : state) {
    const auto found = KXBarcodeDecoder::decode(frame, kScreenTypes);
    if (found.size() != expected) {
      state.SkipWithError("the frame's codes were not all found");
      break;
    }
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const std::vector<CodeSpec> kQR = {{BarcodeFormat::QRCode, "https://kolvane.example/redeem/TEg3SzJQOVE=/NDgyMQ==/70412",
                                    640, 360, 4, 8}};
const std::vector<CodeSpec> kEAN13 = {{BarcodeFormat::EAN13, "4006381333931", 640, 360, 3}};
const std::vector<CodeSpec> kCode128 = {{BarcodeFormat::Code128, "VOUCHER-12345", 640, 360, 3}};
const std::vector<CodeSpec> kTwo = {{BarcodeFormat::QRCode, "left", 320, 360, 5}, {BarcodeFormat::EAN8, "96385074", 960, 360, 4}};
const std::vector<CodeSpec> kNone = {};

}  // namespace

BENCHMARK_CAPTURE(decode, QR_RGB, kQR, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, QR_Luminance, kQR, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, EAN13_RGB, kEAN13, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, EAN13_Luminance, kEAN13, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, Code128_RGB, kCode128, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, Code128_Luminance, kCode128, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, TwoCodes_RGB, kTwo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, TwoCodes_Luminance, kTwo, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, NoCode_RGB, kNone, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, NoCode_Luminance, kNone, false)->Unit(benchmark::kMillisecond);
