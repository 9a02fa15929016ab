// The references of a formula being edited: each drawn in a colour of its
// own in the editors and framed in that colour on the grid; and pointing,
// where clicks, drags and arrow keys write a reference into the formula
// instead of moving the selection, and F4 cycles its absolute markers.
#ifndef NUMIRA_APP_FORMULA_POINTING_H_
#define NUMIRA_APP_FORMULA_POINTING_H_

#include <QColor>
#include <cstdint>
#include <vector>

#include "model/types.h"

class QLineEdit;

namespace numira {

class GridView;
class Sheet;

// The colour of the n-th distinct reference of a formula.
QColor ReferenceColor(int index);

class FormulaPointing {
 public:
  explicit FormulaPointing(GridView* grid) : grid_(grid) {}

  // The edited text changed: the colours follow it, and a change that was
  // not our own insertion ends the pointing.
  void TextChanged();
  // Another sheet is shown, or the edit began or ended: the frames on the
  // grid follow.
  void Refresh();
  // The edit ended.
  void Reset();

  // A click on a cell (shift: extends the pointed area to it). True when
  // it pointed; false when no reference may stand at the caret, and the
  // click ends the edit instead.
  bool Press(int32_t row, int32_t column, bool extend);
  // The mouse was dragged to a cell after a click that pointed.
  void DragTo(int32_t row, int32_t column);
  bool IsPointing() const { return pointing_; }
  // An arrow key in an edit begun by typing: moves (extend: grows) the
  // pointed reference, starting from the edited cell; false when no
  // reference may stand at the caret.
  bool Arrow(int d_row, int d_column, bool extend);
  // F4: the reference at or just before the caret takes its next form
  // ($A$1, A$1, $A1, A1); false when there is none.
  bool CycleAtCaret();

 private:
  // Writes the pointed reference over [start_, start_ + length_).
  void WritePointed();
  // Whether the caret stands right after the reference pointed last, so
  // that the next click or arrow replaces it.
  bool CaretAfterPointed() const;
  void Begin(int32_t row, int32_t column);

  GridView* grid_;
  bool pointing_ = false;
  bool own_change_ = false;
  int start_ = 0;
  int length_ = 0;
  Sheet* sheet_ = nullptr;
  int32_t anchor_row_ = 0, anchor_column_ = 0;
  int32_t corner_row_ = 0, corner_column_ = 0;
};

}  // namespace numira

#endif  // NUMIRA_APP_FORMULA_POINTING_H_
