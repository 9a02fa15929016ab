/*
 * Builds the comparison workbook inside one BeginUpdate/EndUpdate. The 5,000 texts go into the
 * shared-string table first. Each row then takes nine values from the generator, and its tenth
 * column gets a SUM formula over them. Finally the references taken on the texts are released.
 */
#include "comparison_workbook.h"

#include <cstdint>
#include <string>
#include <vector>

#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/format_settings.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "platform/text.h"

namespace numira {
namespace {

constexpr int kDataColumns = 9;
constexpr int kTexts = 5000;

// A 32-bit LCG.
struct Data {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
};

}  // namespace

std::unique_ptr<Workbook> GenerateComparisonWorkbook(int rows) {
  auto book = std::make_unique<Workbook>();
  Sheet* sheet = book->sheet(0);
  std::vector<SharedString*> texts;
  for (int i = 0; i < kTexts; ++i) {
    texts.push_back(book->SharedStrings().AddString(
        FromUtf8("testo " + std::to_string(i))));
    texts.back()->AddRef();
  }
  FormatSettings file;
  Data data;
  book->BeginUpdate();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kDataColumns; ++c) {
      uint32_t v = data.Next();
      Cell* cell = sheet->CreateCell(r, c);
      // The remainder picks text or number, and the quotient picks which text: v = 1,000 gives
      // text 200.
      if (v % 5 == 0) {
        cell->SetSharedString(texts[(v / 5) % kTexts]);
      } else {
        cell->SetFloat((v % 1000000) / 100.0);
      }
    }
    Cell* cell = sheet->CreateCell(r, kDataColumns);
    auto f = std::make_unique<Formula>(book.get(), cell);
    // Rows are zero-based here and references one-based: r = 0 gives =SUM(A1:I1).
    std::string text =
        "=SUM(A" + std::to_string(r + 1) + ":I" + std::to_string(r + 1) + ")";
    ParseFormulaText(FromUtf8(text), f.get(), file);
    cell->SetFormula(f.release());
  }
  book->EndUpdate();
  for (SharedString* s : texts) s->Release();
  return book;
}

}  // namespace numira
