// Fuzzes the variables file: reading it, its ribbon, and composing a small
// workbook with it. Any input must give a file or a VariablesError, and
// composition must end (its own errors are VariablesErrors too).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compose/composition.h"
#include "compose/variables.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static numira::ScopedRegionalSettings italian(
      numira::RegionalSettings::Italian());
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  numira::VariablesLimits limits;
  limits.max_file_bytes = 1 << 16;
  limits.max_variables = 200;
  limits.max_cell_values = 200;
  try {
    numira::VariablesFile file =
        numira::VariablesFile::Parse(bytes, "fuzz.xml", limits);
    file.Ribbon();
    numira::Workbook book;
    book.AppendSheet(u"Dati");
    numira::Sheet* sheet = book.sheet(0);
    sheet->CreateCell(0, 0)->SetString(u"[A] [B] aab");
    sheet->CreateCell(1, 1)->SetFloat(2024);
    sheet->CreateCell(2, 0)->EnterText(u"=A2+1");
    numira::ComposeWorkbook(book, file);
  } catch (const numira::VariablesError&) {
  }
  return 0;
}
