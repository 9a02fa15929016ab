/*
 * Colours the references in the formula being edited and lets clicks and arrow keys write
 * references into it. Refresh finds the reference spans in the editor's text, gives each distinct
 * sheet-and-area pair a colour index, colours the same spans in both the in-place and the bar
 * editor, and hands the areas on the shown sheet to the renderer as frames. Press, DragTo and
 * Arrow keep an anchor and a corner cell and call WritePointed, which replaces the text from
 * start_, length_ characters long, with the reference. own_change_ is set around that write so
 * that TextChanged can tell it apart from typing, which ends pointing.
 */
#include "app/formula_pointing.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextCharFormat>
#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "app/grid_navigation.h"
#include "app/grid_renderer.h"
#include "app/grid_view.h"
#include "app/qt_text.h"
#include "formula/formula_editing.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// A run of the editor's text, counted in characters from the text's start, and its colour.
struct ColouredSpan {
  int start;
  int length;
  QColor color;
};

// Colours parts of a line's text. QLineEdit keeps text formats only as
// the layout of an input method's composition; an event carrying formats
// and no text sets them without touching the text.
void ColourText(QLineEdit* line, const std::vector<ColouredSpan>& spans) {
  if (line == nullptr) return;
  QList<QInputMethodEvent::Attribute> attributes;
  // Attribute positions are relative to the cursor, so each start is shifted: a span at 3 with the
  // cursor at 5 is sent as -2.
  const int cursor = line->cursorPosition();
  for (const ColouredSpan& s : spans) {
    QTextCharFormat format;
    format.setForeground(s.color);
    attributes.append(QInputMethodEvent::Attribute(
        QInputMethodEvent::TextFormat, s.start - cursor, s.length, format));
  }
  QInputMethodEvent event(QString(), attributes);
  // sendEvent delivers at once, so the formats are in place when this returns.
  QCoreApplication::sendEvent(line, &event);
}

}  // namespace

QColor ReferenceColor(int index) {
  static const QColor kColors[] = {
      QColor(0, 102, 204), QColor(204, 51, 0),  QColor(128, 0, 153),
      QColor(0, 128, 0),   QColor(204, 0, 153), QColor(0, 128, 128),
      QColor(153, 102, 0), QColor(51, 51, 204),
  };
  constexpr int kCount = static_cast<int>(std::size(kColors));
  // The double modulo also wraps negative indexes: with 8 colours, index 9 gives colour 1 and
  // index -1 gives colour 7.
  return kColors[((index % kCount) + kCount) % kCount];
}

void FormulaPointing::TextChanged() {
  // A write by WritePointed keeps pointing; any other change ends it.
  if (!own_change_) pointing_ = false;
  Refresh();
}

void FormulaPointing::Reset() {
  pointing_ = false;
  Refresh();
}

void FormulaPointing::Refresh() {
  std::vector<ColouredSpan> coloured;
  std::vector<ReferenceHighlight> highlights;
  Workbook* book = grid_->workbook();
  // Outside a formula edit both lists stay empty, and both editors and the renderer receive them
  // empty.
  if (grid_->IsEditingFormula() && book != nullptr) {
    std::u16string text = ToU16(grid_->Editor()->text());
    // One colour per distinct area, in the order of first appearance.
    std::map<std::pair<const Sheet*, std::array<int32_t, 4>>, int> colours;
    for (const ReferenceSpan& span : FindReferenceSpans(text, *book)) {
      // A span that names no sheet refers to the edited cell's sheet.
      const Sheet* sheet = span.sheet ? span.sheet : grid_->EditSheet();
      const CellArea& a = span.area;
      auto key = std::make_pair(
          sheet, std::array<int32_t, 4>{a.left, a.top, a.right, a.bottom});
      // try_emplace keeps an index given before, so "=A1+B2+A1" colours both A1 spans with index 0
      // and B2 with index 1.
      auto found =
          colours.try_emplace(key, static_cast<int>(colours.size())).first;
      QColor color = ReferenceColor(found->second);
      coloured.push_back(
          {static_cast<int>(span.start), static_cast<int>(span.length), color});
      // References to other sheets are coloured in the text but not framed on the grid.
      if (sheet == grid_->sheet()) highlights.push_back({a, color});
    }
  }
  ColourText(grid_->Editor(), coloured);
  ColourText(grid_->BarEditor(), coloured);
  grid_->renderer().SetReferenceHighlights(std::move(highlights));
  grid_->viewport()->update();
}

bool FormulaPointing::CaretAfterPointed() const {
  QLineEdit* line = grid_->ActiveEditor();
  // The length check covers a text that became shorter than the remembered span.
  return pointing_ && line->cursorPosition() == start_ + length_ &&
         start_ + length_ <= line->text().size();
}

void FormulaPointing::Begin(int32_t row, int32_t column) {
  QLineEdit* line = grid_->ActiveEditor();
  pointing_ = true;
  // The reference goes in at the caret and replaces nothing at first.
  start_ = line->cursorPosition();
  length_ = 0;
  // The sheet shown now is the one the reference will name.
  sheet_ = grid_->sheet();
  anchor_row_ = corner_row_ = row;
  anchor_column_ = corner_column_ = column;
}

bool FormulaPointing::Press(int32_t row, int32_t column, bool extend) {
  if (!grid_->IsEditingFormula()) return false;
  // A repeated click right after the last pointed reference on the same sheet rewrites it: without
  // shift it becomes the clicked cell, with shift the anchor stays and the area grows to it.
  if (CaretAfterPointed() && sheet_ == grid_->sheet()) {
    corner_row_ = row;
    corner_column_ = column;
    if (!extend) {
      anchor_row_ = row;
      anchor_column_ = column;
    }
  } else {
    QLineEdit* line = grid_->ActiveEditor();
    // A new reference starts only where CanPointAt allows one at the caret; otherwise the click is
    // left to the caller.
    if (!CanPointAt(ToU16(line->text()), line->cursorPosition(),
                    grid_->workbook()->format_settings()))
      return false;
    Begin(row, column);
  }
  WritePointed();
  return true;
}

void FormulaPointing::DragTo(int32_t row, int32_t column) {
  // A drag within the same cell rewrites nothing.
  if (!pointing_ || (row == corner_row_ && column == corner_column_)) return;
  corner_row_ = row;
  corner_column_ = column;
  WritePointed();
}

bool FormulaPointing::Arrow(int d_row, int d_column, bool extend) {
  if (!grid_->IsEditingFormula()) return false;
  Sheet* sheet = grid_->sheet();
  // Each axis is stepped through StepVisible only when its delta is non-zero.
  auto step_row = [&](int32_t r) {
    return d_row ? StepVisible(sheet->rows(), r, d_row) : r;
  };
  auto step_column = [&](int32_t c) {
    return d_column ? StepVisible(sheet->columns(), c, d_column) : c;
  };
  // Without extend the anchor follows the corner, so the reference stays a single cell.
  if (CaretAfterPointed() && sheet_ == sheet) {
    if (extend) {
      corner_row_ = step_row(corner_row_);
      corner_column_ = step_column(corner_column_);
    } else {
      anchor_row_ = corner_row_ = step_row(corner_row_);
      anchor_column_ = corner_column_ = step_column(corner_column_);
    }
  } else {
    QLineEdit* line = grid_->ActiveEditor();
    if (!CanPointAt(ToU16(line->text()), line->cursorPosition(),
                    grid_->workbook()->format_settings()))
      return false;
    // From the edited cell, or on another sheet from its focused cell.
    int32_t row = grid_->EditRow(), column = grid_->EditColumn();
    if (sheet != grid_->EditSheet()) {
      row = grid_->FocusedRow();
      column = grid_->FocusedColumn();
    }
    Begin(row, column);
    // The first arrow already takes a step, so Down points one step below the starting cell, not
    // at it.
    corner_row_ = step_row(row);
    corner_column_ = step_column(column);
    if (!extend) {
      anchor_row_ = corner_row_;
      anchor_column_ = corner_column_;
    }
  }
  WritePointed();
  grid_->EnsureVisible(corner_row_, corner_column_);
  return true;
}

void FormulaPointing::WritePointed() {
  CellArea area =
      CellArea{anchor_column_, anchor_row_, corner_column_, corner_row_}
          .Normalized();
  // The sheet is named only when pointing happens on a sheet other than the edited cell's.
  const Sheet* prefix = sheet_ != grid_->EditSheet() ? sheet_ : nullptr;
  QString reference = ToQString(PointedReferenceText(prefix, area));
  QString text = grid_->ActiveEditor()->text();
  text.replace(start_, length_, reference);
  // The next write replaces exactly this text: extending "A1" to "A1:B3" replaces 2 characters
  // with 5.
  length_ = static_cast<int>(reference.size());
  own_change_ = true;
  // The caret lands right after the reference, which is where CaretAfterPointed looks for it next
  // time.
  grid_->SetEditText(text, start_ + length_);
  own_change_ = false;
}

bool FormulaPointing::CycleAtCaret() {
  if (!grid_->IsEditingFormula()) return false;
  QLineEdit* line = grid_->ActiveEditor();
  std::u16string text = ToU16(line->text());
  const size_t caret = static_cast<size_t>(line->cursorPosition());
  for (const ReferenceSpan& span :
       FindReferenceSpans(text, *grid_->workbook())) {
    // A caret touching either end of a span counts, so F4 works right after typing a reference.
    if (caret < span.start || caret > span.end()) continue;
    std::u16string cycled = CycleAbsolute(
        std::u16string_view(text).substr(span.start, span.length));
    text.replace(span.start, span.length, cycled);
    // The reference is no longer the plain one pointing writes.
    pointing_ = false;
    grid_->SetEditText(ToQString(text),
                       static_cast<int>(span.start + cycled.size()));
    // Only the first span around the caret is cycled.
    return true;
  }
  return false;
}

}  // namespace numira
