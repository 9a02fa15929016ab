/*
 * Keeps the workbook's defined names. Each holds a parsed formula for its reference and is scoped
 * to one sheet or, with a null scope, to the workbook. The list is sorted lazily by caption, then
 * by scope with workbook scope first, so lookups binary-search the caption and then scan for the
 * scope. Adding, changing and deleting a name record it for history and invalidate all
 * recalculated results.
 */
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

DefinedName::DefinedName(DefinedNames* owner, std::u16string caption,
                         Sheet* scope)
    : owner_(owner), caption_(std::move(caption)), scope_(scope) {}

DefinedName::~DefinedName() = default;

std::u16string DefinedName::Reference() const {
  // A name without a formula has an empty reference.
  if (!formula_) return {};
  return formula_->AsText(owner_->workbook()->format_settings());
}

void DefinedName::SetReference(std::u16string_view text) {
  Workbook* workbook = owner_->workbook();
  const FormatSettings& settings = workbook->format_settings();
  std::u16string full(text);
  const std::u16string& eq = settings.operators[FormulaOperator::kEqual];
  // The settings' equal-sign operator is put in front when the text lacks it.
  if (full.compare(0, eq.size(), eq) != 0) full = eq + full;
  // Text that matches under SameText returns early, with no record and no recalculation.
  if (formula_ && SameText(formula_->AsText(settings), full)) return;
  // Only a replaced formula is recorded here; Add records the first one.
  if (formula_) workbook->RecordName(caption_, scope_);
  auto formula = std::make_unique<Formula>(workbook, nullptr);
  formula->defined_name = this;
  ParseFormulaText(full, formula.get(), settings);
  if (Recalculator* c = workbook->recalculator()) c->InvalidateAll();
  formula_ = std::move(formula);
  // The dropped results are computed again (now, unless updates wait).
  if (!workbook->IsLoading()) workbook->Changed(Sheet::kChangedData);
}

std::u16string DefinedName::ToString() const {
  std::u16string out = caption_;
  // A space anywhere quotes the whole result: scope "My Sheet" and caption "Total" give 'My
  // Sheet!Total'.
  if (scope_) out = scope_->Caption() + u"!" + caption_;
  if (out.find(u' ') != std::u16string::npos) out = u"'" + out + u"'";
  return out;
}

bool DefinedName::IsCellReference(CellArea* area, Sheet** sheet) const {
  if (!formula_ || formula_->HasSyntaxError() || formula_->tokens().empty())
    return false;
  const FormulaReference* first = nullptr;
  // Only references, parentheses, containers and union, range or intersect operators may appear;
  // the first reference decides the area.
  for (const FormulaToken& t : formula_->tokens()) {
    if (t.kind == TokenKind::kReference) {
      if (!first) first = &formula_->refs()[t.index];
    } else if (t.kind != TokenKind::kParentheses &&
               t.kind != TokenKind::kContainer &&
               !(t.kind == TokenKind::kOperation &&
                 (t.op() == FormulaOperator::kUnion ||
                  t.op() == FormulaOperator::kRange ||
                  t.op() == FormulaOperator::kIntersect))) {
      return false;
    }
  }
  if (!first) return false;
  auto index = [](const ReferenceComponent& c, int32_t max, bool second) {
    // A whole-row or whole-column component spans 0 to the maximum.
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

DefinedNames::~DefinedNames() = default;

void DefinedNames::SortIfNeeded() const {
  if (sorted_) return;
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) {
                     int c = CompareText(a->caption_, b->caption_);
                     if (c != 0) return c < 0;
                     // A null scope sorts as 0 and a sheet as its index plus 1, so workbook scope
                     // comes first among equal captions.
                     int sa = a->scope_ ? a->scope_->Index() + 1 : 0;
                     int sb = b->scope_ ? b->scope_->Index() + 1 : 0;
                     return sa < sb;
                   });
  sorted_ = true;
}

int DefinedNames::IndexOf(std::u16string_view caption, Sheet* scope) const {
  SortIfNeeded();
  // Binary search on the caption, then a linear scan over equal captions for the scope; -1 when
  // none matches.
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

DefinedName* DefinedNames::Find(std::u16string_view caption,
                                Sheet* scope) const {
  int i = IndexOf(caption, scope);
  return i < 0 ? nullptr : items_[i].get();
}

DefinedName* DefinedNames::Add(std::u16string_view caption,
                               std::u16string_view reference, Sheet* scope) {
  if (Find(caption, scope)) {
    throw Error(FormatText(u"Duplicate name \"%s\" is found", caption));
  }
  workbook_->RecordName(std::u16string(caption), scope);
  items_.push_back(
      std::make_unique<DefinedName>(this, std::u16string(caption), scope));
  // The next lookup sorts again.
  sorted_ = false;
  DefinedName* name = items_.back().get();
  // formula_ is still null here, so SetReference records nothing more.
  name->SetReference(reference);
  return name;
}

DefinedName* DefinedNames::AddOrSet(std::u16string_view caption,
                                    std::u16string_view reference,
                                    Sheet* scope) {
  if (DefinedName* name = Find(caption, scope)) {
    // The given spelling replaces the stored caption, which compares equal to it, so the sort
    // order holds.
    name->caption_ = caption;
    name->SetReference(reference);
    return name;
  }
  return Add(caption, reference, scope);
}

void DefinedNames::Delete(DefinedName* name) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const auto& p) { return p.get() == name; });
  if (it == items_.end()) return;
  workbook_->RecordName(name->Caption(), name->Scope());
  if (Recalculator* c = workbook_->recalculator()) c->InvalidateAll();
  // Erasing the owning pointer destroys the name.
  items_.erase(it);
}

// Clearing records nothing and invalidates no results.
void DefinedNames::Clear() { items_.clear(); }

void DefinedNames::ReparseAll() {
  UpdateLock<Workbook> lock(workbook_);
  for (auto& item : items_) {
    if (!item->formula_) continue;
    std::u16string text = item->formula_->AsText(workbook_->format_settings());
    // Dropping the formula first stops the same-text early return and the history record, forcing
    // a fresh parse under the lock.
    item->formula_.reset();
    item->SetReference(text);
  }
}

void DefinedNames::SheetDeleted(Sheet* sheet) {
  // Removal records nothing and keeps relative order, so the sorted state still holds.
  items_.erase(
      std::remove_if(items_.begin(), items_.end(),
                     [&](const auto& item) { return item->scope_ == sheet; }),
      items_.end());
}

}  // namespace numira
