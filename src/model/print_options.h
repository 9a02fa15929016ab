// A sheet's page set-up as the workbook files carry it: header and footer,
// page (paper, orientation, margins, scaling), page breaks, printing flags
// and the print area. Every group remembers what was given to it, so that a
// writer leaves out what was never set.
#ifndef NUMIRA_MODEL_PRINT_OPTIONS_H_
#define NUMIRA_MODEL_PRINT_OPTIONS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/types.h"

namespace numira {

// Three-state flags: false, true, or the format's or printer's default.

struct PrintHeaderFooterText {
  bool assigned = false;
  std::array<std::u16string, 3> sections;  // left, centre, right

  void SetSection(int index, std::u16string text) {
    sections[index] = std::move(text);
    assigned = true;
  }
  void Reset() { *this = PrintHeaderFooterText(); }
};

struct PrintHeaderFooter {
  TriState align_with_margins = TriState::kDefault;
  PrintHeaderFooterText common_footer, common_header;
  PrintHeaderFooterText even_pages_footer, even_pages_header;
  PrintHeaderFooterText first_page_footer, first_page_header;
  TriState scale_with_document = TriState::kDefault;
  void Reset() { *this = PrintHeaderFooter(); }
};

enum class PageOrientation : uint8_t { kDefault, kLandscape, kPortrait };
enum class PrintScaleMode : uint8_t { kDefault, kAdjustToScale, kFitToPage };

class PrintMargins {
 public:
  enum Index { kFooter = 0, kHeader, kBottom, kLeft, kRight, kTop };
  bool assigned() const { return assigned_; }
  double Get(Index i) const { return values_[i]; }
  void Set(Index i, double inches) {
    values_[i] = inches;
    assigned_ = true;
  }
  // Only margins that are not zero are worth writing.
  bool IsStored(Index i) const { return values_[i] != 0; }
  void Reset() { *this = PrintMargins(); }

 private:
  bool assigned_ = false;
  std::array<double, 6> values_{};
};

class PrintPaper {
 public:
  bool assigned() const { return assigned_; }
  int32_t size_id() const { return size_id_; }
  // Clamped into 0..118 (0: none).
  void SetSizeId(int32_t id);
  double custom_width() const { return width_; }
  double custom_height() const { return height_; }
  // Inches; clears the size id.
  void SetCustomSize(double width, double height);
  void Reset() { *this = PrintPaper(); }

 private:
  bool assigned_ = false;
  int32_t size_id_ = 0;
  double width_ = 0, height_ = 0;
};

class PrintPage {
 public:
  PrintPage() { Reset(); }
  uint32_t first_page_number = 0;  // 0: none given
  PrintMargins margins;
  PageOrientation orientation = PageOrientation::kDefault;
  PrintPaper paper;

  uint32_t fit_to_height() const { return fit_to_height_; }
  uint32_t fit_to_width() const { return fit_to_width_; }
  int32_t scale() const { return scale_; }
  PrintScaleMode scale_mode() const { return scale_mode_; }
  void SetFitToHeight(uint32_t pages);  // switches to fit-to-page
  void SetFitToWidth(uint32_t pages);   // switches to fit-to-page
  void SetScale(int32_t percent);       // clamped into 10..400; adjust-to-scale
  void SetScaleMode(PrintScaleMode mode) { scale_mode_ = mode; }
  void Reset();

 private:
  uint32_t fit_to_height_ = 0;
  uint32_t fit_to_width_ = 0;
  int32_t scale_ = 100;
  PrintScaleMode scale_mode_ = PrintScaleMode::kDefault;
};

struct PrintPagination {
  std::vector<uint32_t> column_breaks;
  std::vector<uint32_t> row_breaks;
  void Reset() { *this = PrintPagination(); }
};

enum class PageOrder : uint8_t { kDefault, kDownThenOver, kOverThenDown };

struct PrintPrinting {
  TriState black_and_white = TriState::kDefault;
  uint32_t copies = 0;
  TriState draft = TriState::kDefault;
  TriState horizontal_centered = TriState::kDefault;
  PageOrder page_order = PageOrder::kDefault;
  TriState vertical_centered = TriState::kDefault;
  void Reset() { *this = PrintPrinting(); }
};

enum class PrintErrorIndication : uint8_t {
  kDefault,
  kBlank,
  kDash,
  kDisplayText,
  kNA
};

class PrintArea {
 public:
  bool assigned() const { return assigned_; }
  const CellArea& area() const { return area_; }
  void Set(const CellArea& area) {
    area_ = area;
    assigned_ = true;
  }
  void Reset() { *this = PrintArea(); }

 private:
  bool assigned_ = false;
  CellArea area_;
};

struct PrintSource {
  PrintArea area;
  PrintErrorIndication error_indication = PrintErrorIndication::kDefault;
  TriState grid_lines = TriState::kDefault;
  TriState headers = TriState::kDefault;
  void Reset() { *this = PrintSource(); }
};

struct PrintOptions {
  PrintHeaderFooter header_footer;
  PrintPage page;
  PrintPagination pagination;
  PrintPrinting printing;
  PrintSource source;
  void Reset() {
    header_footer.Reset();
    page.Reset();
    pagination.Reset();
    printing.Reset();
    source.Reset();
  }
};

}  // namespace numira

#endif  // NUMIRA_MODEL_PRINT_OPTIONS_H_
