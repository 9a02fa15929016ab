// numira-cli: the headless face of Numira.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/compose_command.h"
#include "cli/password_source.h"
#include "formats/formats.h"
#include "formula/controller.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/format_settings.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace {

// Printed to stderr after a usage error and to stdout for --help.
const char kUsage[] =
    "Usage: numira-cli [--regional it-IT|en-US] [--password-file FILE] "
    "COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  dump FILE        print every non-empty cell as tab-separated values:\n"
    "                   sheet, cell, kind (n s b e), value, formula, number\n"
    "                   format, after the workbook was calculated\n"
    "  convert IN OUT   load IN and save it as OUT (format by extension)\n"
    "  compose TEMPLATE VARIABLES OUTPUT\n"
    "                   compose TEMPLATE with the variables file VARIABLES\n"
    "                   as the application does and save the result as\n"
    "                   OUTPUT (format by extension); nothing is written\n"
    "                   when anything fails\n"
    "  --version        print the version and exit\n"
    "  --help           print this help and exit\n"
    "\n"
    "--regional selects the regional settings (default: the user's).\n"
    "Encrypted workbooks open with the password read from FILE (\"-\": the\n"
    "standard input; one line end at its end is not part of it) or else\n"
    "from the environment variable NUMIRA_PASSWORD. A workbook opened with a\n"
    "password is saved encrypted with it.\n";

using numira::ErrorCode;
using numira::Variant;

// A number as Python's repr() writes a float: the shortest digits that
// read back, fixed notation for exponents from -4 to 15 (with ".0" for
// whole numbers), scientific notation otherwise.
std::string NumberRepr(double value) {
  // NaN and infinities get fixed words before the digit handling, which expects a mantissa and an
  // exponent.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Scientific format without a precision yields the shortest digits that read back, e.g. -1234.5
  // gives "-1.2345e+03".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::scientific);
  std::string sci(buffer, end);  // "-1.2345e+03"
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  int exponent = std::stoi(sci.substr(e + 1));
  // Drops the point from the mantissa: "1.2345" becomes "12345", with exponent 3.
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent < 16) {
    // A negative exponent puts zeros after "0.": 0.00012 is "1.2e-04", so digits "12" and exponent
    // -4 give "0." + "000" + "12".
    if (exponent < 0) {
      out +=
          "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
      out +=
          digits +
          std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0') +
          ".0";
    } else {
      // Otherwise the point goes after exponent + 1 digits: 12.5 is "125" with exponent 1, giving
      // "12.5".
      out += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
             digits.substr(static_cast<size_t>(exponent) + 1);
    }
    return out;
  }
  // Outside the fixed range the result is scientific with at least two exponent digits: 1.5e-7
  // prints as "1.5e-07", 1e20 as "1e+20".
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+',
                std::abs(exponent));
  return out + exp;
}

// Escapes backslash, newline and tab so that each value stays one field on one output line.
// Working byte by byte on UTF-8 is sound because these ASCII bytes never occur inside a multi-byte
// sequence.
std::string Escaped(std::u16string_view text) {
  std::string out;
  for (char c : numira::ToUtf8(text)) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Kind and value text of a computed value; false for an empty one.
bool Describe(const Variant& value, char* kind, std::string* text) {
  switch (value.type()) {
    // Empty and null values make the caller skip the position.
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      return false;
    case Variant::Type::kString:
      *kind = 's';
      *text = Escaped(value.AsString());
      return true;
    case Variant::Type::kBoolean:
      *kind = 'b';
      *text = value.AsBoolean() ? "TRUE" : "FALSE";
      return true;
    case Variant::Type::kError:
      *kind = 'e';
      *text = numira::ToUtf8(numira::EnglishErrorText(value.AsError()));
      return true;
    default:
      *kind = 'n';
      *text = NumberRepr(value.ToDouble());
      return true;
  }
}

// Prints one tab-separated line per non-empty position of each sheet, in row-major order.
void Dump(numira::Workbook& book) {
  numira::FormatSettings file_syntax;
  numira::Recalculator& controller = *book.recalculator();
  for (int s = 0; s < book.sheet_count(); ++s) {
    numira::Sheet* sheet = book.sheet(s);
    std::string sheet_name = numira::ToUtf8(sheet->Caption());
    // Cells, and the positions array formulas fill.
    std::vector<std::pair<int32_t, int32_t>> positions;
    // Starts with every cell the sheet holds, taken row by row.
    for (numira::SheetItem* item : sheet->rows().list().items()) {
      auto* row = static_cast<numira::Row*>(item);
      for (numira::Cell* cell : row->cells().items())
        positions.emplace_back(row->index(), cell->ColumnIndex());
    }
    // Adds each position an array formula's area covers, since those can show values without any
    // cell of their own.
    for (numira::Formula* f : sheet->array_formulas()) {
      numira::CellArea area;
      if (!numira::FormulaArrayArea(f, &area)) continue;
      area = area.Clamped();
      // Skips areas larger than 1 << 22 = 4,194,304 cells, keeping the position list bounded.
      if (static_cast<int64_t>(area.Width()) * area.Height() > (1 << 22))
        continue;
      for (int32_t r = area.top; r <= area.bottom; ++r) {
        for (int32_t c = area.left; c <= area.right; ++c)
          positions.emplace_back(r, c);
      }
    }
    // A cell can also lie in an array area, so sorting by (row, column) and dropping duplicates
    // prints each position once, row by row.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()),
                    positions.end());
    {
      for (auto [r, c] : positions) {
        numira::Cell* cell = sheet->cell(r, c);
        Variant value;
        std::string formula;
        if (numira::Formula* f = cell ? cell->GetFormula() : nullptr) {
          value = numira::FormulaResultValue(f);
          // A formula with an empty result prints as the number 0.
          if (value.IsEmpty()) value = Variant(0.0);
          formula = numira::ToUtf8(f->AsText(file_syntax));
        } else if (cell == nullptr || cell->IsBlank()) {
          numira::Formula* array = sheet->array_formulas().empty()
                                       ? nullptr
                                       : controller.ArrayFormulaAt(sheet, r, c);
          if (array == nullptr) continue;
          value = controller.ReadArrayElement(array, r, c);
        } else {
          value = cell->GetVariant();
        }
        char kind;
        std::string text;
        if (!Describe(value, &kind, &text)) continue;
        // The number format comes from the style at the position, so array elements without a cell
        // get a format code too.
        std::string format =
            numira::ToUtf8(sheet->GetCellStyle(r, c)->format()->code);
        // Row indexes are zero-based, so row index 0 prints as row 1.
        std::printf("%s\t%s%d\t%c\t%s\t%s\t%s\n", sheet_name.c_str(),
                    numira::ToUtf8(numira::ColumnName(c)).c_str(), r + 1, kind,
                    text.c_str(), formula.c_str(), format.c_str());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const numira::RegionalSettings* regional = nullptr;
  std::string password_file;
  // Consumes leading option pairs; either option may repeat, and the last one given wins. An
  // option without its value stops the loop and is then treated as the command.
  while (args.size() >= 2 &&
         (args[0] == "--regional" || args[0] == "--password-file")) {
    if (args[0] == "--password-file") {
      password_file = args[1];
    } else {
      regional = numira::RegionalSettings::ByName(args[1]);
      if (regional == nullptr) {
        std::fprintf(stderr,
                     "numira-cli: unknown regional settings \"%s\" (use "
                     "it-IT or en-US)\n",
                     args[1].c_str());
        return 2;
      }
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& command = args[0];
  if (command == "--version") {
    std::printf("numira-cli %s\n", NUMIRA_VERSION);
    return 0;
  }
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The password is read only after --version and --help, so those never touch the file, the
  // standard input or the environment.
  std::u16string password;
  std::string password_error;
  if (!numira::ReadCliPassword(password_file, &password, &password_error)) {
    std::fprintf(stderr, "numira-cli: %s\n", password_error.c_str());
    return 2;
  }
  if (command == "compose") {
    // Compose checks its own argument count.
    int status = numira::RunComposeCommand({args.begin() + 1, args.end()},
                                           regional, password);
    numira::WipePassword(password);
    return status;
  }
  // Dump takes exactly one file and convert exactly two; any other count is a usage error with
  // status 2.
  bool dump = command == "dump" && args.size() == 2;
  bool convert = command == "convert" && args.size() == 3;
  if (!dump && !convert) {
    if (command == "dump" || command == "convert") {
      std::fprintf(stderr, "numira-cli: wrong arguments for \"%s\"\n\n%s",
                   command.c_str(), kUsage);
    } else {
      std::fprintf(stderr, "numira-cli: unknown command \"%s\"\n\n%s",
                   command.c_str(), kUsage);
    }
    return 2;
  }
  if (regional) numira::SetUserSettings(*regional);
  numira::TranslateCoreTexts();
  numira::RegisterStandardFileFormats();
  try {
    numira::Workbook book;
    book.SetFilePassword(password);
    // The local copy is wiped as soon as the workbook has it.
    numira::WipePassword(password);
    book.LoadFromFile(args[1]);
    // Only a save needs the password, to encrypt the copy with it.
    if (dump) book.SetFilePassword({});
    for (const std::u16string& warning : book.LoadWarnings()) {
      std::fprintf(stderr, "numira-cli: %s: %s\n", args[1].c_str(),
                   numira::ToUtf8(warning).c_str());
    }
    if (dump) {
      Dump(book);
    } else {
      book.SaveToFile(args[2]);
    }
  } catch (const numira::Error& e) {
    std::fprintf(stderr, "numira-cli: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "numira-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}
