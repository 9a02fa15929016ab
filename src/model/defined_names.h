// Defined names: named formulas of the workbook or of one sheet.
#ifndef NUMIRA_MODEL_DEFINED_NAMES_H_
#define NUMIRA_MODEL_DEFINED_NAMES_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/types.h"

namespace numira {

class Workbook;
class Formula;
class Sheet;
class DefinedNames;

class DefinedName {
 public:
  DefinedName(DefinedNames* owner, std::u16string caption, Sheet* scope);
  ~DefinedName();

  const std::u16string& Caption() const { return caption_; }
  // nullptr: the name belongs to the workbook.
  Sheet* Scope() const { return scope_; }
  // The formula text with its "=", in the workbook's syntax.
  std::u16string Reference() const;
  // Parses the text (with or without "="); an unchanged text is kept.
  void SetReference(std::u16string_view text);
  Formula* formula() const { return formula_.get(); }
  // Caption, or Sheet!Caption for a sheet's name, quoted when it has blanks.
  std::u16string ToString() const;
  // True when the formula is only references and parentheses; then the
  // area and sheet of its (first) reference.
  bool IsCellReference(CellArea* area, Sheet** sheet) const;

 private:
  friend class DefinedNames;
  DefinedNames* owner_;
  std::u16string caption_;
  Sheet* scope_;
  std::unique_ptr<Formula> formula_;
};

class DefinedNames {
 public:
  explicit DefinedNames(Workbook* workbook) : workbook_(workbook) {}
  ~DefinedNames();

  Workbook* workbook() const { return workbook_; }
  void set_workbook(Workbook* workbook) { workbook_ = workbook; }
  // Raises "Duplicate name "%s" is found" when caption and scope exist.
  DefinedName* Add(std::u16string_view caption, std::u16string_view reference,
                   Sheet* scope = nullptr);
  DefinedName* AddOrSet(std::u16string_view caption,
                        std::u16string_view reference, Sheet* scope = nullptr);
  // Caption compared without case; the scope must match exactly.
  DefinedName* Find(std::u16string_view caption, Sheet* scope) const;
  int IndexOf(std::u16string_view caption, Sheet* scope) const;
  int Count() const { return static_cast<int>(items_.size()); }
  DefinedName* item(int index) const { return items_[index].get(); }
  void Delete(DefinedName* name);
  void Clear();
  // Parses every name's formula again from its text.
  void ReparseAll();
  // Names scoped to a sheet that goes away are removed.
  void SheetDeleted(Sheet* sheet);

 private:
  void SortIfNeeded() const;
  Workbook* workbook_;
  mutable std::vector<std::unique_ptr<DefinedName>> items_;
  mutable bool sorted_ = true;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_DEFINED_NAMES_H_
