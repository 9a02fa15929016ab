// What the formula editor reads from the text being typed: references and
// their areas, where a reference may be pointed, the F4 cycle, the call
// around the caret, the name being typed, syntax errors by position.
#include "formula/formula_editing.h"

#include "formula_fixture.h"
#include "model/defined_names.h"

namespace numira {
namespace {

// Adds two sheets to the fixture's book: "Foglio2", and "Conti 2024", whose space makes it need
// quotes in a reference.
class FormulaEditingTest : public FormulaTest {
 protected:
  FormulaEditingTest() {
    second = book->AppendSheet(u"Foglio2");
    spaced = book->AppendSheet(u"Conti 2024");
  }
  const FormatSettings& settings() const { return book->format_settings(); }
  // The references as "text@sheet:area" for comparing at a glance.
  std::vector<std::string> Spans(std::u16string_view text) {
    std::vector<std::string> out;
    for (const ReferenceSpan& s : FindReferenceSpans(text, *book)) {
      // A span with no sheet refers to the formula's own sheet and prints as "@:". Areas are
      // zero-based column, row pairs, so "A1:B3" is 0,0,1,2.
      std::string where = s.sheet ? U8(s.sheet->Caption()) : "";
      out.push_back(
          U8(text.substr(s.start, s.length)) + "@" + where + ":" +
          std::to_string(s.area.left) + "," + std::to_string(s.area.top) + "," +
          std::to_string(s.area.right) + "," + std::to_string(s.area.bottom));
    }
    return out;
  }
  Sheet* second;
  Sheet* spaced;
};

using Strings = std::vector<std::string>;

TEST_F(FormulaEditingTest, ReferencesAndTheirAreas) {
  // Reversed corners are normalized, whole columns run over every row and whole rows over every
  // column, and references past the last cell (XFE1, A1048577) give no span.
  EXPECT_EQ(Spans(u"=SOMMA(A1:B3)+Foglio2!C4"),
            (Strings{"A1:B3@:0,0,1,2", "Foglio2!C4@Foglio2:2,3,2,3"}));
  EXPECT_EQ(Spans(u"=$b$2*c3:a1"),
            (Strings{"$b$2@:1,1,1,1", "c3:a1@:0,0,2,2"}));
  EXPECT_EQ(Spans(u"='Conti 2024'!A1+SOMMA(C:D;2:$3)"),
            (Strings{"'Conti 2024'!A1@Conti 2024:0,0,0,0", "C:D@:2,0,3,1048575",
                     "2:$3@:0,1,16383,2"}));
  // Last cell of the sheet, and one beyond it.
  EXPECT_EQ(Spans(u"=XFD1048576+XFE1+A1048577"),
            (Strings{"XFD1048576@:16383,1048575,16383,1048575"}));
  // Texts, function names, names and unknown sheets hold no references.
  EXPECT_EQ(Spans(u"=\"A1\"&LOG10(A2)&TASSO1&Altro!B2&A1B"),
            (Strings{"A2@:0,1,0,1"}));
  // The doubled quote stays inside the text, so B1 there is no reference.
  EXPECT_EQ(Spans(u"=CONCATENA(\"a\"\"B1\";C1)"), (Strings{"C1@:2,0,2,0"}));
  EXPECT_TRUE(Spans(u"A1+B2").empty());  // no formula
}

// Names are matched without regard to case. A sheet's own name resolves only from that sheet, and
// a name for a constant resolves to nothing.
TEST_F(FormulaEditingTest, WhatAGoToTextNames) {
  Sheet* first = book->sheet(0);
  book->defined_names()->Add(u"Totali", u"=Foglio2!$B$2:$C$4");
  book->defined_names()->Add(u"Locale", u"=$D$5", second);
  book->defined_names()->Add(u"Costante", u"=42");
  struct Case {
    const char16_t* text;
    Sheet* current;
    std::string expected;  // "sheet:left,top,right,bottom", "" for nothing
  };
  const Case kCases[] = {
      {u"B3", first, "Foglio1:1,2,1,2"},
      {u" $a$1:c5 ", first, "Foglio1:0,0,2,4"},
      {u"3:5", first, "Foglio1:0,2,16383,4"},
      {u"B:B", second, "Foglio2:1,0,1,1048575"},
      {u"Foglio2!A1", first, "Foglio2:0,0,0,0"},
      {u"'Conti 2024'!C2:D3", first, "Conti 2024:2,1,3,2"},
      {u"totali", first, "Foglio2:1,1,2,3"},
      {u"Locale", second, "Foglio2:3,4,3,4"},
      // A sheet's own name is not seen from another sheet.
      {u"Locale", first, ""},
      {u"Costante", first, ""},  // names no cells
      {u"Altro!A1", first, ""},  // no such sheet
      {u"A1B", first, ""},
      {u"XFE1", first, ""},
      {u"A1+B2", first, ""},
      {u"", first, ""},
  };
  for (const Case& c : kCases) {
    std::optional<ReferenceSpan> span =
        ResolveGoToText(c.text, *book, c.current);
    std::string got;
    if (span) {
      got = U8(span->sheet->Caption()) + ":" + std::to_string(span->area.left) +
            "," + std::to_string(span->area.top) + "," +
            std::to_string(span->area.right) + "," +
            std::to_string(span->area.bottom);
    }
    EXPECT_EQ(got, c.expected) << U8(c.text);
  }
}

// The caret is an index into the text. A reference may go where an operand is awaited: after "=",
// "(", ";", ":" or an operator. It may not go after a complete operand or inside a text. "=1+"
// with the caret at 2 sits right after the 1.
TEST_F(FormulaEditingTest, WhereAReferenceMayBePointed) {
  struct Case {
    const char16_t* text;
    size_t caret;
    bool can;
  } cases[] = {
      {u"=", 1, true},
      {u"=SOMMA(", 7, true},
      {u"=A1+", 4, true},
      {u"=A1+ ", 5, true},
      {u"=SE(A1>", 7, true},
      {u"=SOMMA(A1;", 10, true},
      {u"=A1:", 4, true},
      {u"=(1+)", 4, true},
      {u"=A1", 3, false},
      {u"=5", 2, false},
      {u"=SOMMA(A1)", 10, false},
      {u"=\"a(", 4, false},
      {u"=SOMMA(x", 7, false},
      {u"testo", 5, false},
      {u"=1+", 2, false},
      {u"=A1&\"x\"", 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanPointAt(c.text, c.caret, settings()), c.can)
        << U8(c.text) << " at " << c.caret;
  }
}

// A null sheet prints no sheet prefix, and a sheet name with a space is quoted.
TEST_F(FormulaEditingTest, PointedTextAndTheF4Cycle) {
  EXPECT_EQ(U8(PointedReferenceText(nullptr, CellArea::Of(0, 0, 1, 2))),
            "A1:B3");
  EXPECT_EQ(U8(PointedReferenceText(second, CellArea::Cell(3, 2))),
            "Foglio2!C4");
  EXPECT_EQ(U8(PointedReferenceText(spaced, CellArea::Cell(0, 0))),
            "'Conti 2024'!A1");
  const char16_t* cycle[] = {u"A1", u"$A$1", u"A$1", u"$A1", u"A1"};
  // Four steps take A1 through both-absolute, row-only and column-only back to relative.
  for (int i = 0; i + 1 < 5; ++i)
    EXPECT_EQ(U8(CycleAbsolute(cycle[i])), U8(cycle[i + 1]));
  // Both ends of a range take the step the first end would take, even when the second end starts
  // in another state.
  EXPECT_EQ(U8(CycleAbsolute(u"B2:$C3")), "$B$2:$C$3");
  EXPECT_EQ(U8(CycleAbsolute(u"Foglio2!C4")), "Foglio2!$C$4");
  // Column letters come back upper-cased and the quoted sheet name is kept. Text that is not a
  // reference is returned unchanged.
  EXPECT_EQ(U8(CycleAbsolute(u"'A!b'!$x$9")), "'A!b'!X$9");
  EXPECT_EQ(U8(CycleAbsolute(u"C:D")), "$C:$D");
  EXPECT_EQ(U8(CycleAbsolute(u"2:3")), "$2:$3");
  EXPECT_EQ(U8(CycleAbsolute(u"SOMMA")), "SOMMA");
}

// The caret is at the end of the text. The argument index is zero-based and counts only the call's
// own separators, not those inside texts, arrays or inner parentheses. A call that is already
// closed gives none. The name keeps the case it was typed in.
TEST_F(FormulaEditingTest, CallAroundTheCaret) {
  struct Case {
    const char16_t* text;
    const char* name;  // nullptr: none
    size_t argument;
  } cases[] = {
      {u"=SOMMA(", "SOMMA", 0},
      {u"=SOMMA(A1;", "SOMMA", 1},
      {u"=SE(A1>2;\"a;b\";", "SE", 2},
      {u"=SE(A1>2;SOMMA(1;2", "SOMMA", 1},
      {u"=SE(A1>2;SOMMA(1;2);", "SE", 2},
      {u"=SE(A1;(1+2", "SE", 1},
      {u"=cerca.vert(1;{1;2", "cerca.vert", 1},
      {u"=SOMMA(1)", nullptr, 0},
      {u"=1+2", nullptr, 0},
  };
  for (const Case& c : cases) {
    std::u16string_view text = c.text;
    auto call = FindCallAtCaret(text, text.size(), settings());
    if (c.name == nullptr) {
      EXPECT_FALSE(call.has_value()) << U8(text);
      continue;
    }
    ASSERT_TRUE(call.has_value()) << U8(text);
    EXPECT_EQ(U8(call->name), c.name) << U8(text);
    EXPECT_EQ(call->argument, c.argument) << U8(text);
  }
}

// The result is the index where the name before the caret starts, or the text size when none is
// being typed. Exponents ("3E"), column letters after "$", "!" or ":", and text inside quotes are
// not names.
TEST_F(FormulaEditingTest, NameBeingTyped) {
  struct Case {
    const char16_t* text;
    size_t start;  // == size: none
  } cases[] = {
      {u"=som", 1},   {u"=A1+cerca.v", 4},  {u"=SE(x;ma", 6}, {u"=1+2", 4},
      {u"=\"som", 5}, {u"=Foglio2!A", 10},  {u"=$A", 3},      {u"testo", 5},
      {u"=A1*3E", 6}, {u"=SOMMA(A1:a", 11},
  };
  for (const Case& c : cases) {
    std::u16string_view text = c.text;
    EXPECT_EQ(NameStartBefore(text, text.size(), settings()), c.start)
        << U8(text);
  }
}

// One ")" is appended for each open "(" outside texts. Surplus ")" stay, and a text left open gets
// nothing.
TEST_F(FormulaEditingTest, OpenCallsAreClosed) {
  EXPECT_EQ(U8(WithOpenCallsClosed(u"=SOMMA(A1:A3")), "=SOMMA(A1:A3)");
  EXPECT_EQ(U8(WithOpenCallsClosed(u"=SE(A1;SOMMA(1")), "=SE(A1;SOMMA(1))");
  EXPECT_EQ(U8(WithOpenCallsClosed(u"=\"(\"&(1")), "=\"(\"&(1)");
  EXPECT_EQ(U8(WithOpenCallsClosed(u"=SOMMA(1))")), "=SOMMA(1))");
  EXPECT_EQ(U8(WithOpenCallsClosed(u"=\"(")), "=\"(");
}

// Positions are zero-based indices into the typed text, "=" included. In "=(1+  2))*3" the
// unmatched ")" is at index 8.
TEST_F(FormulaEditingTest, SyntaxErrorsByTheirPlaceInTheTypedText) {
  struct Case {
    const char16_t* text;
    size_t at;  // SIZE_MAX: parses
  } cases[] = {
      {u"=SOMMA(1;2)", SIZE_MAX},
      {u"=SOMMA(1;2", 10},          // a parenthesis left open: the end
      {u"=SOMMA(1;  2", 12},        // blanks the parser drops still count
      {u"=(1+  2))*3", 8},          // the ")" without its "("
      {u"=\"abc", 5},               // an unterminated text
      {u"=  SOMMA(1;2)  ]+1", 15},  // a character no reader takes
  };
  for (const Case& c : cases) {
    std::optional<size_t> at = FindSyntaxError(c.text, book.get());
    if (c.at == SIZE_MAX) {
      EXPECT_FALSE(at.has_value()) << U8(c.text);
    } else {
      ASSERT_TRUE(at.has_value()) << U8(c.text);
      EXPECT_EQ(*at, c.at) << U8(c.text);
    }
  }
  // Text that is not a formula has no syntax error to report.
  EXPECT_FALSE(FindSyntaxError(u"testo", book.get()).has_value());
}

}  // namespace
}  // namespace numira
