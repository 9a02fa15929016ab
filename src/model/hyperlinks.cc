/*
 * Manages a sheet's hyperlinks. Each link covers a cell area and holds data: kind, value, display
 * text, screen tip, and a document target given as a sheet and area or a defined name. Setters
 * open a kChangeHyperlink action and call RecordHyperlink with the link's index before changing
 * anything, so history can restore the old state. Exchange swaps state without recording and is
 * what history uses. RefreshCells writes the text into the top-left cell and gives the area an
 * underlined font in the hyperlink color. Delete gives the cells the default font back. FindAt
 * keeps the last link it found, to answer repeated queries quickly.
 */
#include "model/hyperlinks.h"

#include <algorithm>

#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/defined_names.h"
#include "model/display_value.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira {
namespace {

// Position of `needle` in `text` ignoring ASCII case, or npos.
size_t FindNoCase(std::u16string_view text, std::u16string_view needle) {
  std::u16string t = LowerCase(text), n = LowerCase(needle);
  return t.find(n);
}

// Rows and columns are zero-based; they are widened to 64 bits before one is added. Example: row
// 4, column 2 in R1C1 mode gives "R5C3".
std::u16string CellText(const Sheet* sheet, int32_t row, int32_t column) {
  if (sheet->workbook()->view_options().r1c1_reference) {
    return u"R" + IntegerToText(int64_t{row} + 1) + u"C" +
           IntegerToText(int64_t{column} + 1);
  }
  return ColumnName(column) + IntegerToText(int64_t{row} + 1);
}

}  // namespace

Hyperlink::Hyperlink(Hyperlinks* owner, const CellArea& area)
    : owner_(owner), area_(area) {}

CellArea Hyperlink::Area() const {
  // Only left and top are clamped to zero; right and bottom stay as stored.
  CellArea a = area_;
  a.left = std::max(a.left, 0);
  a.top = std::max(a.top, 0);
  return a;
}

bool Hyperlink::IsAreaValid() const {
  return area_.right >= area_.left && area_.left >= 0 &&
         area_.bottom >= area_.top && area_.top >= 0;
}

void Hyperlink::SetArea(const CellArea& area) {
  // The action opens before the equality check; the old area is recorded before it is replaced.
  ActionScope action(owner_->sheet()->workbook(),
                     HistoryActionKind::kChangeHyperlink);
  if (area == area_) return;
  owner_->sheet()->workbook()->RecordHyperlink(owner_, Index(), false);
  area_ = area;
  RefreshCells();
}

void Hyperlink::DropDeadTargets() const {
  Workbook* book = owner_->sheet()->workbook();
  // Clears a target sheet that is no longer in the workbook. It also clears a target name found
  // neither at workbook scope nor at this sheet's scope.
  if (data_.target_sheet && book->IndexOfSheet(data_.target_sheet) < 0) {
    data_.target_sheet = nullptr;
    data_.target_area = CellArea{-1, -1, -1, -1};
  }
  if (!data_.target_name.empty()) {
    DefinedNames* names = book->defined_names();
    if (!names->Find(data_.target_name, nullptr) &&
        !names->Find(data_.target_name, owner_->sheet())) {
      data_.target_name.clear();
    }
  }
}

bool Hyperlink::IsTargetValid() const {
  DropDeadTargets();
  // A name that still exists counts as valid; otherwise the area must lie within the sheet limits.
  if (!data_.target_name.empty()) return true;
  const CellArea& a = data_.target_area;
  return a.IsValid() && a.right <= kMaxColumn && a.bottom <= kMaxRow;
}

std::u16string Hyperlink::Value() const {
  switch (data_.kind) {
    // Adds the mailto: prefix if it is missing, and the subject only when it is not blank.
    // Example: value x with subject y gives mailto:x?subject=y.
    case HyperlinkKind::kEmail: {
      std::u16string out = data_.value;
      if (FindNoCase(out, u"mailto:") == std::u16string::npos)
        out = u"mailto:" + out;
      if (!Trim(data_.subject).empty()) out += u"?subject=" + data_.subject;
      return out;
    }
    case HyperlinkKind::kDocument: {
      DropDeadTargets();
      Workbook* book = owner_->sheet()->workbook();
      if (!data_.target_name.empty()) {
        DefinedName* name =
            book->defined_names()->Find(data_.target_name, nullptr);
        if (!name)
          name =
              book->defined_names()->Find(data_.target_name, owner_->sheet());
        if (name) return u"=" + name->ToString();
      }
      if (!IsTargetValid()) return data_.value;
      const CellArea& a = data_.target_area;
      std::u16string out = u"=";
      if (data_.target_sheet && data_.target_sheet != owner_->sheet()) {
        std::u16string name = data_.target_sheet->Caption();
        // The sheet name is quoted only when it contains a space, and a sheet prefix is added only
        // when the target sheet differs from this one.
        if (name.find(u' ') != std::u16string::npos) name = u"'" + name + u"'";
        out += name + u"!";
      }
      out += CellText(owner_->sheet(), a.top, a.left);
      if (!a.IsSingleCell())
        out += u":" + CellText(owner_->sheet(), a.bottom, a.right);
      return out;
    }
    default:
      if (!data_.location.empty()) return data_.value + u"#" + data_.location;
      return data_.value;
  }
}

// Clears any old target, then parses "=" plus the value with the workbook's format settings. The
// value is accepted only as a single operand token. A defined name becomes target_name; a
// reference becomes the target area, with an optional sheet.
void Hyperlink::ParseDocumentTarget() {
  data_.target_sheet = nullptr;
  data_.target_area = CellArea{-1, -1, -1, -1};
  data_.target_name.clear();
  Workbook* book = owner_->sheet()->workbook();
  Formula formula(book, nullptr);
  if (!ParseFormulaText(u"=" + data_.value, &formula, book->format_settings()))
    return;
  if (formula.HasSyntaxError()) return;
  const auto& tokens = formula.tokens();
  const FormulaToken* only = nullptr;
  for (const FormulaToken& t : tokens) {
    // Parentheses before the operand are skipped; any token after it, parentheses included,
    // rejects the value.
    if (t.kind == TokenKind::kParentheses && only == nullptr) continue;
    if (only) return;  // more than one operand
    only = &t;
  }
  if (only == nullptr) return;
  if (only->kind == TokenKind::kDefinedName) {
    data_.target_name = formula.strings()[only->index];
    return;
  }
  if (only->kind != TokenKind::kReference) return;
  const FormulaReference& r = formula.refs()[only->index];
  if (r.row1.invalid() || r.column1.invalid()) return;
  auto index = [](const ReferenceComponent& c, int32_t max, bool second) {
    // A whole row or column spans 0 to the maximum. Example: a whole-column reference gives top 0
    // and bottom kMaxRow.
    if (c.whole()) return second ? max : 0;
    return c.Effective(0);
  };
  CellArea a;
  a.top = index(r.row1, kMaxRow, false);
  a.left = index(r.column1, kMaxColumn, false);
  a.bottom = r.is_area ? index(r.row2, kMaxRow, true) : a.top;
  a.right = r.is_area ? index(r.column2, kMaxColumn, true) : a.left;
  a = a.Normalized();
  // A sheet is taken only when the text contains '!' and the reference resolves to a sheet.
  // Without '!', the null target sheet means this link's own sheet.
  bool explicit_sheet = data_.value.find(u'!') != std::u16string::npos;
  Sheet* sheet = explicit_sheet && r.link1.kind == SheetLink::kSheet
                     ? r.link1.sheet
                     : nullptr;
  if (explicit_sheet && !sheet) return;
  data_.target_sheet = sheet;
  data_.target_area = a;
  // An area outside the sheet limits leaves no target.
  if (!IsTargetValid()) {
    data_.target_sheet = nullptr;
    data_.target_area = CellArea{-1, -1, -1, -1};
  }
}

void Hyperlink::SetValue(std::u16string_view text) {
  ActionScope action(owner_->sheet()->workbook(),
                     HistoryActionKind::kChangeHyperlink);
  // Once a value has been set, text equal to the current Value (by SameText) changes nothing and
  // records nothing.
  if (data_.flags & HyperlinkData::kValueSet) {
    if (SameText(text, Value())) return;
  }
  Sheet* sheet = owner_->sheet();
  UpdateLock<Sheet> lock(sheet);
  sheet->workbook()->RecordHyperlink(owner_, Index(), false);
  const std::u16string& eq =
      sheet->workbook()->format_settings().operators[FormulaOperator::kEqual];
  HyperlinkKind kind = HyperlinkKind::kAddress;
  // "mailto:" anywhere in the text makes an email link. Text starting with the locale's equals
  // operator makes a document link. Anything else is an address.
  if (FindNoCase(text, u"mailto:") != std::u16string::npos) {
    kind = HyperlinkKind::kEmail;
  } else if (!text.empty() && text.substr(0, eq.size()) == eq) {
    kind = HyperlinkKind::kDocument;
  }
  data_.kind = kind;
  data_.subject.clear();
  data_.location.clear();
  switch (kind) {
    case HyperlinkKind::kEmail: {
      std::u16string t(Trim(text));
      size_t subject = FindNoCase(t, u"?subject=");
      if (subject != std::u16string::npos) {
        // 9 and 7 are the lengths of "?subject=" and "mailto:". Example: mailto:x?subject=y leaves
        // subject y and value x.
        data_.subject = t.substr(subject + 9);
        t = t.substr(0, subject);
      }
      size_t mailto = FindNoCase(t, u"mailto:");
      data_.value = mailto == std::u16string::npos ? t : t.substr(mailto + 7);
      break;
    }
    case HyperlinkKind::kDocument:
      data_.value = std::u16string(text.substr(eq.size()));
      ParseDocumentTarget();
      break;
    default:
      data_.value = std::u16string(text);
  }
  data_.flags |= HyperlinkData::kValueSet;
  RefreshCells();
}

void Hyperlink::SetAddress(std::u16string_view address,
                           std::u16string_view location) {
  ActionScope action(owner_->sheet()->workbook(),
                     HistoryActionKind::kChangeHyperlink);
  SetValue(address);
  // A location is kept only for address links, and is recorded as a separate change after
  // SetValue.
  if (data_.kind != HyperlinkKind::kAddress || data_.location == location)
    return;
  owner_->sheet()->workbook()->RecordHyperlink(owner_, Index(), false);
  data_.location = location;
}

std::u16string Hyperlink::DisplayText() const {
  // Order: explicit display text, then the top-left cell's displayed text, then Value.
  if (data_.flags & HyperlinkData::kDisplayTextSet) return data_.display_text;
  Cell* cell = owner_->sheet()->cell(Area().top, Area().left);
  if (cell && !cell->IsBlank()) return cell->GetDisplayValue().text;
  return Value();
}

void Hyperlink::SetDisplayText(std::u16string_view text) {
  ActionScope action(owner_->sheet()->workbook(),
                     HistoryActionKind::kChangeHyperlink);
  if ((data_.flags & HyperlinkData::kDisplayTextSet) &&
      data_.display_text == text)
    return;
  owner_->sheet()->workbook()->RecordHyperlink(owner_, Index(), false);
  data_.display_text = text;
  data_.flags |= HyperlinkData::kDisplayTextSet;
  RefreshCells();
}

std::u16string Hyperlink::ScreenTip() const {
  return (data_.flags & HyperlinkData::kScreenTipSet) ? data_.screen_tip
                                                      : std::u16string();
}

void Hyperlink::SetScreenTip(std::u16string_view text) {
  ActionScope action(owner_->sheet()->workbook(),
                     HistoryActionKind::kChangeHyperlink);
  owner_->sheet()->workbook()->RecordHyperlink(owner_, Index(), false);
  data_.screen_tip = text;
  data_.flags |= HyperlinkData::kScreenTipSet;
}

void Hyperlink::RefreshCells() {
  Sheet* sheet = owner_->sheet();
  // Nothing happens while loading or when the area is invalid.
  if (sheet->workbook()->IsLoading() || !IsAreaValid()) return;
  UpdateLock<Sheet> lock(sheet);
  CellArea a = Area();
  Cell* top_left = sheet->cell(a.top, a.left);
  bool top_left_empty = !top_left || top_left->IsBlank();
  std::u16string text = (data_.flags & HyperlinkData::kDisplayTextSet)
                            ? data_.display_text
                            : Value();
  // The top-left cell gets the text when it is empty and the text is not. With an explicit display
  // text, the cell gets it even when it already has a value.
  if ((top_left_empty && !text.empty()) ||
      (data_.flags & HyperlinkData::kDisplayTextSet)) {
    sheet->CreateCell(a.top, a.left)->SetString(text);
  }
  // Large areas: only cells that exist take the look.
  bool create = static_cast<int64_t>(a.Width()) * a.Height() <= 65536;
  // The area size is computed in 64 bits. Up to 65536 cells, every cell is created: 256 by 256
  // qualifies, 257 by 256 does not.
  for (int32_t r = a.top; r <= a.bottom && create; ++r) {
    for (int32_t c = a.left; c <= a.right; ++c) sheet->CreateCell(r, c);
  }
  sheet->ForEachCell(a, [](Cell* cell) {
    CellStyle style = cell->Style();
    style.BeginUpdate();
    style.Font().SetStyleBit(kFontUnderline, true);
    style.Font().SetColor(kHyperlinkColor);
    style.EndUpdate();
  });
}

// Document links switch to the target sheet and select the target area. A name that is not a cell
// reference just switches to this sheet. Other kinds go to the opener, and a failure there throws.
// The visited flag is set only when the method gets to its end.
void Hyperlink::Execute(HyperlinkOpener* opener) {
  std::u16string value = Value();
  if (value.empty()) return;
  Sheet* own = owner_->sheet();
  Workbook* book = own->workbook();
  if (data_.kind == HyperlinkKind::kDocument) {
    if (!IsTargetValid()) return;
    Sheet* sheet = data_.target_sheet ? data_.target_sheet : own;
    CellArea target = data_.target_area;
    if (!data_.target_name.empty()) {
      DefinedName* name =
          book->defined_names()->Find(data_.target_name, nullptr);
      if (!name) name = book->defined_names()->Find(data_.target_name, own);
      Sheet* name_sheet = nullptr;
      CellArea area;
      if (name && name->IsCellReference(&area, &name_sheet)) {
        target = area;
        sheet = name_sheet ? name_sheet : own;
      } else {
        sheet = own;
        target = CellArea{-1, -1, -1, -1};
      }
    }
    book->SetCurrentSheetIndex(sheet->Index());
    if (target.IsValid()) {
      Selection& selection = sheet->selection();
      selection.areas.assign(1, target);
      selection.focused_row = target.top;
      selection.focused_column = target.left;
      sheet->Changed(Sheet::kChangedSelection | Sheet::kChangedLayout);
    }
  } else {
    if (opener == nullptr || !opener->Open(value)) {
      throw Error(FormatText(u"\"%s\" cannot be opened.", value));
    }
  }
  data_.flags |= HyperlinkData::kVisited;
}

int Hyperlink::Index() const { return owner_->IndexOf(this); }

void Hyperlink::SetIndex(int index) { owner_->Move(this, index); }

// Copies another link's area and data after recording the old state.
void Hyperlink::Assign(const Hyperlink& other) {
  ActionScope action(owner_->sheet()->workbook(),
                     HistoryActionKind::kChangeHyperlink);
  owner_->sheet()->workbook()->RecordHyperlink(owner_, Index(), false);
  area_ = other.area_;
  data_ = other.data_;
  RefreshCells();
}

void Hyperlink::Exchange(HyperlinkData* data, CellArea* area) {
  // Swaps without recording or refreshing cells, so history can restore state without creating new
  // steps.
  std::swap(data_, *data);
  std::swap(area_, *area);
  owner_->sheet()->Changed(Sheet::kChangedLayout);
}

Hyperlinks::~Hyperlinks() = default;

Hyperlink* Hyperlinks::Add(const CellArea& area) {
  ActionScope action(sheet_->workbook(), HistoryActionKind::kChangeHyperlink);
  UpdateLock<Sheet> lock(sheet_);
  // The index recorded is Count() before the append, which is the index the new link gets.
  sheet_->workbook()->RecordHyperlink(this, Count(), true);
  items_.push_back(std::make_unique<Hyperlink>(this, area));
  cached_ = nullptr;
  sheet_->Changed(Sheet::kChangedLayout);
  return items_.back().get();
}

Hyperlink* Hyperlinks::FindAt(int32_t row, int32_t column) {
  // The cached link is used only while it still covers the cell and is still in the list.
  // Otherwise the search runs from the end, so later links win where areas overlap.
  if (cached_ && cached_->Area().Contains(row, column) && IndexOf(cached_) >= 0)
    return cached_;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if ((*it)->IsAreaValid() && (*it)->Area().Contains(row, column)) {
      cached_ = it->get();
      return cached_;
    }
  }
  return nullptr;
}

int Hyperlinks::IndexOf(const Hyperlink* link) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == link) return static_cast<int>(i);
  }
  return -1;
}

void Hyperlinks::Move(Hyperlink* link, int index) {
  int from = IndexOf(link);
  if (from < 0) return;
  // Moves without recording; the target index is clamped to the list.
  index = std::clamp(index, 0, Count() - 1);
  if (from == index) return;
  auto owned = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + index, std::move(owned));
}

void Hyperlinks::Delete(Hyperlink* link) {
  int index = IndexOf(link);
  if (index < 0) return;
  UpdateLock<Sheet> lock(sheet_);
  ActionScope action(sheet_->workbook(), HistoryActionKind::kChangeHyperlink);
  // Recorded as a deletion before removal. The font reset is skipped while loading and during undo
  // or redo.
  sheet_->workbook()->RecordHyperlink(this, index, false, true);
  // The cells lose the hyperlink look.
  if (link->IsAreaValid() && !sheet_->workbook()->IsLoading() &&
      !sheet_->workbook()->IsUndoRedoRunning()) {
    const FontHandle& font = *sheet_->workbook()->DefaultStyleHandle()->font();
    sheet_->ForEachCell(link->Area(),
                        [&](Cell* cell) { cell->Style().Font().Assign(font); });
  }
  if (cached_ == link) cached_ = nullptr;
  items_.erase(items_.begin() + index);
  sheet_->Changed(Sheet::kChangedLayout);
}

void Hyperlinks::DeleteInArea(const CellArea& area) {
  ActionScope action(sheet_->workbook(), HistoryActionKind::kChangeHyperlink);
  // Links are collected first because Delete erases from items_; a link is removed when its
  // top-left cell lies inside the area.
  std::vector<Hyperlink*> doomed;
  for (const auto& h : items_) {
    if (area.Contains(h->Area().top, h->Area().left)) doomed.push_back(h.get());
  }
  for (Hyperlink* h : doomed) Delete(h);
}

void Hyperlinks::Clear() {
  ActionScope action(sheet_->workbook(), HistoryActionKind::kChangeHyperlink);
  while (!items_.empty()) Delete(items_.back().get());
}

}  // namespace numira
