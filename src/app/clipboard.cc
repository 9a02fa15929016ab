/*
 * Keeps the program's own copied or cut block in block_ and puts a matching text, HTML and token
 * form on the system clipboard. Each Copy stamps the block with a new token written under
 * kMimeType. A paste uses the stored block only when the clipboard still carries that same token;
 * otherwise it falls back to the clipboard's text. Every paste path checks that its target areas
 * can be changed before it opens an ActionScope, so a paste is one history step. A cut block is
 * used up by its first paste, which resets block_ and clears the system clipboard.
 */
#include "app/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <optional>
#include <vector>

#include "app/qt_text.h"
#include "app/style_commands.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell_block.h"
#include "model/cell_style.h"
#include "model/formula_link.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"

namespace numira {

const char CellClipboard::kMimeType[] = "application/x-numira-cells";

namespace {

// Throws when an array formula's area overlaps `area` without lying wholly inside it. An array at
// rows 0–1, columns 0–1 fails against rows 1–2, columns 1–2, but passes against rows 0–2, columns
// 0–2.
void CheckArrays(Sheet& sheet, const CellArea& area) {
  for (Formula* f : sheet.array_formulas()) {
    CellArea a;
    if (FormulaArrayArea(f, &a) && a.Intersects(area) && !area.Contains(a)) {
      throw PartOfArrayError(GetResourceText(sCannotChangePartOfArray));
    }
  }
}

void CheckChangeable(Sheet& sheet, const CellArea& area) {
  CheckAreasChangeable(sheet, {area});
  CheckArrays(sheet, area);
}

QString HtmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// Only one selected area is accepted. It is widened by ExpandArea for merged areas and then cut
// back to the used area, but never below its own top-left. A whole column on a sheet used to row 9
// ends at bottom 9; with top 20, bottom stays 20.
CellArea SelectedBlockArea(Sheet& sheet) {
  const auto& areas = sheet.selection().areas;
  if (areas.size() != 1) {
    throw Error(GetResourceText(sMultipleSelections));
  }
  CellArea area =
      sheet.merged_areas().ExpandArea(areas.front().Normalized().Clamped());
  // Whole rows or columns: as far as the sheet holds something.
  CellArea used = sheet.UsedArea();
  area.right = std::max(area.left, std::min(area.right, used.right));
  area.bottom = std::max(area.top, std::min(area.bottom, used.bottom));
  return area;
}

// A counter shared by the whole process, starting at 1, so each Copy gets a number that no earlier
// copy in this process had.
uint64_t NextToken() {
  static uint64_t counter = 0;
  return ++counter;
}

}  // namespace

// The block as taken at copy time; sheet_id lets a later cut-paste find the source sheet again.
struct ClipboardBlock {
  uint64_t token = 0;
  bool cut = false;
  std::u16string sheet_id;
  CellArea area;
  CellBlock cells;
};

CellClipboard::CellClipboard() = default;
CellClipboard::~CellClipboard() = default;

void CellClipboard::Clear() { block_.reset(); }

bool CellClipboard::IsCut() const { return block_ && block_->cut; }

CellArea CellClipboard::SourceArea() const {
  // Corners of -1 mean no block is held.
  return block_ ? block_->area : CellArea{-1, -1, -1, -1};
}

// Also true for plain text from other programs, not only for the program's own block.
bool CellClipboard::CanPaste() const {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  return mime && (mime->hasText() || mime->hasFormat(kMimeType));
}

void CellClipboard::Copy(Sheet& sheet, bool cut) {
  CellArea area = SelectedBlockArea(sheet);
  // A cut must be able to clear its source later, so that area is checked at copy time as well.
  if (cut) CheckChangeable(sheet, area);
  auto block = std::make_unique<ClipboardBlock>();
  block->token = NextToken();
  block->cut = cut;
  block->sheet_id = sheet.sheet_id();
  block->area = area;
  block->cells = TakeCellBlock(sheet, area, cut);

  // The grid of display texts is filled with empty strings first, so cells that ForEachCell does
  // not visit stay blank; indices are relative to the area's top-left.
  QList<QStringList> rows;
  for (int32_t r = area.top; r <= area.bottom; ++r) {
    rows.append(QStringList());
    for (int32_t c = area.left; c <= area.right; ++c)
      rows.back().append(QString());
  }
  sheet.ForEachCell(area, [&](Cell* cell) {
    rows[cell->RowIndex() - area.top][cell->ColumnIndex() - area.left] =
        ToQString(cell->GetDisplayValue().text);
  });

  QString html = QStringLiteral("<table>");
  for (const QStringList& row : rows) {
    html += QStringLiteral("<tr>");
    for (const QString& text : row) {
      html +=
          QStringLiteral("<td>") + HtmlEscaped(text) + QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table>");
  auto* mime = new QMimeData;
  mime->setText(ToText(rows));
  mime->setHtml(html);
  // The token is what later links the system clipboard's content back to block_.
  mime->setData(kMimeType,
                QByteArray::number(static_cast<qulonglong>(block->token)));
  block_ = std::move(block);
  // setMimeData passes ownership of the QMimeData object to the clipboard.
  QApplication::clipboard()->setMimeData(mime);
}

void CellClipboard::Paste(Sheet& sheet) {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (mime == nullptr) return;
  // A different or missing token means another program has replaced the clipboard since the Copy,
  // so the stale block_ is ignored.
  bool own = block_ && mime->hasFormat(kMimeType) &&
             mime->data(kMimeType) ==
                 QByteArray::number(static_cast<qulonglong>(block_->token));
  if (!own) {
    if (mime->hasText()) PasteText(sheet, mime->text());
    return;
  }
  Workbook& book = *sheet.workbook();
  const ClipboardBlock& block = *block_;
  int32_t block_rows = block.area.Height();
  int32_t block_columns = block.area.Width();

  // Where each selected area receives the block, and how many times.
  struct Target {
    CellArea area;
    int32_t across = 1;
    int32_t down = 1;
  };
  std::vector<Target> targets;
  for (const CellArea& selected : sheet.selection().areas) {
    CellArea a = selected.Normalized().Clamped();
    if (!a.IsValid()) continue;
    Target target;
    CellArea merged = sheet.merged_areas().GetMergedArea(a.left, a.top);
    // A single cell, or a selection that is exactly one merged area, receives one copy at its
    // top-left whatever the block's size.
    bool single = a.IsSingleCell() || merged == a;
    // Tiling applies only to a copy. A block of 2 rows by 3 columns into 4 rows by 9 columns gives
    // across 3 and down 2, six copies, while 4 rows by 8 columns throws; a cut into any larger
    // selection throws.
    if (!single && !block.cut && a.Width() % block_columns == 0 &&
        a.Height() % block_rows == 0) {
      target.across = a.Width() / block_columns;
      target.down = a.Height() / block_rows;
    } else if (!single) {
      throw Error(GetResourceText(sPasteSizeMismatch));
    }
    target.area =
        CellArea::Of(a.left, a.top, a.left + block_columns * target.across - 1,
                     a.top + block_rows * target.down - 1);
    // Targets running past the sheet's last row or column are refused before anything changes.
    if (target.area.right > kMaxColumn || target.area.bottom > kMaxRow) {
      throw Error(GetResourceText(sPasteSizeMismatch));
    }
    targets.push_back(target);
  }
  // When every selected area is invalid, nothing is pasted.
  if (targets.empty()) return;
  if (block.cut && targets.size() > 1) {
    throw Error(GetResourceText(sMultipleSelections));
  }

  Sheet* source = nullptr;
  if (block.cut) {
    // When no sheet carries the block's id, source stays null and the cut is pasted without
    // clearing any source.
    for (int i = 0; i < book.sheet_count(); ++i) {
      if (book.sheet(i)->sheet_id() == block.sheet_id) source = book.sheet(i);
    }
  }
  // All checks run before the ActionScope opens, so a refused paste leaves nothing half done.
  for (const Target& target : targets) CheckChangeable(sheet, target.area);
  if (source) CheckChangeable(*source, block.area);

  if (source == &sheet) {
    // A cut block pasted on its own sheet moves: formulas anywhere that
    // pointed at its cells follow them.
    const CellArea& to = targets.front().area;
    {
      // The braces end the history step and the update lock before the selection is changed.
      ActionScope action(&book, HistoryActionKind::kPasteFromClipboard);
      UpdateLock<Workbook> lock(&book);
      // Only one target can exist here, since a cut into several areas was refused above.
      sheet.MoveCells(block.area, to.top, to.left);
    }
    auto& selection = sheet.selection();
    selection.areas.assign(1, to);
    selection.focused_row = to.top;
    selection.focused_column = to.left;
    block_.reset();
    // Clearing the system clipboard stops the same cut from being pasted twice.
    QApplication::clipboard()->clear();
    return;
  }
  {
    ActionScope action(&book, HistoryActionKind::kPasteFromClipboard);
    UpdateLock<Workbook> lock(&book);
    if (source) {
      // The source is cleared first; the pasted cells come from the block taken at copy time, not
      // from the source sheet.
      source->merged_areas().DeleteItemsInArea(block.area, true);
      source->ClearCells(block.area, kClearValues | kClearFormats);
    }
    for (const Target& target : targets) {
      for (int32_t down = 0; down < target.down; ++down) {
        for (int32_t across = 0; across < target.across; ++across) {
          // Each copy is offset by whole block sizes: with a 2 by 3 block, across 1 and down 0 is
          // anchored at top, left + 3.
          PasteCellBlock(sheet, block.cells,
                         target.area.top + down * block_rows,
                         target.area.left + across * block_columns);
        }
      }
    }
  }
  // The pasted block becomes the selection.
  auto& selection = sheet.selection();
  selection.areas.clear();
  for (const Target& target : targets) selection.areas.push_back(target.area);
  selection.focused_row = targets.front().area.top;
  selection.focused_column = targets.front().area.left;
  if (block.cut) {
    // A cut block moves once.
    block_.reset();
    QApplication::clipboard()->clear();
  }
}

bool CellClipboard::HoldsOwnCopy() const {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  // A cut block never counts, so PasteSpecial falls back to a plain Paste for it.
  return block_ && !block_->cut && mime != nullptr &&
         mime->hasFormat(kMimeType) &&
         mime->data(kMimeType) ==
             QByteArray::number(static_cast<qulonglong>(block_->token));
}

void CellClipboard::PasteSpecial(Sheet& sheet,
                                 const numira::PasteSpecial& how) {
  // A cut block, or another program's text, pastes as it is.
  if (!HoldsOwnCopy()) {
    Paste(sheet);
    return;
  }
  const auto& areas = sheet.selection().areas;
  if (areas.size() != 1) throw Error(GetResourceText(sMultipleSelections));
  CellArea at = areas.front().Normalized().Clamped();
  // PastedArea gives the destination for one copy at the top-left, with transpose taken into
  // account; there is no tiling here.
  CellArea target = PastedArea(block_->cells, at.top, at.left, how.transpose);
  if (target.right > kMaxColumn || target.bottom > kMaxRow)
    throw Error(GetResourceText(sPasteSizeMismatch));
  CheckChangeable(sheet, target);
  Workbook& book = *sheet.workbook();
  {
    ActionScope action(&book, HistoryActionKind::kPasteFromClipboard);
    PasteCellBlock(sheet, block_->cells, target.top, target.left, how);
  }
  auto& selection = sheet.selection();
  selection.areas.assign(1, target);
  selection.focused_row = target.top;
  selection.focused_column = target.left;
}

QString CellClipboard::ToText(const QList<QStringList>& rows) {
  QString out;
  for (const QStringList& row : rows) {
    QStringList cells;
    for (const QString& text : row) {
      // A field holding a tab, CR or LF, or starting with a quote, is wrapped in quotes with its
      // inner quotes doubled: a"b<tab>c becomes "a""b<tab>c", but a"b stays as it is.
      if (text.contains(u'\t') || text.contains(u'\n') ||
          text.contains(u'\r') || text.startsWith(u'"')) {
        QString quoted = text;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        cells << (u'"' + quoted + u'"');
      } else {
        cells << text;
      }
    }
    // Every row ends with CRLF, the last one included.
    out += cells.join(u'\t') + QStringLiteral("\r\n");
  }
  return out;
}

QList<QStringList> CellClipboard::ParseText(const QString& text) {
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;  // inside a quoted field
  bool field_started = false;
  int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    QChar ch = text[i];
    if (quoted) {
      if (ch == u'"') {
        // Inside quotes, two quotes in a row stand for one literal quote.
        if (i + 1 < n && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          // After the closing quote, characters before the next tab or line end still join the
          // same field.
          quoted = false;
        }
      } else {
        field += ch;
      }
      continue;
    }
    // A quote opens quoting only at the start of a field; a quote later in the field is kept
    // literally, which matches ToText leaving such text unquoted.
    if (ch == u'"' && !field_started) {
      quoted = true;
      field_started = true;
    } else if (ch == u'\t') {
      row << field;
      field.clear();
      field_started = false;
    } else if (ch == u'\r' || ch == u'\n') {
      // CRLF counts as one line end; a lone CR or LF also ends a row.
      if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      row << field;
      rows << row;
      row.clear();
      field.clear();
      field_started = false;
    } else {
      field += ch;
      field_started = true;
    }
  }
  // The last line needs no line end.
  if (field_started || !field.isEmpty() || !row.isEmpty()) {
    // "a<tab>b" gives one row [a, b]; "a\r\n" gives only [a], with no empty trailing row; "a<tab>"
    // gives [a, ""]; empty text gives no rows.
    row << field;
    rows << row;
  }
  return rows;
}

void CellClipboard::PasteText(Sheet& sheet, const QString& text) {
  QList<QStringList> rows = ParseText(text);
  // Empty text changes nothing.
  if (rows.isEmpty()) return;
  int32_t height = static_cast<int32_t>(rows.size());
  int32_t width = 0;
  for (const QStringList& row : rows) {
    // The width is that of the longest row. With rows [a, b, c] and [d], the width is 3, and the
    // two missing values after d clear those cells.
    width = std::max(width, static_cast<int32_t>(row.size()));
  }
  std::vector<CellArea> targets;
  for (const CellArea& selected : sheet.selection().areas) {
    CellArea a = selected.Normalized().Clamped();
    if (!a.IsValid()) continue;
    CellArea target =
        CellArea::Of(a.left, a.top, a.left + width - 1, a.top + height - 1);
    if (target.right > kMaxColumn || target.bottom > kMaxRow) {
      throw Error(GetResourceText(sPasteSizeMismatch));
    }
    targets.push_back(target);
  }
  for (const CellArea& target : targets) CheckChangeable(sheet, target);
  Workbook& book = *sheet.workbook();
  {
    ActionScope action(&book, HistoryActionKind::kPasteFromClipboard);
    UpdateLock<Workbook> lock(&book);
    for (const CellArea& target : targets) {
      for (int32_t r = 0; r < height; ++r) {
        const QStringList& row = rows[r];
        for (int32_t c = 0; c < width; ++c) {
          std::u16string value = c < row.size() ? ToU16(row[c]) : u"";
          int32_t row_index = target.top + r, column = target.left + c;
          Cell* cell = sheet.cell(row_index, column);
          if (value.empty()) {
            // An empty value clears an existing cell's value rather than creating a cell.
            if (cell) cell->ClearValue();
            continue;
          }
          if (cell == nullptr) cell = sheet.CreateCell(row_index, column);
          cell->EnterText(value, true);
        }
      }
    }
  }
  auto& selection = sheet.selection();
  // Every target becomes part of the selection, focused on the first target's top-left.
  selection.areas = targets;
  selection.focused_row = targets.front().top;
  selection.focused_column = targets.front().left;
}

}  // namespace numira
