#include "model/defined_names.h"

#include <algorithm>

#include "formula/controller.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira {

SpreadSheetDefinedName::SpreadSheetDefinedName(SpreadSheetDefinedNames* owner,
                                               std::u16string caption,
                                               SpreadSheetTableView* scope)
    : owner_(owner), caption_(std::move(caption)), scope_(scope) {}

SpreadSheetDefinedName::~SpreadSheetDefinedName() = default;

std::u16string SpreadSheetDefinedName::Reference() const {
  if (!formula_) return {};
  return formula_->AsText(owner_->workbook()->FormatSettings());
}

void SpreadSheetDefinedName::SetReference(std::u16string_view text) {
  SpreadSheet* workbook = owner_->workbook();
  const SpreadSheetFormatSettings& settings = workbook->FormatSettings();
  std::u16string full(text);
  const std::u16string& eq = settings.operators[opEQ];
  if (full.compare(0, eq.size(), eq) != 0) full = eq + full;
  if (formula_ && SameText(formula_->AsText(settings), full)) return;
  if (formula_) workbook->RecordName(caption_, scope_);
  auto formula = std::make_unique<SpreadSheetFormula>(workbook, nullptr);
  formula->defined_name = this;
  ParseFormulaText(full, formula.get(), settings);
  if (SpreadSheetFormulaController* c = workbook->FormulaController())
    c->InvalidateAll();
  formula_ = std::move(formula);
}

std::u16string SpreadSheetDefinedName::ToString() const {
  std::u16string out = caption_;
  if (scope_) out = scope_->Caption() + u"!" + caption_;
  if (out.find(u' ') != std::u16string::npos) out = u"'" + out + u"'";
  return out;
}

bool SpreadSheetDefinedName::IsCellReference(
    CellArea* area, SpreadSheetTableView** sheet) const {
  if (!formula_ || formula_->HasSyntaxError() || formula_->tokens().empty())
    return false;
  const FormulaReference* first = nullptr;
  for (const FormulaToken& t : formula_->tokens()) {
    if (t.kind == TokenKind::kReference) {
      if (!first) first = &formula_->refs()[t.index];
    } else if (t.kind != TokenKind::kParentheses &&
               t.kind != TokenKind::kContainer &&
               !(t.kind == TokenKind::kOperation &&
                 (t.small == opUnion || t.small == opRange ||
                  t.small == opIsect))) {
      return false;
    }
  }
  if (!first) return false;
  auto index = [](const ReferenceComponent& c, int32_t max, bool second) {
    if (c.whole()) return second ? max : 0;
    return c.Effective(0);
  };
  CellArea a;
  a.top = index(first->row1, kMaxRow, false);
  a.left = index(first->column1, kMaxColumn, false);
  a.bottom = first->is_area ? index(first->row2, kMaxRow, true) : a.top;
  a.right = first->is_area ? index(first->column2, kMaxColumn, true) : a.left;
  *area = a.Normalized();
  *sheet =
      first->link1.kind == SheetLink::kSheet ? first->link1.sheet : nullptr;
  return true;
}

SpreadSheetDefinedNames::~SpreadSheetDefinedNames() = default;

void SpreadSheetDefinedNames::SortIfNeeded() const {
  if (sorted_) return;
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) {
                     int c = CompareText(a->caption_, b->caption_);
                     if (c != 0) return c < 0;
                     int sa = a->scope_ ? a->scope_->Index() + 1 : 0;
                     int sb = b->scope_ ? b->scope_->Index() + 1 : 0;
                     return sa < sb;
                   });
  sorted_ = true;
}

int SpreadSheetDefinedNames::IndexOf(std::u16string_view caption,
                                     SpreadSheetTableView* scope) const {
  SortIfNeeded();
  auto it = std::lower_bound(items_.begin(), items_.end(), caption,
                             [](const auto& item, std::u16string_view c) {
                               return CompareText(item->caption_, c) < 0;
                             });
  for (; it != items_.end() && CompareText((*it)->caption_, caption) == 0;
       ++it) {
    if ((*it)->scope_ == scope) return static_cast<int>(it - items_.begin());
  }
  return -1;
}

SpreadSheetDefinedName* SpreadSheetDefinedNames::Find(
    std::u16string_view caption, SpreadSheetTableView* scope) const {
  int i = IndexOf(caption, scope);
  return i < 0 ? nullptr : items_[i].get();
}

SpreadSheetDefinedName* SpreadSheetDefinedNames::Add(
    std::u16string_view caption, std::u16string_view reference,
    SpreadSheetTableView* scope) {
  if (Find(caption, scope)) {
    throw SpreadSheetError(
        FormatText(u"Duplicate name \"%s\" is found", caption));
  }
  workbook_->RecordName(std::u16string(caption), scope);
  items_.push_back(std::make_unique<SpreadSheetDefinedName>(
      this, std::u16string(caption), scope));
  sorted_ = false;
  SpreadSheetDefinedName* name = items_.back().get();
  name->SetReference(reference);
  return name;
}

SpreadSheetDefinedName* SpreadSheetDefinedNames::AddOrSet(
    std::u16string_view caption, std::u16string_view reference,
    SpreadSheetTableView* scope) {
  if (SpreadSheetDefinedName* name = Find(caption, scope)) {
    name->caption_ = caption;
    name->SetReference(reference);
    return name;
  }
  return Add(caption, reference, scope);
}

void SpreadSheetDefinedNames::Delete(SpreadSheetDefinedName* name) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const auto& p) { return p.get() == name; });
  if (it == items_.end()) return;
  workbook_->RecordName(name->Caption(), name->Scope());
  if (SpreadSheetFormulaController* c = workbook_->FormulaController())
    c->InvalidateAll();
  items_.erase(it);
}

void SpreadSheetDefinedNames::Clear() { items_.clear(); }

void SpreadSheetDefinedNames::ReparseAll() {
  UpdateLock<SpreadSheet> lock(workbook_);
  for (auto& item : items_) {
    if (!item->formula_) continue;
    std::u16string text = item->formula_->AsText(workbook_->FormatSettings());
    item->formula_.reset();
    item->SetReference(text);
  }
}

void SpreadSheetDefinedNames::SheetDeleted(SpreadSheetTableView* sheet) {
  items_.erase(
      std::remove_if(items_.begin(), items_.end(),
                     [&](const auto& item) { return item->scope_ == sheet; }),
      items_.end());
}

}  // namespace numira
