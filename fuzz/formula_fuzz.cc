// Fuzzes the formula parser, printer and evaluator: the input is formula
// text (UTF-8) typed into a cell of a small workbook, under the Italian and
// the file syntax. Any text must parse (or give a syntax error), print,
// evaluate and recalculate without a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/format_settings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/resources.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2000) return 0;
  using namespace numira;
  static bool translated = (TranslateCoreTexts(), true);
  (void)translated;
  std::u16string text =
      u"=" + FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  Workbook book;
  Sheet* sheet = book.sheet(0);
  book.AppendSheet(u"Dati");
  sheet->CreateCell(0, 0)->SetFloat(2);
  sheet->CreateCell(1, 0)->SetString(u"testo");
  sheet->CreateCell(2, 0)->EnterText(u"=A1*3");
  // Typed in the workbook's syntax, evaluated with its neighbours.
  Cell* cell = sheet->CreateCell(3, 1);
  cell->EnterText(text);
  cell->GetText();
  if (Formula* f = cell->GetFormula()) {
    f->AsText(book.format_settings());
    f->AsText(FormatSettings());
  }
  // Read from a file, printed back both ways.
  FormatSettings file;
  Formula formula(&book, sheet->CreateCell(4, 1));
  if (ParseFormulaText(text, &formula, file)) {
    formula.AsText(file);
    formula.AsText(book.format_settings());
  }
  return 0;
}
