// Every registered function called with too few and too many arguments and
// with every shape of argument in every position: each call must end in a
// value or an error value. Run under the sanitizers, this is the guard
// against reads past the argument list and other undefined behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formula/evaluator.h"
#include "formula/function_repository.h"
#include "formula_fixture.h"
#include "platform/text.h"

namespace numira {
namespace {

// The argument shapes, as typed in the workbook's syntax. The sheet below
// gives the references numbers, texts, booleans, errors and blanks.
struct Shape {
  const char* name;
  const char16_t* text;
};
constexpr Shape kShapes[] = {
    {"number", u"2"},
    {"zero", u"0"},
    {"negative fraction", u"-1,5"},
    {"text", u"\"testo\""},
    {"numeric text", u"\"3\""},
    {"boolean", u"VERO"},
    {"error", u"#N/D"},
    {"empty cell", u"Z99"},
    {"omitted", u""},
    {"cell", u"A1"},
    {"text cell", u"A3"},
    {"error cell", u"A5"},
    {"area", u"A1:C8"},
    {"column area", u"A1:A8"},
    {"3-D area", u"Dati!A1:B3"},
    {"array constant", u"{1;\"a\":VERO;#N/D}"},
    {"nested array formula", u"MATR.TRASPOSTA(A1:B3)"},
    {"list of areas", u"(A1:A2;B1:B3)"},
    {"computed reference", u"INDIRETTO(\"A1:B3\")"},
    {"own cell", u"K41"},  // the formula's cell: a circular reference
};
constexpr int kShapeCount = static_cast<int>(std::size(kShapes));

// What fills the positions a case does not vary: a plain number lets most
// functions read on to the position under test, an area reaches the code
// that takes whole ranges.
constexpr const char16_t* kFillers[] = {u"1", u"A1:B8"};

// How a function's declared parameters bound its argument count.
struct Arity {
  int required = 0;      // leading required parameters
  int positions = 0;     // positions each shape is tried in
  bool bounded = false;  // no repeated list: more than `positions` - 1 is
                         // one too many
};

Arity ArityOf(const FunctionInfo& info) {
  Arity a;
  if (info.params == nullptr) {
    a.positions = 4;
    return a;
  }
  const int declared = static_cast<int>(std::strlen(info.params));
  bool required_run = true;
  for (int i = 0; i < declared; ++i) {
    char c = info.params[i];
    if (required_run && (c == 'V' || c == 'A' || c == 'U')) {
      ++a.required;
    } else {
      required_run = false;
    }
    if (c == 'U' || c == 'u') {
      // A repeated list: its first two items.
      a.required = std::min(a.required, i + 1);
      a.positions = i + 2;
      return a;
    }
  }
  a.bounded = true;
  a.positions = declared + 1;  // one beyond the last declared
  return a;
}

class ArgumentShapesTest : public FormulaTest {
 protected:
  void SetUp() override {
    // Numbers, texts, booleans, errors and blanks; a formula and a formula
    // in error; a second sheet for the 3-D area.
    At("A1")->SetFloat(1);
    At("A2")->SetFloat(2.5);
    At("A3")->SetString(u"testo");
    At("A4")->SetBoolean(true);
    At("A5")->SetErrorCode(ErrorCode::kDiv0);
    // A6 blank.
    At("A7")->SetString(u"3");
    At("A8")->SetFloat(-4);
    At("B1")->SetFloat(10);
    At("B2")->SetString(u"x");
    At("B3")->SetBoolean(false);
    At("B4")->SetFloat(0);
    At("B5")->SetErrorCode(ErrorCode::kNA);
    At("B6")->SetFloat(44000);
    // B7 blank.
    At("B8")->SetString(u"");
    Enter("C1", u"=A1*2");
    Enter("C2", u"=1/0");
    At("C3")->SetFloat(3);
    Sheet* data = book->AppendSheet(u"Dati");
    data->CreateCell(0, 0)->SetFloat(5);
    data->CreateCell(1, 0)->SetString(u"a");
    data->CreateCell(0, 1)->SetBoolean(true);
    data->CreateCell(1, 1)->SetErrorCode(ErrorCode::kValue);
    data->CreateCell(2, 1)->SetFloat(7);
    scratch_ = CellAt(40, 10);  // K41: clear of the data
  }

  // NAME(args...) typed into the scratch cell, evaluated as an ordinary
  // formula and, with `as_array`, as an array formula over 2 x 2 cells.
  void Check(const FunctionInfo& info, const std::vector<std::u16string>& args,
             bool as_array) {
    std::u16string text = u"=" + info.name + u"(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i > 0) text += u';';
      text += args[i];
    }
    text += u')';
    SCOPED_TRACE(U8(text));
    scratch_->EnterText(text);
    Formula* f = scratch_->GetFormula();
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->HasSyntaxError());
    scratch_->GetText();
    ExpectValueOrError(info, f->Result());
    ++calls_;
    if (as_array) {
      f->SetArrayArea(2, 2);
      book->Recalculate();
      ExpectValueOrError(info, f->Result());
      ExpectValue(f->ValueAt(f->AnchorRow() + 1, f->AnchorColumn() + 1));
      f->SetArrayArea(0, 0);
      ++calls_;
    }
  }

  void ExpectValue(const Variant& v) {
    if (v.IsError()) {
      EXPECT_NE(v.AsError(), ErrorCode::kNone);
      EXPECT_LT(static_cast<int>(v.AsError()), kErrorCodeCount);
    }
    // A number that is not finite is no value: it must have become #NUM!.
    if (v.type() == Variant::Type::kFloat) {
      EXPECT_TRUE(std::isfinite(v.ToDouble())) << v.ToDouble();
    }
  }

  void ExpectValueOrError(const FunctionInfo& info, const FormulaValue& r) {
    ErrorCode error = r.value.IsError() ? r.value.AsError() : ErrorCode::kNone;
    if (info.proc == nullptr) {
      EXPECT_EQ(error, ErrorCode::kName);
      return;
    }
    if (error != ErrorCode::kName) reached_ = true;
    ExpectValue(r.value);
    if (r.array) {
      for (int32_t row = 0; row < r.array->rows(); ++row) {
        for (int32_t column = 0; column < r.array->columns(); ++column) {
          ExpectValue(r.array->At(row, column));
        }
      }
    }
  }

  Cell* scratch_ = nullptr;
  int calls_ = 0;
  bool reached_ = false;  // a call of the function got past #NAME?
};

// The ranks read their list as the second argument, sized from its form
// before it is read: a call without one once read past the argument list.
TEST_F(ArgumentShapesTest, RanksWithoutTheirListGiveNotAvailable) {
  struct Case {
    const char16_t* formula;
    const char* shown;
  };
  const Case cases[] = {
      {u"=RANGO(1)", "#N/D"},
      {u"=RANGO.UG(1)", "#N/D"},
      {u"=RANGO.MEDIA(1)", "#N/D"},
      {u"=RANGO()", "#N/D"},
      {u"=RANGO.MEDIA(A1)", "#N/D"},
      {u"=RANGO({1;2})", "#N/D"},
      // With the list, as before; an omitted one is a list of one zero.
      {u"=RANGO(1;A1:B1)", "2"},
      {u"=RANGO.MEDIA(1;{1;1;3};1)", "1,5"},
      {u"=RANGO.UG(0;)", "1"},
      {u"=RANGO(1;A1:B1;0;9)", "2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U8(Eval(c.formula)), c.shown) << U8(c.formula);
  }
}

// ARROTONDA.DIFETTO.MAT declares all three parameters required, but its
// significance and mode are optional: 1 and 0 when left out.
TEST_F(ArgumentShapesTest, FloorMathDefaultsItsOptionalArguments) {
  struct Case {
    const char16_t* formula;
    const char* shown;
  };
  const Case cases[] = {
      {u"=ARROTONDA.DIFETTO.MAT(-5,5)", "-6"},
      {u"=ARROTONDA.DIFETTO.MAT(5,5)", "5"},
      {u"=ARROTONDA.DIFETTO.MAT(-5,5;2)", "-6"},
      {u"=ARROTONDA.DIFETTO.MAT(-5,5;;1)", "-5"},
      {u"=ARROTONDA.DIFETTO.MAT(-5,5;2;1)", "-4"},
      {u"=ARROTONDA.DIFETTO.MAT({-5,5;5,5})", "-6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U8(Eval(c.formula)), c.shown) << U8(c.formula);
  }
}

TEST_F(ArgumentShapesTest, EveryFunctionTakesEveryShapeInEveryPosition) {
  int implemented = 0;
  for (const auto& record : FunctionsRepository::Instance().records()) {
    const FunctionInfo& info = *record;
    if (info.name_resource == 0) continue;
    SCOPED_TRACE(U8(info.english));
    Arity arity = ArityOf(info);
    reached_ = false;
    // Argument counts from none to one beyond the last declared position
    // (long lists for the repeated ones), all plain numbers or all areas.
    std::vector<int> counts;
    for (int n = 0; n <= arity.positions; ++n) counts.push_back(n);
    if (!arity.bounded) {
      counts.push_back(30);
      counts.push_back(255);
    }
    for (const char16_t* filler : kFillers) {
      for (int n : counts) {
        Check(info, std::vector<std::u16string>(n, filler), false);
      }
    }
    // Each shape in each position, the other positions filled; the
    // required positions are always there, so the call reaches the one
    // under test.
    for (int p = 0; p < arity.positions; ++p) {
      int n = std::max(p + 1, arity.required);
      for (size_t k = 0; k < std::size(kFillers); ++k) {
        for (int s = 0; s < kShapeCount; ++s) {
          SCOPED_TRACE(kShapes[s].name);
          std::vector<std::u16string> args(n, kFillers[k]);
          args[p] = kShapes[s].text;
          Check(info, args, k == 0);
        }
      }
    }
    if (info.proc != nullptr) {
      ++implemented;
      EXPECT_TRUE(reached_) << "every call gave #NAME?";
    }
  }
  EXPECT_EQ(implemented, 250);
  RecordProperty("calls", calls_);
}

}  // namespace
}  // namespace numira
