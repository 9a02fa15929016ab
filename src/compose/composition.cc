#include "compose/composition.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formula/controller.h"
#include "model/cell.h"
#include "model/formula_link.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/locale.h"
#include "platform/text.h"

namespace numira {
namespace {

// One thing composition does, decided and checked before anything changes.
struct Step {
  enum class Kind { kReplace, kSelectSheet, kWriteNumber };
  Kind kind;
  const Variable* variable = nullptr;  // kReplace
  Sheet* sheet = nullptr;              // kSelectSheet
  int32_t row = 0, column = 0;         // kWriteNumber
  double number = 0;
};

[[noreturn]] void Fail(std::u16string message) {
  throw VariablesError(message);
}

std::u16string Quoted(std::u16string_view text) {
  // Names in messages are cut: a hostile name may be 32767 characters.
  constexpr size_t kShown = 60;
  std::u16string out = u"\"";
  if (text.size() > kShown) {
    out += text.substr(0, kShown);
    out += u"…";
  } else {
    out += text;
  }
  return out + u"\"";
}

std::u16string CellName(const Sheet& sheet, int32_t row, int32_t column) {
  return ColumnName(column) + AsciiToUtf16(std::to_string(row + 1)) +
         u" del foglio " + Quoted(sheet.Caption());
}

// A whole decimal number: optional blanks, an optional sign and digits.
int32_t ToInteger(std::u16string_view text) {
  std::u16string_view t = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (!t.empty() && (t[0] == u'+' || t[0] == u'-')) {
    negative = t[0] == u'-';
    ++i;
  }
  int64_t value = 0;
  bool digits = false;
  for (; i < t.size(); ++i) {
    if (!IsAsciiDigit(t[i])) break;
    digits = true;
    value = value * 10 + (t[i] - u'0');
    if (value > int64_t{1} << 31) break;  // beyond any 32-bit integer
  }
  if (negative) value = -value;
  if (!digits || i != t.size() || value > INT32_MAX || value < INT32_MIN) {
    Fail(u"'" + std::u16string(text) + u"' is not a valid integer value");
  }
  return static_cast<int32_t>(value);
}

double ToNumber(std::u16string_view text) {
  double value = 0;
  if (!TryTextToFloat(text, PlainNumberSyntax(UserSettings()), &value)) {
    Fail(u"'" + std::u16string(text) +
         u"' is not a valid floating point value");
  }
  return value;
}

// The sheet a CELLE element names, or nullptr; the last of several wins, as
// each match makes its sheet the active one in turn.
Sheet* FindSheetByElement(const Workbook& workbook,
                          std::u16string_view element) {
  std::u16string wanted = AsciiUpper(element);
  Sheet* found = nullptr;
  for (int i = 0; i < workbook.sheet_count(); ++i) {
    if (AsciiUpper(workbook.sheet(i)->Caption()) == wanted) {
      found = workbook.sheet(i);
    }
  }
  return found;
}

// The template's sheet names, quoted, for messages.
std::u16string SheetNames(const Workbook& workbook) {
  constexpr int kShown = 10;
  std::u16string names;
  for (int i = 0; i < workbook.sheet_count() && i <= kShown; ++i) {
    if (i > 0) names += u", ";
    names += i < kShown ? Quoted(workbook.sheet(i)->Caption()) : u"…";
  }
  return names;
}

std::u16string AreaName(const CellArea& area) {
  auto corner = [](int32_t row, int32_t column) {
    return ColumnName(column) + AsciiToUtf16(std::to_string(row + 1));
  };
  return corner(area.top, area.left) + u":" + corner(area.bottom, area.right);
}

std::vector<Step> Plan(const Workbook& workbook, const VariablesFile& file) {
  std::vector<Step> steps;
  // The sheet the writes will go to, followed as composition will.
  Sheet* active = workbook.sheet_count() > 0 ? workbook.sheet(0) : nullptr;
  for (const VariablesSection& section : file.sections()) {
    if (section.kind == VariablesSection::Kind::kTables) {
      for (const VariablesTable& table : section.tables) {
        for (const Variable& v : table.variables) {
          if (v.name.empty()) continue;  // nothing to look for
          steps.push_back({.kind = Step::Kind::kReplace, .variable = &v});
        }
      }
    } else if (section.kind == VariablesSection::Kind::kCells) {
      for (const SheetCellValues& sheet : section.sheets) {
        Sheet* target = FindSheetByElement(workbook, sheet.sheet_name);
        // A misspelt sheet would write its numbers over another sheet's
        // content.
        if (target == nullptr) {
          Fail(u"Sotto CELLE l'elemento " + Quoted(sheet.sheet_name) +
               u" non indica alcun foglio del modello: i fogli sono " +
               SheetNames(workbook) + u".");
        }
        steps.push_back({.kind = Step::Kind::kSelectSheet, .sheet = target});
        active = target;
        int position = 0;
        for (const CellValueEntry& entry : sheet.values) {
          ++position;
          int32_t row = ToInteger(entry.row);
          int32_t column = ToInteger(entry.column);
          if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn) {
            Fail(u"La voce n. " + AsciiToUtf16(std::to_string(position)) +
                 u" del foglio " + Quoted(sheet.sheet_name) +
                 u" sotto CELLE indica RIGA " + std::u16string(entry.row) +
                 u" e COLONNA " + std::u16string(entry.column) +
                 u", fuori dal foglio: RIGA va da 0 a " +
                 AsciiToUtf16(std::to_string(kMaxRow)) + u" e COLONNA da 0 a " +
                 AsciiToUtf16(std::to_string(kMaxColumn)) + u".");
          }
          if (entry.value.empty()) continue;
          double number = ToNumber(entry.value);
          // A number written into an array formula's area would be hidden
          // by the formula's result and lost when saved.
          if (Formula* array = active ? workbook.recalculator()->ArrayFormulaAt(
                                            active, row, column)
                                      : nullptr) {
            CellArea area;
            FormulaArrayArea(array, &area);
            Fail(u"La voce n. " + AsciiToUtf16(std::to_string(position)) +
                 u" del foglio " + Quoted(sheet.sheet_name) +
                 u" sotto CELLE scrive nella cella " +
                 CellName(*active, row, column) +
                 u", che fa parte della formula matrice " + AreaName(area) +
                 u": non si può cambiare una parte di una matrice.");
          }
          steps.push_back({.kind = Step::Kind::kWriteNumber,
                           .row = row,
                           .column = column,
                           .number = number});
        }
      }
    }
  }
  return steps;
}

// Replaces every occurrence of the variable's name in `text`, again while
// that makes new ones, once when the value holds the name itself (the
// occurrences the value brings are meant to stay).
void Substitute(std::u16string& text, const Variable& v, const Cell& cell,
                std::u16string& scratch) {
  const std::u16string& name = v.name;
  const bool once = v.value.find(name) != std::u16string::npos;
  for (int pass = 1;; ++pass) {
    const size_t limit = std::max(kMaxComposedTextLength, text.size());
    scratch.clear();
    size_t from = 0, at;
    while ((at = text.find(name, from)) != std::u16string::npos) {
      scratch.append(text, from, at - from);
      scratch.append(v.value);
      from = at + name.size();
      if (scratch.size() > limit) break;
    }
    if (scratch.size() <= limit) scratch.append(text, from);
    if (scratch.size() > limit) {
      Fail(u"Con la variabile " + Quoted(name) + u" il testo della cella " +
           CellName(*cell.sheet(), cell.RowIndex(), cell.ColumnIndex()) +
           u" supererebbe " +
           AsciiToUtf16(std::to_string(kMaxComposedTextLength)) +
           u" caratteri.");
    }
    text.swap(scratch);
    if (once || text.find(name) == std::u16string::npos) return;
    if (pass == kMaxReplacementPasses) {
      Fail(u"La variabile " + Quoted(name) + u" crea nella cella " +
           CellName(*cell.sheet(), cell.RowIndex(), cell.ColumnIndex()) +
           u" nuove occorrenze del proprio nome anche dopo " +
           AsciiToUtf16(std::to_string(kMaxReplacementPasses)) +
           u" sostituzioni.");
    }
  }
}

// Which characters a text holds, hashed into 64 buckets: a name can occur
// in a text only when every bucket of the name is one of the text's. Most
// cells hold few of the run's names, and this tells so without a search
// per variable.
uint64_t CharacterMask(std::u16string_view text) {
  uint64_t mask = 0;
  for (char16_t c : text) {
    mask |= uint64_t{1} << ((static_cast<uint32_t>(c) * 0x9E3779B1u) >> 26);
  }
  return mask;
}

// A run of consecutive variables over one sheet. Each cell's result depends
// only on its own text, and nothing recalculates inside the update, so
// taking every cell once through all the variables in order gives what one
// sweep of the sheet per variable gives, at the cost of one sweep.
void ReplaceInSheet(Sheet& sheet, std::span<const Variable* const> variables) {
  std::vector<uint64_t> name_masks;
  name_masks.reserve(variables.size());
  for (const Variable* v : variables) {
    name_masks.push_back(CharacterMask(v->name));
  }
  CellArea area{0, 0, sheet.columns().Count() - 1, sheet.rows().Count() - 1};
  std::u16string text, scratch;
  sheet.ForEachCellFast(area, [&](Cell* cell) {
    text = cell->GetText();
    uint64_t mask = CharacterMask(text);
    bool found = false;
    for (size_t i = 0; i < variables.size(); ++i) {
      if ((name_masks[i] & ~mask) != 0) continue;
      const Variable& v = *variables[i];
      if (text.find(v.name) == std::u16string::npos) continue;
      found = true;
      Substitute(text, v, *cell, scratch);
      mask = CharacterMask(text);
    }
    // A cell that held a name becomes a text cell, even when the value
    // equals the name.
    if (found) cell->SetString(text);
  });
}

}  // namespace

void ComposeWorkbook(Workbook& workbook, const VariablesFile& file) {
  std::vector<Step> steps = Plan(workbook, file);
  if (workbook.sheet_count() == 0) return;
  UpdateLock<Workbook> lock(&workbook);
  ActionScope action(&workbook, HistoryActionKind::kReplace);
  workbook.SetCurrentSheetIndex(0);
  // The sheet the file addresses; the workbook's current sheet follows it,
  // except that a hidden sheet cannot be the current one.
  Sheet* active = workbook.sheet(0);
  std::vector<const Variable*> run;
  for (size_t i = 0; i < steps.size();) {
    const Step& step = steps[i];
    switch (step.kind) {
      case Step::Kind::kReplace: {
        run.clear();
        for (; i < steps.size() && steps[i].kind == Step::Kind::kReplace; ++i) {
          run.push_back(steps[i].variable);
        }
        ReplaceInSheet(*active, run);
        continue;
      }
      case Step::Kind::kSelectSheet:
        active = step.sheet;
        workbook.SetCurrentSheetIndex(active->Index());
        break;
      case Step::Kind::kWriteNumber:
        active->CreateCell(step.row, step.column)->SetFloat(step.number);
        break;
    }
    ++i;
  }
  workbook.SetCurrentSheetIndex(0);
}

Cell* InsertVariableName(Sheet& sheet, std::u16string_view name) {
  Workbook* workbook = sheet.workbook();
  UpdateLock<Workbook> lock(workbook);
  ActionScope action(workbook, HistoryActionKind::kEditCell);
  const Selection& selection = sheet.selection();
  const int32_t row = selection.focused_row;
  const int32_t column = selection.focused_column;
  Cell* target = sheet.CreateCell(row, column);
  if (MergedArea* merged = sheet.merged_areas().FindCell(row, column)) {
    target = sheet.CreateCell(merged->area().top, merged->area().left);
  }
  target->SetString(name);
  return target;
}

}  // namespace numira
