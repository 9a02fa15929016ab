// Colours are 0x00BBGGRR; kDefaultColor means "the default colour".
#ifndef NUMIRA_PLATFORM_COLOR_H_
#define NUMIRA_PLATFORM_COLOR_H_

#include <cstdint>

namespace numira {

inline constexpr uint32_t kDefaultColor = 0x20000000;

inline constexpr uint32_t RgbColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
         (static_cast<uint32_t>(b) << 16);
}

}  // namespace numira

#endif  // NUMIRA_PLATFORM_COLOR_H_
