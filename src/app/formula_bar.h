// The formula bar: the name box (the focused cell's reference; typing a
// reference selects it) and the line showing, and editing, the focused
// cell's content together with the in-place editor.
#ifndef NUMIRA_APP_FORMULA_BAR_H_
#define NUMIRA_APP_FORMULA_BAR_H_

#include <QWidget>
#include <cstdint>
#include <optional>

#include "model/types.h"

class QLineEdit;
class QLabel;

namespace numira {

class GridView;

class FormulaBar : public QWidget {
  Q_OBJECT
 public:
  FormulaBar(GridView* grid, QWidget* parent = nullptr);
  QLineEdit* NameBox() const { return name_box_; }
  QLineEdit* FormulaEdit() const { return formula_; }
  // Shows the focused cell again.
  void Update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void GoToNameBoxReference();

  GridView* grid_;
  QLineEdit* name_box_;
  QLabel* fx_;
  QLineEdit* formula_;
};

// "B12" or "B2:C5" (letters in any case) as an area; nothing when the text
// is no reference.
std::optional<CellArea> ParseAreaReference(const QString& text);
// The A1 reference of a cell ("R1C1" form when asked).
QString CellReferenceText(int32_t row, int32_t column, bool r1c1);

}  // namespace numira

#endif  // NUMIRA_APP_FORMULA_BAR_H_
