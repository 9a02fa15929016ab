/*
 * Converts between pixels, characters and the column-width unit, using a maximum digit width W and
 * a height H. These come from a measurer shared by every helper, or are estimated from the font
 * size. Widths include 5 pixels of padding and are truncated to 1/256. Indents convert at two
 * levels per H pixels.
 */
#include "model/column_width.h"

#include <cmath>

#include "model/handles.h"

namespace numira {
namespace {

// A function-local static shared by every helper. SetMeasurer affects later SetFont calls only,
// not helpers that already hold metrics.
ExcelColumnWidthHelper::Measurer& GlobalMeasurer() {
  static ExcelColumnWidthHelper::Measurer measurer;
  return measurer;
}

// Scales linearly from size 11: size 22 gives W 14 and H 36, and size 0 gives 1 for both.
FontMetrics EstimateMetrics(const FontHandle& font) {
  // Calibri 11 at 96 dpi: digits 7 pixels wide, 18 pixels high.
  double scale = font.size / 11.0;
  return {std::max(1, static_cast<int32_t>(std::lround(7 * scale))),
          std::max(1, static_cast<int32_t>(std::lround(18 * scale)))};
}

// Rounds to the nearest integer in double precision instead of truncating as integer division
// would.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  return static_cast<int32_t>(std::llround(static_cast<double>(a) * b / c));
}

}  // namespace

void ExcelColumnWidthHelper::SetMeasurer(Measurer measurer) {
  GlobalMeasurer() = std::move(measurer);
}

ExcelColumnWidthHelper::ExcelColumnWidthHelper() : metrics_{7, 18} {}

// After this call both W and H are at least 1.
void ExcelColumnWidthHelper::SetFont(const FontHandle& font) {
  metrics_ = GlobalMeasurer() ? GlobalMeasurer()(font) : EstimateMetrics(font);
  if (metrics_.max_digit_width < 1) metrics_.max_digit_width = 1;
  if (metrics_.height < 1) metrics_.height = 1;
}

// With W = 7 and 8 chars: (56 + 5) / 7 * 256 ≈ 2230.86, which truncates to 2230, giving 2230/256 =
// 8.7109375.
double ExcelColumnWidthHelper::CharsToWidth(double chars) const {
  double w = metrics_.max_digit_width;
  return std::trunc((w * chars + 5) / w * 256) / 256;
}

// With W = 7 and width 8.7109375: (18 + 2230) / 256 * 7 ≈ 61.47, which gives 61 pixels, so
// CharsToPixels(8) is 61.
int32_t ExcelColumnWidthHelper::WidthToPixels(double width) const {
  double w = metrics_.max_digit_width;
  return static_cast<int32_t>(
      std::trunc((std::trunc(128 / w) + width * 256) / 256 * w));
}

// Takes off the 5 padding pixels first: with W = 7, 61 pixels gives 8 chars, which gives
// 8.7109375.
double ExcelColumnWidthHelper::PixelsToWidth(int32_t pixels) const {
  return CharsToWidth(static_cast<double>(pixels - 5) /
                      metrics_.max_digit_width);
}

// With H = 18, 36 pixels is 4 levels and 3 levels is 27 pixels.
int32_t ExcelColumnWidthHelper::IndentPixelsToLevels(int32_t pixels) const {
  return MulDiv(pixels, 2, metrics_.height);
}

int32_t ExcelColumnWidthHelper::IndentLevelsToPixels(int32_t levels) const {
  return MulDiv(levels, metrics_.height, 2);
}

}  // namespace numira
