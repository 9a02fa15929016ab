// Conversion between pixels and the column-width units of the Excel formats,
// from the default font's maximum digit width W and height H.
#ifndef NUMIRA_MODEL_COLUMN_WIDTH_H_
#define NUMIRA_MODEL_COLUMN_WIDTH_H_

#include <cstdint>
#include <functional>

namespace numira {

class FontHandle;

struct FontMetrics {
  int32_t max_digit_width;  // W: the widest of the digits 0..9, pixels
  int32_t height;           // H: ascent + descent, pixels
};

class ExcelColumnWidthHelper {
 public:
  // Metrics measured by the view; without a measurer, those of the default
  // Calibri 11 at 96 dpi (and proportional estimates for other sizes).
  using Measurer = std::function<FontMetrics(const FontHandle& font)>;
  static void SetMeasurer(Measurer measurer);

  ExcelColumnWidthHelper();
  explicit ExcelColumnWidthHelper(FontMetrics metrics) : metrics_(metrics) {}
  void SetFont(const FontHandle& font);
  const FontMetrics& metrics() const { return metrics_; }

  double CharsToWidth(double chars) const;
  int32_t WidthToPixels(double width) const;
  int32_t CharsToPixels(double chars) const {
    return WidthToPixels(CharsToWidth(chars));
  }
  double PixelsToWidth(int32_t pixels) const;
  int32_t IndentPixelsToLevels(int32_t pixels) const;
  int32_t IndentLevelsToPixels(int32_t levels) const;

 private:
  FontMetrics metrics_;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_COLUMN_WIDTH_H_
