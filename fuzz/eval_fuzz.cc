// Fuzzes the evaluation of worksheet function calls. The input is read as
// choices, not as text: after an options byte, the bytes pick a registered
// function, an argument count and each argument's shape (constants, cells,
// areas, 3-D areas, array constants, lists, expressions, nested calls), so
// every input reaches a function call at once; the bytes left fill a small
// sheet (numbers, texts, booleans, errors, blanks, formulas). The call is typed
// into a cell in the workbook's syntax and evaluated as an ordinary formula
// and, when the options byte says so, as an array formula. Any call must end in
// a value or an error value: no crash, no undefined behaviour, no leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formula/evaluator.h"
#include "formula/formula.h"
#include "formula/function_repository.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// Hands out the input's bytes; past the end, zeros.
class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Below(int n) { return n <= 1 ? 0 : Byte() % n; }
  bool AtEnd() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

constexpr const char16_t* kNumbers[] = {
    u"0",         u"1",       u"-1",     u"2",          u"0,5",
    u"-2,5",      u"3",       u"10",     u"255",        u"256",
    u"1E+308",    u"-1E+308", u"1E-300", u"44000",      u"2958466",
    u"-0,000001", u"1000000", u"65536",  u"4294967296", u"0,999999999",
    u"100",       u"7",       u"1,5",    u"36"};
constexpr const char16_t* kTexts[] = {
    u"\"\"",      u"\"testo\"", u"\"3\"",   u"\"-2,5\"",       u"\"1/1/2020\"",
    u"\"12:30\"", u"\"VERO\"",  u"\"<>a\"", u"\">=2\"",        u"\"*\"",
    u"\"?a~*\"",  u"\"a*b?\"",  u"\"A1\"",  u"\"Dati!A1:B2\"", u"\"1E+400\"",
    u"\"  x  \"", u"\"àèìòù\"", u"\"=1\"",  u"\"#N/D\"",       u"\"A1:B\""};
constexpr const char16_t* kErrors[] = {
    u"#NULL!", u"#DIV/0!", u"#VALORE!", u"#RIF!", u"#NOME?", u"#NUM!", u"#N/D"};

// One cell of the sheet, from one byte.
void FillCell(Cell* cell, uint8_t b) {
  switch (b % 9) {
    case 0:
      break;  // blank
    case 1:
    case 2:
      cell->SetFloat((static_cast<int>(b) - 128) / 4.0);
      break;
    case 3:
      cell->SetString(b & 16 ? u"testo" : u"2");
      break;
    case 4:
      cell->SetBoolean(b & 16);
      break;
    case 5:
      cell->SetErrorCode(static_cast<ErrorCode>(1 + b / 9 % 7));
      break;
    case 6:
      cell->EnterText(b & 16 ? u"=A1*2" : u"=1/0");
      break;
    case 7:
      cell->SetString(u"");
      break;
    default:
      cell->SetFloat(44000 + b);
      break;
  }
}

std::u16string Column(int c) { return std::u16string(1, u'A' + c); }
std::u16string CellName(int row, int column) {
  return Column(column) + FromUtf8(std::to_string(row + 1));
}

class CallWriter {
 public:
  // `whole_lines`: whole columns and rows may be arguments (not in array
  // formulas, where each of their million cells would be a call).
  CallWriter(Choices* in, const std::vector<const FunctionInfo*>* functions,
             bool whole_lines)
      : in_(*in), functions_(*functions), whole_lines_(whole_lines) {}

  std::u16string Call(int depth) {
    const FunctionInfo& f =
        *functions_[(in_.Byte() << 8 | in_.Byte()) % functions_.size()];
    int count;
    uint8_t b = in_.Byte();
    if (b < 240) {
      count = b % 8;
    } else if (b < 250) {
      count = 30;
    } else {
      count = 255;
    }
    std::u16string text = f.name + u"(";
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += u';';
      // Long lists repeat cheap arguments past the first few.
      text += i < 8 ? Argument(depth) : u"1";
    }
    return text + u")";
  }

 private:
  std::u16string Area() {
    int top = in_.Below(8), left = in_.Below(5);
    int bottom = top + in_.Below(8 - top), right = left + in_.Below(5 - left);
    return CellName(top, left) + u":" + CellName(bottom, right);
  }

  std::u16string ArrayConstant() {
    int rows = 1 + in_.Below(3), columns = 1 + in_.Below(3);
    std::u16string text = u"{";
    for (int r = 0; r < rows; ++r) {
      if (r > 0) text += u':';
      for (int c = 0; c < columns; ++c) {
        if (c > 0) text += u';';
        switch (in_.Below(4)) {
          case 0:
            text += kTexts[in_.Below(std::size(kTexts))];
            break;
          case 1:
            text += in_.Byte() & 1 ? u"VERO" : u"FALSO";
            break;
          case 2:
            // The parser takes an error before the row separator for part
            // of a range: keep errors off the ends of inner rows.
            if (c + 1 < columns || r + 1 == rows) {
              text += kErrors[in_.Below(std::size(kErrors))];
              break;
            }
            [[fallthrough]];
          default:
            text += kNumbers[in_.Below(std::size(kNumbers))];
        }
      }
    }
    return text + u"}";
  }

  std::u16string Argument(int depth) {
    switch (in_.Below(21)) {
      case 0:
      case 1:
        return kNumbers[in_.Below(std::size(kNumbers))];
      case 2:
        return kTexts[in_.Below(std::size(kTexts))];
      case 3:
        return in_.Byte() & 1 ? u"VERO" : u"FALSO";
      case 4:
        return kErrors[in_.Below(std::size(kErrors))];
      case 5:
        return u"Z99";  // an empty cell
      case 6:
        return u"";  // omitted
      case 7:
      case 8:
        return CellName(in_.Below(8), in_.Below(5));
      case 9:
      case 10:
        return Area();
      case 11: {
        std::u16string a = Area();
        return u"Dati!" + a;
      }
      case 12:
        return ArrayConstant();
      case 13:
        return u"(" + Area() + u";" + CellName(in_.Below(8), in_.Below(5)) +
               u")";
      case 14:
        return Area() + u"*2";  // an array in array formulas
      case 15:
        if (!whole_lines_) return Area();
        return in_.Byte() & 1 ? u"A:A" : u"2:2";
      case 16:
        return u"-" + CellName(in_.Below(8), in_.Below(5));
      case 17:
        return u"Dati!" + CellName(in_.Below(3), in_.Below(2));
      case 18:
        // The formula's own cell (F10), alone or in an area: circular.
        return in_.Byte() & 1 ? u"F10" : u"E9:F11";
      case 19:
        // A computed reference; its texts can name whole rows ("12:30").
        if (!whole_lines_) return Area();
        return u"INDIRETTO(" +
               std::u16string(kTexts[in_.Below(std::size(kTexts))]) + u")";
      default:
        if (depth < 3) return Call(depth + 1);
        return u"MATR.TRASPOSTA(" + Area() + u")";
    }
  }

  Choices& in_;
  const std::vector<const FunctionInfo*>& functions_;
  bool whole_lines_;
};

// A value or an error value: a known error code, a finite number. Anything
// else stops the run.
void CheckValue(const Variant& v) {
  bool ok = true;
  if (v.IsError()) {
    ok = ok && v.AsError() != ErrorCode::kNone &&
         static_cast<int>(v.AsError()) < kErrorCodeCount;
  }
  if (v.type() == Variant::Type::kFloat) ok = ok && std::isfinite(v.ToDouble());
  if (!ok) __builtin_trap();
}

void CheckResult(const FormulaValue& r) {
  CheckValue(r.value);
  if (!r.array) return;
  for (int32_t row = 0; row < r.array->rows(); ++row) {
    for (int32_t column = 0; column < r.array->columns(); ++column) {
      CheckValue(r.array->At(row, column));
    }
  }
}

}  // namespace
}  // namespace numira

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace numira;
  if (size > 512) return 0;
  static ScopedRegionalSettings* italian =
      new ScopedRegionalSettings(RegionalSettings::Italian());
  static bool translated = (TranslateCoreTexts(), true);
  (void)italian;
  (void)translated;
  // Mostly implemented functions; now and then one known by name only.
  static const std::vector<const FunctionInfo*>* implemented = [] {
    auto* list = new std::vector<const FunctionInfo*>;
    for (const auto& r : FunctionsRepository::Instance().records())
      if (r->proc != nullptr) list->push_back(r.get());
    return list;
  }();
  static const std::vector<const FunctionInfo*>* all = [] {
    auto* list = new std::vector<const FunctionInfo*>;
    for (const auto& r : FunctionsRepository::Instance().records())
      if (r->name_resource != 0) list->push_back(r.get());
    return list;
  }();

  Choices in(data, size);
  uint8_t options = in.Byte();
  Workbook book;
  Sheet* sheet = book.sheet(0);
  Sheet* other = book.AppendSheet(u"Dati");
  other->CreateCell(0, 0)->SetFloat(5);
  other->CreateCell(1, 0)->SetString(u"a");
  other->CreateCell(0, 1)->SetBoolean(true);
  other->CreateCell(1, 1)->SetErrorCode(ErrorCode::kValue);
  other->CreateCell(2, 1)->SetFloat(7);
  bool as_array = options & 0x10;
  CallWriter writer(&in, (options & 0x0F) == 0 ? all : implemented, !as_array);
  std::u16string text = u"=" + writer.Call(0);
  // A1:E8 from the bytes the call left, one a cell; past the end, a fixed
  // mixture of every kind.
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 5; ++c) {
      uint8_t b =
          in.AtEnd() ? static_cast<uint8_t>((r * 5 + c) * 29 + 1) : in.Byte();
      if (b % 9 != 0) FillCell(sheet->CreateCell(r, c), b);
    }
  }
  // EVAL_FUZZ_PRINT=1 shows the formula of each input (to replay a finding).
  static const bool print = std::getenv("EVAL_FUZZ_PRINT") != nullptr;
  if (print) std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
  Cell* cell = sheet->CreateCell(9, 5);  // F10
  cell->EnterText(text);
  cell->GetText();
  Formula* f = cell->GetFormula();
  if (f == nullptr) return 0;
  if (f->HasSyntaxError()) __builtin_trap();  // the writer's fault
  CheckResult(f->Result());
  if (as_array) {
    int columns = 1 + (options >> 5 & 3), rows = 1 + (options >> 7);
    f->SetArrayArea(columns, rows);
    book.Recalculate();
    CheckResult(f->Result());
    CheckValue(
        f->ValueAt(f->AnchorRow() + rows - 1, f->AnchorColumn() + columns - 1));
  }
  return 0;
}
