/*
 * Turns bytes into Base64 text and back by handing both directions to KXBase64, whose empty
 * optional on decoding reaches the caller unchanged.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Source/shell/KXBase64.h"

// The data conveniences on top of the codec.
class NSDataKXBase64 {
 public:
  static std::optional<std::vector<std::uint8_t>> kx_dataFromBase64String(std::string_view text) {
    return KXBase64::decode(text);
  }
  static std::string kx_base64EncodedString(const std::vector<std::uint8_t>& data) {
    return KXBase64::encode(data);
  }
};
