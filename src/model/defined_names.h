// Defined names: named formulas of the workbook or of one sheet.
#ifndef NUMIRA_MODEL_DEFINED_NAMES_H_
#define NUMIRA_MODEL_DEFINED_NAMES_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/types.h"

namespace numira {

class SpreadSheet;
class SpreadSheetFormula;
class SpreadSheetTableView;
class SpreadSheetDefinedNames;

class SpreadSheetDefinedName {
 public:
  SpreadSheetDefinedName(SpreadSheetDefinedNames* owner, std::u16string caption,
                         SpreadSheetTableView* scope);
  ~SpreadSheetDefinedName();

  const std::u16string& Caption() const { return caption_; }
  // nullptr: the name belongs to the workbook.
  SpreadSheetTableView* Scope() const { return scope_; }
  // The formula text with its "=", in the workbook's syntax.
  std::u16string Reference() const;
  // Parses the text (with or without "="); an unchanged text is kept.
  void SetReference(std::u16string_view text);
  SpreadSheetFormula* formula() const { return formula_.get(); }
  // Caption, or Sheet!Caption for a sheet's name, quoted when it has blanks.
  std::u16string ToString() const;
  // True when the formula is only references and parentheses; then the
  // area and sheet of its (first) reference.
  bool IsCellReference(CellArea* area, SpreadSheetTableView** sheet) const;

 private:
  friend class SpreadSheetDefinedNames;
  SpreadSheetDefinedNames* owner_;
  std::u16string caption_;
  SpreadSheetTableView* scope_;
  std::unique_ptr<SpreadSheetFormula> formula_;
};

class SpreadSheetDefinedNames {
 public:
  explicit SpreadSheetDefinedNames(SpreadSheet* workbook)
      : workbook_(workbook) {}
  ~SpreadSheetDefinedNames();

  SpreadSheet* workbook() const { return workbook_; }
  void set_workbook(SpreadSheet* workbook) { workbook_ = workbook; }
  // Raises "Duplicate name "%s" is found" when caption and scope exist.
  SpreadSheetDefinedName* Add(std::u16string_view caption,
                              std::u16string_view reference,
                              SpreadSheetTableView* scope = nullptr);
  SpreadSheetDefinedName* AddOrSet(std::u16string_view caption,
                                   std::u16string_view reference,
                                   SpreadSheetTableView* scope = nullptr);
  // Caption compared without case; the scope must match exactly.
  SpreadSheetDefinedName* Find(std::u16string_view caption,
                               SpreadSheetTableView* scope) const;
  int IndexOf(std::u16string_view caption, SpreadSheetTableView* scope) const;
  int Count() const { return static_cast<int>(items_.size()); }
  SpreadSheetDefinedName* Items(int index) const { return items_[index].get(); }
  void Delete(SpreadSheetDefinedName* name);
  void Clear();
  // Parses every name's formula again from its text.
  void ReparseAll();
  // Names scoped to a sheet that goes away are removed.
  void SheetDeleted(SpreadSheetTableView* sheet);

 private:
  void SortIfNeeded() const;
  SpreadSheet* workbook_;
  mutable std::vector<std::unique_ptr<SpreadSheetDefinedName>> items_;
  mutable bool sorted_ = true;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_DEFINED_NAMES_H_
