// Decoding BIFF8 expressions into formula text. A stack of operand texts,
// each with the binding strength of its outermost operator, so that an
// operand is bracketed only where the text would otherwise read otherwise.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/ole/le_bytes.h"
#include "formats/xls/biff_formula.h"
#include "formats/xls/biff_functions.h"
#include "formula/formula.h"
#include "formula/function_repository.h"
#include "model/format_settings.h"
#include "model/table_items.h"
#include "platform/convert.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace numira {
namespace {

// Operator strengths: a higher number binds tighter. A bare operand gets 10, above the fixed
// strengths 6 to 9 set below, so it is never bracketed. A union gets 0, so it is bracketed in any
// operator or argument position.
constexpr int kOperandStrength = 10;
constexpr int kUnionStrength = 0;

// An operand's text, plus the strength of its outermost operator. A parent operator compares that
// strength with its own to decide whether the text needs brackets.
struct Operand {
  std::u16string text;
  int strength = kOperandStrength;
};

// Thrown to give up on an expression.
struct Undecodable {};

// A table indexed by function number, built once on first use. Where the repository holds several
// records for one number, the first one listed wins. Number 255 is left empty because the
// variable-call case treats it as an add-in call. Numbers of 512 and above give nullptr.
const FunctionInfo* FunctionOfNumber(uint16_t number) {
  static const std::array<const FunctionInfo*, 512> table = [] {
    std::array<const FunctionInfo*, 512> t{};
    for (const auto& r : FunctionsRepository::Instance().records()) {
      if (r->number < t.size() && r->number != 255 && !t[r->number])
        t[r->number] = r.get();
    }
    return t;
  }();
  return number < table.size() ? table[number] : nullptr;
}

// Tries 15, then 16, then 17 significant digits and keeps the first text that reads back as the
// same double. For example, 0.1 stops at 15 digits as "0.1". If no width round-trips, the 17-digit
// text is kept. Infinity and NaN abandon the whole expression.
std::u16string NumberText(double value) {
  if (!std::isfinite(value)) throw Undecodable();
  char buffer[40];
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return AsciiToUtf16(buffer);
}

// Wraps the text in double quotes and doubles each quote inside it, so a"b becomes "a""b".
std::u16string Quoted(std::u16string_view s) {
  std::u16string out = u"\"";
  for (char16_t c : s) {
    out.push_back(c);
    if (c == u'"') out.push_back(u'"');
  }
  return out + u"\"";
}

// Reads the tokens in postfix order. Each operand token pushes text, and each operator or call
// pops its operands and pushes the combined text. Any malformed input throws Undecodable.
class Decoder {
 public:
  Decoder(std::span<const uint8_t> bytes, std::span<const uint8_t> extra,
          const BiffDecodeContext& context)
      : bytes_(bytes), extra_(extra), context_(context) {}

  // The token loop advances pos_ past each code, and each handler advances it past that token's
  // data. A valid expression leaves exactly one operand. It goes through Argument, so a union at
  // the top level comes out bracketed.
  std::u16string Run() {
    while (pos_ < bytes_.size()) Token(bytes_[pos_++]);
    if (stack_.size() != 1) throw Undecodable();
    return Argument(stack_.back());
  }

 private:
  // Returns a pointer to n bytes at `at` in `from` and moves `at` past them. The bytes_ overload
  // uses pos_; array elements use extra_ with extra_pos_.
  const uint8_t* Take(std::span<const uint8_t> from, size_t& at, size_t n) {
    if (from.size() - at < n || at > from.size()) throw Undecodable();
    const uint8_t* p = from.data() + at;
    at += n;
    return p;
  }
  const uint8_t* Take(size_t n) { return Take(bytes_, pos_, n); }
  Operand Pop() {
    if (stack_.empty()) throw Undecodable();
    Operand o = std::move(stack_.back());
    stack_.pop_back();
    return o;
  }
  void Push(std::u16string text, int strength = kOperandStrength) {
    stack_.push_back({std::move(text), strength});
  }
  static std::u16string Bracketed(const Operand& o, bool wrap) {
    return wrap ? u"(" + o.text + u")" : o.text;
  }
  // Function arguments and the final result are separated by ",", which is also the union
  // operator's text. A union in either place must therefore be bracketed.
  static std::u16string Argument(const Operand& o) {
    return Bracketed(o, o.strength == kUnionStrength);
  }

  void Token(uint8_t code);
  void Binary(uint8_t code);
  void Unary(uint8_t code);
  void Attribute();
  void Call(const FunctionInfo* info, int count);
  void AddInCall(int count);
  void String();
  void Array();
  std::u16string ArrayElement(size_t& at);
  void Reference(uint8_t base, bool offsets);
  void Area(bool offsets);
  std::u16string Cell(uint16_t row, uint16_t column_field, bool offsets) const;
  std::u16string SheetPrefix();
  void Name(bool external);

  std::span<const uint8_t> bytes_;
  std::span<const uint8_t> extra_;
  // Read position in extra_. It is kept across tokens, so each array token reads the next block of
  // elements in turn.
  size_t extra_pos_ = 0;
  // A reference: the context must outlive the decoder. DecodeBiffFormula satisfies this by using
  // only a temporary decoder.
  const BiffDecodeContext& context_;
  size_t pos_ = 0;
  std::vector<Operand> stack_;
};

void Decoder::Token(uint8_t code) {
  // Folds each code of 0x40 to 0x7F onto 0x20 to 0x3F, so variants that differ only in bits 5 and
  // 6 share one case. For example, 0x44 and 0x64 both become 0x24.
  uint8_t base =
      code >= 0x20 ? static_cast<uint8_t>((code & 0x1F) | 0x20) : code;
  if (code >= 0x03 && code <= 0x11) return Binary(code);
  if (code >= 0x12 && code <= 0x14) return Unary(code);
  switch (base) {
    case 0x01:  // ptgExp inside a longer expression
      Take(4);
      return;
    // Pushes the top operand again inside brackets with operand strength, so its parent never
    // brackets it a second time.
    case 0x15:
      Push(u"(" + Pop().text + u")");
      return;
    // An empty operand stands for an omitted argument, so a call such as F(1,,2) keeps its empty
    // slot.
    case 0x16:
      Push(u"");
      return;
    case 0x17:
      return String();
    case 0x19:
      return Attribute();
    case 0x1C: {
      std::optional<ErrorCode> error = ErrorOfBiffByte(*Take(1));
      if (!error) throw Undecodable();
      Push(std::u16string(EnglishErrorText(*error)));
      return;
    }
    case 0x1D:
      Push(*Take(1) ? u"TRUE" : u"FALSE");
      return;
    case 0x1E:
      Push(IntegerToText(le::Get16(Take(2))));
      return;
    case 0x1F:
      Push(NumberText(le::GetDouble(Take(8))));
      return;
    case 0x20:
      return Array();
    case 0x21: {
      uint16_t number = le::Get16(Take(2));
      const FunctionInfo* info = FunctionOfNumber(number);
      // A negative count from the function table is taken to mean the function takes a variable
      // number of arguments. Such functions cannot use this fixed-count token, so the expression
      // is given up.
      int count = BiffFixedArgumentCount(number, info);
      if (info == nullptr || count < 0) throw Undecodable();
      return Call(info, count);
    }
    case 0x22: {
      // The argument count is the low 7 bits of its byte, and the function number is the low 15
      // bits of its 16-bit field.
      int count = *Take(1) & 0x7F;
      uint16_t number = le::Get16(Take(2)) & 0x7FFF;
      if (number == 255) return AddInCall(count);
      const FunctionInfo* info = FunctionOfNumber(number);
      if (info == nullptr) throw Undecodable();
      return Call(info, count);
    }
    case 0x23:
      return Name(false);
    case 0x39:
      return Name(true);
    case 0x24:
    case 0x2C:
    case 0x3A:
      return Reference(base, base == 0x2C);
    case 0x25:
    case 0x2D:
    case 0x3B:
      // The 3D area is read even when its sheet is unknown, so its 8 bytes are consumed and the
      // tokens after it stay aligned. Only then is its text replaced by #REF!.
      if (base == 0x3B) {
        std::u16string prefix = SheetPrefix();
        Area(false);
        stack_.back().text = prefix.empty()
                                 ? std::u16string(GetEnglishText(sErrorRef))
                                 : prefix + stack_.back().text;
        return;
      }
      return Area(base == 0x2D);
    case 0x26:  // ptgMemArea, ptgMemErr, ptgMemNoMem: the sub-expression
    case 0x27:  // that follows is read as ordinary tokens
    case 0x28:
      Take(6);
      return;
    case 0x29:  // ptgMemFunc, ptgMemAreaN, ptgMemNoMemN
    case 0x2E:
    case 0x2F:
      Take(2);
      return;
    case 0x2A:  // ptgRefErr
      Take(4);
      Push(std::u16string(GetEnglishText(sErrorRef)));
      return;
    case 0x2B:  // ptgAreaErr
      Take(8);
      Push(std::u16string(GetEnglishText(sErrorRef)));
      return;
    case 0x3C:  // ptgRefErr3d
      Take(6);
      Push(std::u16string(GetEnglishText(sErrorRef)));
      return;
    case 0x3D:  // ptgAreaErr3d
      Take(10);
      Push(std::u16string(GetEnglishText(sErrorRef)));
      return;
    default:
      // ptgTbl (data tables) and every unknown code.
      throw Undecodable();
  }
}

// kTexts follows the operator codes 0x03 to 0x11, so `code - 3` indexes both the text and
// FormulaOperator.
void Decoder::Binary(uint8_t code) {
  static const char16_t* const kTexts[] = {u"+", u"-",  u"*",  u"/", u"^",
                                           u"&", u"<",  u"<=", u"=", u">=",
                                           u">", u"<>", u" ",  u",", u":"};
  Operand right = Pop();
  Operand left = Pop();
  auto op = static_cast<FormulaOperator>(code - 3);
  if (op == FormulaOperator::kUnion) {
    // Bracketed wherever it could read as two arguments.
    Push(left.text + u"," + right.text, kUnionStrength);
    return;
  }
  // Range and intersection get fixed strengths of 9 and 8. The other operators take theirs from
  // OperatorPriority.
  int strength = op == FormulaOperator::kRange       ? 9
                 : op == FormulaOperator::kIntersect ? 8
                                                     : OperatorPriority(op);
  // The left side is bracketed only if it binds more weakly; the right side is also bracketed on a
  // tie, which keeps left-to-right grouping. For example, 1,2,3,minus,minus first pushes "2-3",
  // and the second minus then gives "1-(2-3)". The tokens 1,2,minus,3,minus give "1-2-3".
  Push(Bracketed(left, left.strength < strength) + kTexts[code - 3] +
           Bracketed(right, right.strength <= strength),
       strength);
}

// Unary plus and minus have strength 6 and percent has 7. A weaker operand is bracketed, so minus
// applied to "1+2" gives "-(1+2)".
void Decoder::Unary(uint8_t code) {
  Operand o = Pop();
  switch (code) {
    case 0x12:
      Push(u"+" + Bracketed(o, o.strength < 6), 6);
      return;
    case 0x13:
      Push(u"-" + Bracketed(o, o.strength < 6), 6);
      return;
    default:
      Push(Bracketed(o, o.strength < 7) + u"%", 7);
  }
}

// A 3-byte header of a flags byte and a 16-bit value. A choice is followed by (value+1) 2-byte
// entries, which are skipped. Flag 0x10 without 0x40 wraps the top operand in SUM(...). Every
// other attribute pushes and pops nothing.
void Decoder::Attribute() {
  const uint8_t* p = Take(3);
  uint8_t flags = p[0];
  uint16_t data = le::Get16(p + 1);
  if (flags & 0x04) {
    Take((size_t{data} + 1) * 2);  // the jump table of a choice
  } else if ((flags & 0x10) && !(flags & 0x40)) {
    Operand o = Pop();
    Push(u"SUM(" + Argument(o) + u")");
  }
}

// The top `count` operands are the arguments, the lowest on the stack being the first. With count
// 0 the call is "NAME()".
void Decoder::Call(const FunctionInfo* info, int count) {
  if (static_cast<size_t>(count) > stack_.size()) throw Undecodable();
  std::u16string args;
  for (size_t i = stack_.size() - count; i < stack_.size(); ++i) {
    if (i > stack_.size() - count) args += u",";
    args += Argument(stack_[i]);
  }
  stack_.resize(stack_.size() - count);
  Push(info->english + u"(" + args + u")");
}

// An add-in call: the function's name was pushed before its arguments.
void Decoder::AddInCall(int count) {
  if (count < 1 || static_cast<size_t>(count) > stack_.size())
    throw Undecodable();
  std::u16string args;
  // `count` includes the function name, which sits just below the arguments. The arguments
  // therefore start one slot above it, and the name is popped after they are cut off.
  size_t first = stack_.size() - count + 1;
  for (size_t i = first; i < stack_.size(); ++i) {
    if (i > first) args += u",";
    args += Argument(stack_[i]);
  }
  stack_.resize(first);
  std::u16string name = Pop().text;
  if (name.empty()) throw Undecodable();
  // A case-insensitive "_xlfn." prefix is dropped, but only when some name remains after it.
  if (name.size() > 6 && SameText(name.substr(0, 6), u"_xlfn."))
    name.erase(0, 6);
  Push(name + u"(" + args + u")");
}

// A length byte, then a flags byte whose bit 0 selects 2-byte characters. Without that bit, one
// byte per character goes through decode_8bit. Without decode_8bit, each byte is widened as it
// stands.
void Decoder::String() {
  size_t count = *Take(1);
  uint8_t flags = *Take(1);
  std::u16string text;
  if (flags & 1) {
    const uint8_t* p = Take(count * 2);
    for (size_t i = 0; i < count; ++i) text.push_back(le::Get16(p + 2 * i));
  } else {
    const uint8_t* p = Take(count);
    text = context_.decode_8bit
               ? context_.decode_8bit(std::span<const uint8_t>(p, count))
               : std::u16string(p, p + count);
  }
  Push(Quoted(text));
}

// The 7 bytes in the token are skipped. The array's size and values come from extra_: a column
// count byte and a 16-bit row count, each stored one less than the count.
void Decoder::Array() {
  Take(7);
  size_t& at = extra_pos_;
  size_t columns = size_t{*Take(extra_, at, 1)} + 1;
  size_t rows = size_t{le::Get16(Take(extra_, at, 2))} + 1;
  // Each element takes at least 9 bytes: the data bounds the count.
  if (rows * columns * 9 > extra_.size()) throw Undecodable();
  std::u16string text = u"{";
  for (size_t r = 0; r < rows; ++r) {
    // Rows are separated by ";" and the elements within a row by ",".
    if (r) text += u";";
    for (size_t c = 0; c < columns; ++c) {
      if (c) text += u",";
      text += ArrayElement(at);
    }
  }
  Push(text + u"}");
}

// Each element has a type byte, then data. Numbers, booleans, errors and empty elements take 8
// bytes; booleans and errors use only the first of those bytes. A string has a 16-bit length and a
// flags byte, then its characters.
std::u16string Decoder::ArrayElement(size_t& at) {
  uint8_t type = *Take(extra_, at, 1);
  switch (type) {
    case 0x00:
      Take(extra_, at, 8);
      return {};
    case 0x01:
      return NumberText(le::GetDouble(Take(extra_, at, 8)));
    case 0x02: {
      size_t count = le::Get16(Take(extra_, at, 2));
      uint8_t flags = *Take(extra_, at, 1);
      std::u16string s;
      const uint8_t* p = Take(extra_, at, (flags & 1) ? count * 2 : count);
      for (size_t i = 0; i < count; ++i)
        s.push_back((flags & 1) ? le::Get16(p + 2 * i) : p[i]);
      return Quoted(s);
    }
    case 0x04:
      return *Take(extra_, at, 8) ? u"TRUE" : u"FALSE";
    case 0x10: {
      std::optional<ErrorCode> error = ErrorOfBiffByte(*Take(extra_, at, 8));
      if (!error) throw Undecodable();
      return std::u16string(EnglishErrorText(*error));
    }
    default:
      throw Undecodable();
  }
}

// A cell: absolute fields as they are; relative ones as they are in cell
// formulas, or as offsets from the anchor in shared formulas (wrapping
// round the grid as the format does).
std::u16string Decoder::Cell(uint16_t row, uint16_t column_field,
                             bool offsets) const {
  // The relative flags live in the top two bits of the column field; the column itself is in the
  // low 14 bits.
  bool row_relative = column_field & 0x8000;
  bool column_relative = column_field & 0x4000;
  int32_t r = row, c = column_field & 0x3FFF;
  // In offset form the row is a signed 16-bit offset and the column a signed 8-bit offset, added
  // to the anchor and wrapped. For example, anchor column 0 with low byte 0xFF gives (0-1)&0xFF =
  // 255, the last column. Anchor row 10 with row 0xFFFF gives row 9, shown as "10".
  if (offsets && row_relative)
    r = (context_.anchor_row + static_cast<int16_t>(row)) & 0xFFFF;
  if (offsets && column_relative) {
    c = (context_.anchor_column + static_cast<int8_t>(column_field & 0xFF)) &
        0xFF;
  }
  if (c > 255) throw Undecodable();
  return (column_relative ? u"" : u"$") + ColumnName(c) +
         (row_relative ? u"" : u"$") + IntegerToText(int64_t{r} + 1);
}

// Reads the 2-byte sheet index. It returns empty when there is no callback or the sheet is
// unknown, and callers show such a reference as #REF!.
std::u16string Decoder::SheetPrefix() {
  uint16_t index = le::Get16(Take(2));
  if (!context_.sheet_prefix) return {};
  return context_.sheet_prefix(index).value_or(u"");
}

void Decoder::Reference(uint8_t base, bool offsets) {
  std::u16string prefix;
  if (base == 0x3A) {
    prefix = SheetPrefix();
    // The 4 cell bytes are still consumed so the following tokens stay aligned.
    if (prefix.empty()) {
      Take(4);
      Push(std::u16string(GetEnglishText(sErrorRef)));
      return;
    }
  }
  const uint8_t* p = Take(4);
  Push(prefix + Cell(le::Get16(p), le::Get16(p + 2), offsets));
}

// Areas without offsets that cover rows 0 to 0xFFFF print as whole columns, such as "A:C". Areas
// from column 0 to 0xFF print as whole rows, such as "2:5". Any other area is two cells joined by
// ":".
void Decoder::Area(bool offsets) {
  const uint8_t* p = Take(8);
  uint16_t row1 = le::Get16(p), row2 = le::Get16(p + 2);
  uint16_t col1 = le::Get16(p + 4), col2 = le::Get16(p + 6);
  auto column_text = [](uint16_t field) {
    return ((field & 0x4000) ? u"" : u"$") + ColumnName(field & 0xFF);
  };
  auto row_text = [](uint16_t row, uint16_t field) {
    return ((field & 0x8000) ? u"" : u"$") + IntegerToText(int64_t{row} + 1);
  };
  if (!offsets && row1 == 0 && row2 == 0xFFFF) {
    Push(column_text(col1) + u":" + column_text(col2));
  } else if (!offsets && (col1 & 0x3FFF) == 0 && (col2 & 0x3FFF) == 0xFF) {
    Push(row_text(row1, col1) + u":" + row_text(row2, col2));
  } else {
    Push(Cell(row1, col1, offsets) + u":" + Cell(row2, col2, offsets));
  }
}

// An external name starts with a 2-byte sheet index. Every name then has a 2-byte index and 2
// bytes that are skipped. An unknown or empty name text abandons the expression, since empty text
// would read as an omitted argument.
void Decoder::Name(bool external) {
  uint16_t sheet = 0;
  if (external) sheet = le::Get16(Take(2));
  uint16_t index = le::Get16(Take(2));
  Take(2);
  std::optional<std::u16string> text;
  if (external) {
    if (context_.external_name) text = context_.external_name(sheet, index);
  } else if (context_.name) {
    text = context_.name(index);
  }
  if (!text || text->empty()) throw Undecodable();
  Push(*text);
}

// Walks an expression as the decoder does, writing its shape.
class ShapeWriter {
 public:
  // Consumes the expression's bytes exactly as Decoder does, but fails by returning false rather
  // than throwing. It writes into the vector passed to it.
  ShapeWriter(std::span<const uint8_t> bytes, int32_t row, int32_t column,
              std::vector<uint8_t>* shape)
      : bytes_(bytes), row_(row), column_(column), shape_(*shape) {}

  bool Run() {
    // No token's shape is more than thrice its bytes (an area of 9 bytes
    // takes 22).
    shape_.resize(3 * bytes_.size());
    // Push, Copy and Component write through out_ without checking for room, so this up-front size
    // is what keeps them inside the buffer.
    out_ = shape_.data();
    while (pos_ < bytes_.size()) {
      if (!Token(bytes_[pos_++])) return false;
    }
    shape_.resize(out_ - shape_.data());
    return true;
  }

 private:
  void Push(uint8_t byte) { *out_++ = byte; }
  // Copies the next n bytes as they are.
  bool Copy(size_t n) {
    if (bytes_.size() - pos_ < n) return false;
    std::memcpy(out_, bytes_.data() + pos_, n);
    out_ += n;
    pos_ += n;
    return true;
  }
  // A row or column as Decoder::Cell reads it: its relative flag, then
  // the offset from the cell or the absolute index.
  void Component(bool relative, int32_t index, int32_t anchor) {
    Push(relative ? 1 : 0);
    // A relative component stores its offset from the cell. For example, a formula at row 5 that
    // refers to row 7 stores 2, and the same formula at row 6 referring to row 8 also stores 2, so
    // the two shapes match.
    le::Put32(out_, static_cast<uint32_t>(relative ? index - anchor : index));
    out_ += 4;
  }
  // Applies the same offset wrapping as Decoder::Cell, so a shared formula's offsets give the rows
  // and columns the decoder prints.
  bool Cell(uint16_t row, uint16_t column_field, bool offsets) {
    bool row_relative = column_field & 0x8000;
    bool column_relative = column_field & 0x4000;
    int32_t r = row, c = column_field & 0x3FFF;
    if (offsets && row_relative)
      r = (row_ + static_cast<int16_t>(row)) & 0xFFFF;
    if (offsets && column_relative)
      c = (column_ + static_cast<int8_t>(column_field & 0xFF)) & 0xFF;
    if (c > 255) return false;
    Component(row_relative, r, row_);
    Component(column_relative, c, column_);
    return true;
  }
  bool Reference(bool offsets) {
    if (bytes_.size() - pos_ < 4) return false;
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += 4;
    return Cell(le::Get16(p), le::Get16(p + 2), offsets);
  }
  // As Decoder::Area: whole columns, whole rows, or two cells.
  bool Area(bool offsets) {
    if (bytes_.size() - pos_ < 8) return false;
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += 8;
    uint16_t row1 = le::Get16(p), row2 = le::Get16(p + 2);
    uint16_t col1 = le::Get16(p + 4), col2 = le::Get16(p + 6);
    // A kind byte marks the form the decoder prints: 1 for whole columns, 2 for whole rows and 0
    // for two cells. Whole columns keep only the column components, and whole rows keep only the
    // rows with their flags from the column fields.
    if (!offsets && row1 == 0 && row2 == 0xFFFF) {
      Push(1);
      Component(col1 & 0x4000, col1 & 0xFF, column_);
      Component(col2 & 0x4000, col2 & 0xFF, column_);
      return true;
    }
    if (!offsets && (col1 & 0x3FFF) == 0 && (col2 & 0x3FFF) == 0xFF) {
      Push(2);
      Component(col1 & 0x8000, row1, row_);
      Component(col2 & 0x8000, row2, row_);
      return true;
    }
    Push(0);
    return Cell(row1, col1, offsets) && Cell(row2, col2, offsets);
  }

  // The code itself is written first, so the token types and their order are part of the shape.
  // Only references and areas are rewritten; every other token's data is copied as it is.
  bool Token(uint8_t code) {
    Push(code);
    uint8_t base =
        code >= 0x20 ? static_cast<uint8_t>((code & 0x1F) | 0x20) : code;
    // Operators and the bracket and missing-argument tokens carry no data.
    if (code >= 0x03 && code <= 0x16) return true;
    switch (base) {
      case 0x01:
      case 0x2A:
        return Copy(4);
      case 0x17: {
        if (bytes_.size() - pos_ < 2) return false;
        size_t count = bytes_[pos_];
        bool wide = bytes_[pos_ + 1] & 1;
        return Copy(2 + count * (wide ? 2 : 1));
      }
      case 0x19: {
        if (bytes_.size() - pos_ < 3) return false;
        bool choice = bytes_[pos_] & 0x04;
        size_t data = le::Get16(bytes_.data() + pos_ + 1);
        return Copy(3 + (choice ? (data + 1) * 2 : 0));
      }
      case 0x1C:
      case 0x1D:
        return Copy(1);
      case 0x1E:
      case 0x21:
      case 0x29:
      case 0x2E:
      case 0x2F:
        return Copy(2);
      case 0x1F:
      case 0x2B:
        return Copy(8);
      case 0x20:
        return Copy(7);
      case 0x22:
        return Copy(3);
      case 0x23:
      case 0x26:
      case 0x27:
      case 0x28:
      case 0x39:
      case 0x3C:
        // A name carries 4 bytes after its code and an external name 6. The memory tokens carry 6
        // bytes and the 3D cell error 6.
        return Copy(base == 0x23 ? 4 : 6);
      case 0x3D:
        return Copy(10);
      case 0x24:
      case 0x2C:
        return Reference(base == 0x2C);
      case 0x3A:
        // The 2-byte sheet index is copied as it is, so references to different sheets give
        // different shapes.
        return Copy(2) && Reference(false);
      case 0x25:
      case 0x2D:
        return Area(base == 0x2D);
      case 0x3B:
        return Copy(2) && Area(false);
      default:
        return false;
    }
  }

  std::span<const uint8_t> bytes_;
  int32_t row_, column_;
  std::vector<uint8_t>& shape_;
  uint8_t* out_ = nullptr;
  size_t pos_ = 0;
};

}  // namespace

// Codes with no byte here, kNull among them, give 0x00. ErrorOfBiffByte reads 0x00 back as kNull.
uint8_t BiffErrorByte(ErrorCode code) {
  switch (code) {
    case ErrorCode::kDiv0:
      return 0x07;
    case ErrorCode::kValue:
      return 0x0F;
    case ErrorCode::kRef:
      return 0x17;
    case ErrorCode::kName:
      return 0x1D;
    case ErrorCode::kNum:
      return 0x24;
    case ErrorCode::kNA:
      return 0x2A;
    default:
      return 0x00;
  }
}

std::optional<ErrorCode> ErrorOfBiffByte(uint8_t byte) {
  switch (byte) {
    case 0x00:
      return ErrorCode::kNull;
    case 0x07:
      return ErrorCode::kDiv0;
    case 0x0F:
      return ErrorCode::kValue;
    case 0x17:
      return ErrorCode::kRef;
    case 0x1D:
      return ErrorCode::kName;
    case 0x24:
      return ErrorCode::kNum;
    case 0x2A:
      return ErrorCode::kNA;
    default:
      return std::nullopt;
  }
}

// True for an expression of 1 to 5 bytes whose first byte is 0x01 or 0x02.
bool IsBiffFormulaReference(std::span<const uint8_t> expression) {
  return !expression.empty() && expression.size() <= 5 &&
         (expression[0] == 0x01 || expression[0] == 0x02);
}

std::optional<std::u16string> DecodeBiffFormula(
    std::span<const uint8_t> expression, std::span<const uint8_t> extra,
    const BiffDecodeContext& context) {
  // Undecodable from any depth of the decoder ends up here as nullopt; no partial text is
  // returned.
  try {
    return Decoder(expression, extra, context).Run();
  } catch (const Undecodable&) {
    return std::nullopt;
  }
}

bool BiffFormulaShape(std::span<const uint8_t> expression,
                      std::span<const uint8_t> extra, int32_t row,
                      int32_t column, std::vector<uint8_t>* shape) {
  if (!ShapeWriter(expression, row, column, shape).Run()) return false;
  // Array constants' elements follow the expression as they are.
  shape->push_back(0xFF);
  // The 0xFF separator comes before the extra bytes, so they cannot run into the token shape.
  shape->insert(shape->end(), extra.begin(), extra.end());
  return true;
}

}  // namespace numira
