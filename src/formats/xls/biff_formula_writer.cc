// Encoding a formula's token chain as BIFF8 bytes: each token's children
// first, then the token, so the chain comes out in postfix order.
#include <cmath>

#include "formats/ole/le_bytes.h"
#include "formats/xls/biff_formula.h"
#include "formats/xls/biff_functions.h"
#include "formula/formula.h"
#include "formula/function_repository.h"
#include "platform/variant.h"

namespace numira {
namespace {

// Class codes used throughout: 4 asks for a value and 2 for a reference, while a code with bit 3
// set (8 in Array) asks for an array.
constexpr int kValueClass = 4;
constexpr int kReferenceClass = 2;
// Function number that marks a call made by name rather than through the format's built-in
// function table.
constexpr uint16_t kAddInNumber = 255;
// Highest row and column a BIFF8 reference can hold, the bounds Row and Column check against and
// the far edge of a whole row or column.
constexpr int32_t kMaxRow = 65535;
constexpr int32_t kMaxColumn = 255;

// Writes one formula: Run walks the token tree once, appending token bytes to out_.tokens and
// array constants to out_.extra. Each token's span counts itself and everything nested under it,
// so its children sit at i+1 up to i+span and i += span steps to the next sibling.
class Encoder {
 public:
  Encoder(const Formula& formula, const BiffEncodeContext& context)
      : f_(formula),
        tokens_(formula.tokens()),
        context_(context),
        anchor_row_(formula.AnchorRow()),
        anchor_column_(formula.AnchorColumn()) {}

  // Run moves out_ away, so each Encoder serves a single call.
  BiffExpression Run() {
    // A cell formula's result must be a value; any other formula starts in reference class.
    int top = context_.cell_formula ? kValueClass : kReferenceClass;
    Chain(0, static_cast<uint32_t>(tokens_.size()), top);
    return std::move(out_);
  }

 private:
  // The token code with the operand class of a class code.
  uint8_t Classed(uint8_t base, int code) const {
    // Maps the class code to the two class bits, 1 reference, 2 value and 3 array. For example,
    // base 0x24 with code 4 gives cls 2 and byte 0x44, while code 2 leaves it at 0x24.
    int cls = (code & 8) ? 3 : (code & 0x0E) == 4 ? 2 : 1;
    // Inside an array formula, a value operand is promoted to array class.
    if (cls == 2 && f_.is_array()) cls = 3;
    return static_cast<uint8_t>((base & 0x9F) | (cls << 5));
  }
  void Byte(uint8_t b) { out_.tokens.push_back(b); }
  void Word(uint16_t w) { le::Append16(out_.tokens, w); }

  void Chain(uint32_t begin, uint32_t end, int code);
  void Operand(uint32_t i, int code);
  void Number(double value);
  void String(std::u16string_view text);
  void Call(uint32_t i, int code);
  void AddInCall(uint32_t i, std::u16string_view name, int code);
  void Arguments(uint32_t i, uint16_t number);
  void List(uint32_t i);
  void Array(uint32_t i, int code);
  void Reference(const FormulaReference& ref, int code);
  bool Row(const ReferenceComponent& c, bool first, uint16_t* field) const;
  bool Column(const ReferenceComponent& c, bool first, uint16_t* field) const;
  void RefError();
  void Name(std::u16string_view caption, const Sheet* sheet, int code);

  const Formula& f_;
  const std::vector<FormulaToken>& tokens_;
  const BiffEncodeContext& context_;
  // Anchor cell that Row and Column resolve relative components against.
  int32_t anchor_row_, anchor_column_;
  BiffExpression out_;
};

// A chain of one operand takes the class of its position; the operands of
// operators are values, except around the reference operators.
void Encoder::Chain(uint32_t begin, uint32_t end, int code) {
  // single means the range holds exactly one top-level token, such as a lone reference.
  bool single = begin < end && begin + tokens_[begin].span == end;
  bool reference_ops = true;
  // Only top-level tokens are scanned; the flag stays true when there are no operators, or when
  // every operator is range, union or intersect.
  for (uint32_t i = begin; i < end; i += tokens_[i].span) {
    if (tokens_[i].kind != TokenKind::kOperation) continue;
    FormulaOperator op = tokens_[i].op();
    if (op != FormulaOperator::kRange && op != FormulaOperator::kUnion &&
        op != FormulaOperator::kIntersect) {
      reference_ops = false;
    }
  }
  // In A1:B2 the operands keep the caller's class, while in A1+1 both become values.
  int operand_code = single || reference_ops ? code : kValueClass;
  for (uint32_t i = begin; i < end; i += tokens_[i].span) {
    const FormulaToken& t = tokens_[i];
    if (t.kind == TokenKind::kOperation) {
      if (t.op() == FormulaOperator::kParentheses) {
        Byte(0x15);
      } else {
        // The operator byte is the enum value plus 3, so FormulaOperator's order must follow the
        // format's operator codes.
        Byte(static_cast<uint8_t>(static_cast<int>(t.op()) + 3));
      }
      continue;
    }
    Operand(i, operand_code);
  }
}

void Encoder::Operand(uint32_t i, int code) {
  const FormulaToken& t = tokens_[i];
  switch (t.kind) {
    // Parentheses write their contents and then the 0x15 token, which keeps the postfix order.
    case TokenKind::kParentheses:
      Chain(i + 1, i + t.span, code);
      Byte(0x15);
      return;
    // A container only groups its contents, which are written with no token of their own.
    case TokenKind::kContainer:
      Chain(i + 1, i + t.span, code);
      return;
    case TokenKind::kString:
      return String(f_.strings()[t.index]);
    case TokenKind::kBoolean:
      Byte(0x1D);
      Byte(t.small ? 1 : 0);
      return;
    case TokenKind::kInteger:
      // Integers from 0 to 65535 fit the two-byte integer token; -1 or 70000 are written as an
      // eight-byte double.
      if (t.integer >= 0 && t.integer <= 0xFFFF) {
        Byte(0x1E);
        Word(static_cast<uint16_t>(t.integer));
      } else {
        Number(t.integer);
      }
      return;
    case TokenKind::kFloat:
    case TokenKind::kDateTime:
      return Number(t.number);
    case TokenKind::kCurrency:
      // Currency is held scaled by 10000, so 12345 is written as 1.2345.
      return Number(static_cast<double>(t.currency) / 10000.0);
    case TokenKind::kError:
      Byte(0x1C);
      Byte(BiffErrorByte(static_cast<ErrorCode>(t.small)));
      return;
    case TokenKind::kNull:
      Byte(0x16);
      return;
    case TokenKind::kList:
      return List(i);
    case TokenKind::kArray:
      return Array(i, code);
    case TokenKind::kFunction:
      return Call(i, code);
    case TokenKind::kUnknownFunction:
      return AddInCall(i, f_.strings()[t.index], code);
    case TokenKind::kDefinedName: {
      const Sheet* sheet = nullptr;
      // small marks a sheet-qualified name whose qualifier sits in refs()[count]; a link that is
      // not a single sheet falls back to the formula's own sheet.
      if (t.small) {
        const SheetLink& link = f_.refs()[t.count].link1;
        if (link.kind == SheetLink::kSheet) sheet = link.sheet;
      }
      return Name(f_.strings()[t.index], sheet ? sheet : f_.sheet(), code);
    }
    case TokenKind::kReference:
      return Reference(f_.refs()[t.index], code);
    default:
      // A name no one defined: it can only give #NAME?.
      Byte(0x1C);
      Byte(BiffErrorByte(ErrorCode::kName));
      return;
  }
}

void Encoder::Number(double value) {
  Byte(0x1F);
  le::AppendDouble(out_.tokens, value);
}

void Encoder::String(std::u16string_view text) {
  // The length is one byte, so text past 255 characters is cut; the flag byte 1 says each
  // character follows as two bytes.
  size_t count = std::min<size_t>(text.size(), 255);
  Byte(0x17);
  Byte(static_cast<uint8_t>(count));
  Byte(1);
  for (size_t k = 0; k < count; ++k) Word(text[k]);
}

void Encoder::Arguments(uint32_t i, uint16_t number) {
  const FormulaToken& head = tokens_[i];
  int position = 0;
  // Only container children are arguments; other children are skipped and do not advance position.
  for (uint32_t k = i + 1; k < i + head.span; k += tokens_[k].span) {
    if (tokens_[k].kind != TokenKind::kContainer) continue;
    // A function called by name takes every argument as a value, while built-ins ask the table for
    // each position.
    int code = number == kAddInNumber ? kValueClass
                                      : BiffArgumentClass(number, position);
    Chain(k + 1, k + tokens_[k].span, code);
    ++position;
  }
}

void Encoder::Call(uint32_t i, int code) {
  const FormulaToken& t = tokens_[i];
  const FunctionInfo* info = t.function;
  uint16_t number = info->number;
  if (number == kAddInNumber) return AddInCall(i, info->english, code);
  // Arguments are written first and the call token after them, as postfix order needs.
  Arguments(i, number);
  int count = t.count;
  // A fixed-count function called with its fixed count gets the short 0x21 token with the number
  // alone. Any other count, or a variable-count function (-1), gets 0x22 with a count byte.
  if (BiffFixedArgumentCount(number, info) == count) {
    Byte(Classed(0x21, code));
    Word(number);
  } else {
    Byte(Classed(0x22, code));
    // The count keeps its low seven bits and the number its low fifteen.
    Byte(static_cast<uint8_t>(count & 0x7F));
    Word(number & 0x7FFF);
  }
}

// The format calls the functions its table lacks by name: a NAME that
// names the function, the arguments, then the call with number 255.
void Encoder::AddInCall(uint32_t i, std::u16string_view name, int code) {
  // 1-based index of the NAME record for this function; with no lookup, or a result of 0 or less,
  // the field becomes 0xFFFF.
  int index =
      context_.function_name_index ? context_.function_name_index(name) : 0;
  Byte(0x23);
  Word(static_cast<uint16_t>(index > 0 ? index : 0xFFFF));
  Word(0);
  Arguments(i, kAddInNumber);
  Byte(Classed(0x22, code));
  // The name token counts as an argument, so a call with two arguments writes 3.
  Byte(static_cast<uint8_t>((tokens_[i].count + 1) & 0x7F));
  Word(kAddInNumber);
}

// A list outside a call is a union of its elements.
void Encoder::List(uint32_t i) {
  const FormulaToken& head = tokens_[i];
  bool first = true;
  for (uint32_t k = i + 1; k < i + head.span; k += tokens_[k].span) {
    if (tokens_[k].kind != TokenKind::kContainer) continue;
    // Each element is written as a reference, and every one after the first is followed by the
    // union operator 0x10. So A,B,C comes out as A B 0x10 C 0x10.
    Chain(k + 1, k + tokens_[k].span, kReferenceClass);
    if (!first) Byte(0x10);
    first = false;
  }
}

void Encoder::Array(uint32_t i, int code) {
  const FormulaToken& head = tokens_[i];
  // Starts with one row; each row separator opens another, and each container is one element of
  // the current row.
  std::vector<std::vector<uint32_t>> rows(1);
  for (uint32_t k = i + 1; k < i + head.span; k += tokens_[k].span) {
    if (tokens_[k].kind == TokenKind::kRowSeparator) {
      rows.emplace_back();
    } else if (tokens_[k].kind == TokenKind::kContainer) {
      rows.back().push_back(k);
    }
  }
  size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  // An empty array, more than 256 columns or more than 65536 rows cannot be stored, so #REF! is
  // written instead.
  if (columns == 0 || columns > 256 || rows.size() > 65536) {
    RefError();
    return;
  }
  // A value position asks for code 8 so the constant gets array class.
  Byte(Classed(0x20, code == kValueClass ? 8 : code));
  // Seven zero bytes fill the token's body, and the values go to out_.extra.
  out_.tokens.insert(out_.tokens.end(), 7, 0);
  std::vector<uint8_t>& x = out_.extra;
  // Both sizes are stored minus one, and shorter rows are padded up to the longest. For example, 3
  // rows of 2 columns write 1 and then 2.
  le::Append8(x, static_cast<uint8_t>(columns - 1));
  le::Append16(x, static_cast<uint16_t>(rows.size() - 1));
  for (const auto& row : rows) {
    for (size_t c = 0; c < columns; ++c) {
      const FormulaToken* e = nullptr;
      // e is the first token inside the element's container, or null for padding and empty
      // elements.
      if (c < row.size() && tokens_[row[c]].span > 1) e = &tokens_[row[c] + 1];
      bool negative = false;
      // An element that is a value followed by unary minus (span 3) is a negated literal such as
      // {-2}; the sign is applied only in the number branch.
      if (e && c < row.size() && tokens_[row[c]].span == 3 &&
          e[1].kind == TokenKind::kOperation &&
          e[1].op() == FormulaOperator::kUnaryMinus) {
        negative = true;
      }
      if (e == nullptr) {
        // Each element starts with a type byte: 0 empty, 1 number, 2 string, 4 boolean, 0x10
        // error. All but strings then take eight bytes.
        le::Append8(x, 0);
        le::Append64(x, 0);
      } else if (e->kind == TokenKind::kString) {
        const std::u16string& s = f_.strings()[e->index];
        le::Append8(x, 2);
        le::Append16(x, static_cast<uint16_t>(std::min<size_t>(s.size(), 255)));
        le::Append8(x, 1);
        for (size_t k = 0; k < s.size() && k < 255; ++k) le::Append16(x, s[k]);
      } else if (e->kind == TokenKind::kBoolean) {
        le::Append8(x, 4);
        le::Append64(x, e->small ? 1 : 0);
      } else if (e->kind == TokenKind::kError) {
        le::Append8(x, 0x10);
        le::Append64(x, BiffErrorByte(static_cast<ErrorCode>(e->small)));
      } else {
        // Integers and currency (divided by 10000) become doubles; any other kind is read from
        // number.
        double v = e->kind == TokenKind::kInteger    ? e->integer
                   : e->kind == TokenKind::kCurrency ? e->currency / 10000.0
                                                     : e->number;
        le::Append8(x, 1);
        le::AppendDouble(x, negative ? -v : v);
      }
    }
  }
}

bool Encoder::Row(const ReferenceComponent& c, bool first,
                  uint16_t* field) const {
  // An invalid component fails, and Reference then writes #REF!.
  if (c.invalid()) return false;
  // A whole column's rows reach from 0 to kMaxRow, so the first bound writes 0 and the second
  // 65535.
  if (c.whole()) {
    *field = first ? 0 : kMaxRow;
    return true;
  }
  // Resolved against the anchor; a relative row that lands above 0 or past 65535 fails.
  int32_t row = c.Effective(anchor_row_);
  if (row < 0 || row > kMaxRow) return false;
  *field = static_cast<uint16_t>(row);
  return true;
}

bool Encoder::Column(const ReferenceComponent& c, bool first,
                     uint16_t* field) const {
  if (c.invalid()) return false;
  if (c.whole()) {
    *field = first ? 0 : kMaxColumn;
    return true;
  }
  // Same rules as Row with 255 as the last column, so a relative column landing at 256 fails.
  int32_t column = c.Effective(anchor_column_);
  if (column < 0 || column > kMaxColumn) return false;
  *field = static_cast<uint16_t>(column);
  return true;
}

void Encoder::RefError() {
  Byte(0x1C);
  Byte(BiffErrorByte(ErrorCode::kRef));
}

void Encoder::Reference(const FormulaReference& ref, int code) {
  // A sheet index comes only from a single-sheet link, and only when the context can look it up;
  // otherwise it stays -1.
  int sheet = -1;
  if (ref.link1.kind == SheetLink::kSheet && context_.sheet_index)
    sheet = context_.sheet_index(ref.link1.sheet);
  // Any sheet link makes the reference 3D, so a 3D link whose sheet did not resolve is refused
  // below.
  bool three_d = ref.link1.kind != SheetLink::kNone;
  uint16_t row1, col1, row2 = 0, col2 = 0;
  bool valid = (!three_d || sheet >= 0) && Row(ref.row1, true, &row1) &&
               Column(ref.column1, true, &col1);
  if (ref.is_area) {
    valid = valid && Row(ref.row2, false, &row2) &&
            Column(ref.column2, false, &col2);
  }
  // An out-of-range bound or an unknown sheet writes #REF! instead of a reference.
  if (!valid) return RefError();
  auto flags = [&](const ReferenceComponent& r, const ReferenceComponent& c) {
    uint16_t bits = 0;
    if (!context_.relative_flags) return bits;
    // Bit 15 marks a relative row and bit 14 a relative column; whole rows and columns are never
    // marked relative.
    if (!r.absolute() && !r.whole()) bits |= 0x8000;
    if (!c.absolute() && !c.whole()) bits |= 0x4000;
    return bits;
  };
  uint8_t base =
      three_d ? (ref.is_area ? 0x3B : 0x3A) : (ref.is_area ? 0x25 : 0x24);
  Byte(Classed(base, code));
  if (three_d) Word(static_cast<uint16_t>(sheet));
  if (ref.is_area) {
    Word(row1);
    Word(row2);
    Word(col1 | flags(ref.row1, ref.column1));
    Word(col2 | flags(ref.row2, ref.column2));
  } else {
    Word(row1);
    Word(col1 | flags(ref.row1, ref.column1));
  }
}

void Encoder::Name(std::u16string_view caption, const Sheet* sheet, int code) {
  int index = context_.name_index ? context_.name_index(caption, sheet) : 0;
  // Names go out in value or reference class, so an array request falls back to reference.
  Byte(Classed(0x23, code == kValueClass ? kValueClass : kReferenceClass));
  Word(static_cast<uint16_t>(index > 0 ? index : 0xFFFF));
  Word(0);
}

}  // namespace

// Builds a fresh Encoder for each formula.
BiffExpression EncodeBiffFormula(const Formula& formula,
                                 const BiffEncodeContext& context) {
  return Encoder(formula, context).Run();
}

}  // namespace numira
