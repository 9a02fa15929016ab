/*
 * Setters for paper size and page scaling that clamp their input and switch the scale mode to
 * match.
 */
#include "model/print_options.h"

#include <algorithm>

namespace numira {

void PrintPaper::SetSizeId(int32_t id) {
  // Ids outside 0–118 are pulled to the nearest end.
  size_id_ = std::clamp(id, 0, 118);
  assigned_ = true;
}

void PrintPaper::SetCustomSize(double width, double height) {
  width_ = width;
  height_ = height;
  size_id_ = 0;
  assigned_ = true;
}

void PrintPage::SetFitToHeight(uint32_t pages) {
  fit_to_height_ = pages;
  scale_mode_ = PrintScaleMode::kFitToPage;
}

void PrintPage::SetFitToWidth(uint32_t pages) {
  fit_to_width_ = pages;
  scale_mode_ = PrintScaleMode::kFitToPage;
}

void PrintPage::SetScale(int32_t percent) {
  scale_ = std::clamp(percent, 10, 400);
  scale_mode_ = PrintScaleMode::kAdjustToScale;
}

void PrintPage::Reset() {
  // Each setter switches the mode, so kDefault is set only after all three.
  SetScale(100);
  SetFitToHeight(0);
  SetFitToWidth(0);
  scale_mode_ = PrintScaleMode::kDefault;
  orientation = PageOrientation::kDefault;
  first_page_number = 0;
  margins.Reset();
  paper.Reset();
}

}  // namespace numira
