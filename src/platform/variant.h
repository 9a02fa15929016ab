// Variant: the tagged value that cells, formulas and functions exchange, with
// one numeric rule everywhere (integers widen to doubles; booleans count as 1
// and 0 where a number is needed).
#ifndef NUMIRA_PLATFORM_VARIANT_H_
#define NUMIRA_PLATFORM_VARIANT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace numira {

// Formula error values: 0 means no error.
enum class ErrorCode : uint8_t {
  kNone = 0,
  kNull = 1,   // #NULL!
  kDiv0 = 2,   // #DIV/0!
  kValue = 3,  // #VALUE!
  kRef = 4,    // #REF!
  kName = 5,   // #NAME?
  kNum = 6,    // #NUM!
  kNA = 7,     // #N/A
};
constexpr int kErrorCodeCount = 8;

class Variant {
 public:
  enum class Type : uint8_t {
    kEmpty,  // a blank cell
    kNull,   // an omitted argument
    kBoolean,
    kInteger,   // 32-bit
    kFloat,     // 64-bit IEEE
    kCurrency,  // 64-bit integer, value times 10000
    kDateTime,  // serial number
    kString,
    kError,
  };

  Variant() : type_(Type::kEmpty), i64_(0) {}
  Variant(bool b) : type_(Type::kBoolean), i64_(0) { b_ = b; }     // NOLINT
  Variant(int32_t i) : type_(Type::kInteger), i64_(0) { i_ = i; }  // NOLINT
  Variant(double d) : type_(Type::kFloat), d_(d) {}                // NOLINT
  Variant(std::u16string s)                                        // NOLINT
      : type_(Type::kString), s_(new StringRep{std::move(s), 1}) {}
  Variant(std::u16string_view s)  // NOLINT
      : type_(Type::kString), s_(new StringRep{std::u16string(s), 1}) {}
  Variant(const char16_t* s)  // NOLINT
      : type_(Type::kString), s_(new StringRep{std::u16string(s), 1}) {}
  Variant(ErrorCode e) : type_(Type::kError), i64_(0) { e_ = e; }  // NOLINT

  // Copies share the text of a string (numbers copy as plain bits).
  Variant(const Variant& o) : type_(o.type_), i64_(o.i64_) {
    if (type_ == Type::kString) ++s_->refs;
  }
  Variant(Variant&& o) noexcept : type_(o.type_), i64_(o.i64_) {
    o.type_ = Type::kEmpty;
  }
  Variant& operator=(const Variant& o) {
    if (o.type_ == Type::kString) ++o.s_->refs;
    Release();
    type_ = o.type_;
    i64_ = o.i64_;
    return *this;
  }
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      Release();
      type_ = o.type_;
      i64_ = o.i64_;
      o.type_ = Type::kEmpty;
    }
    return *this;
  }
  ~Variant() { Release(); }

  static Variant Null() {
    Variant v;
    v.type_ = Type::kNull;
    return v;
  }
  static Variant Currency(int64_t times_10000) {
    Variant v;
    v.type_ = Type::kCurrency;
    v.i64_ = times_10000;
    return v;
  }
  static Variant DateTime(double serial) {
    Variant v(serial);
    v.type_ = Type::kDateTime;
    return v;
  }

  Type type() const { return type_; }
  bool IsEmpty() const { return type_ == Type::kEmpty; }
  bool IsNull() const { return type_ == Type::kNull; }
  bool IsEmptyOrNull() const {
    return type_ == Type::kEmpty || type_ == Type::kNull;
  }
  bool IsString() const { return type_ == Type::kString; }
  bool IsBoolean() const { return type_ == Type::kBoolean; }
  bool IsError() const { return type_ == Type::kError; }
  // Integer, float, currency or date-time.
  bool IsNumber() const {
    return type_ == Type::kInteger || type_ == Type::kFloat ||
           type_ == Type::kCurrency || type_ == Type::kDateTime;
  }

  bool AsBoolean() const { return b_; }
  int32_t AsInteger() const { return i_; }
  int64_t AsCurrency() const { return i64_; }
  ErrorCode AsError() const { return e_; }
  // The text of a string variant (an empty text for other types).
  const std::u16string& AsString() const {
    return type_ == Type::kString ? s_->text : EmptyText();
  }
  // The numeric value of a number, boolean, empty or null (0); 0 otherwise.
  double ToDouble() const {
    switch (type_) {
      case Type::kFloat:
      case Type::kDateTime:
        return d_;
      case Type::kInteger:
        return i_;
      case Type::kCurrency:
        return static_cast<double>(i64_) / 10000.0;
      case Type::kBoolean:
        return b_ ? 1.0 : 0.0;
      default:
        return 0.0;
    }
  }

  // Same type and equal value (numbers of one type compared as numbers).
  bool SameAs(const Variant& other) const;
  friend bool operator==(const Variant& a, const Variant& b) {
    return a.SameAs(b);
  }

 private:
  struct StringRep {
    std::u16string text;
    int32_t refs;
  };
  static const std::u16string& EmptyText();
  void Release() {
    if (type_ == Type::kString && --s_->refs == 0) delete s_;
  }

  Type type_;
  union {
    bool b_;
    int32_t i_;
    double d_;
    int64_t i64_;
    ErrorCode e_;
    StringRep* s_;
  };
};

}  // namespace numira

#endif  // NUMIRA_PLATFORM_VARIANT_H_
