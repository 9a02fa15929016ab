// Text functions typed as Italian formulas under Italian settings.
#include "function_cases.h"

namespace numira {
namespace {

// Fixture whose SetUp fills A1 and A3 to A6 before every test below; A2 is never written, so cases
// use it as an empty text or an empty format.
class TextFunctionsTest : public FunctionTest {
 protected:
  // A1 abc, A2 empty, A3 xxabc, A4 xxabbbc, A5 aaa; A6 the text 12.
  void SetUp() override {
    // A1 "abc" has length 3 and is the base for most position cases: a start or count past 3 gives
    // "" or #VALORE!, depending on the function.
    Enter("A1", u"abc");
    Enter("A3", u"xxabc");
    // A4 repeats "b", so "a*c" must stretch "*" across "bbb", and TROVA from start 4 misses the
    // "ab" at 3.
    Enter("A4", u"xxabbbc");
    // A5 "aaa" holds only one non-overlapping "aa", so instance 2 or 3 finds nothing to replace
    // and the text comes back unchanged.
    Enter("A5", u"aaa");
    // SetString keeps 12 as a string, unlike the Enter calls above; FISSO(A6) relies on that to
    // give #VALORE!, while VALORE(A6) still converts it to 12.
    At("A6")->SetString(u"12");
  }
};

TEST_F(TextFunctionsTest, CellSetUpCases) {
  // Each case pairs an Italian formula with the text it must show; semicolons separate arguments
  // and commas mark decimals, so 1234,567 is one number.
  const ShownCase cases[] = {
      {u"=SINISTRA(A1)", u"a"},
      {u"=SINISTRA(A1;)", u""},
      {u"=SINISTRA(A1;5)", u"abc"},
      {u"=SINISTRA(A1;-1)", u"#VALORE!"},
      {u"=STRINGA.ESTRAI(A1;4;1)", u""},
      {u"=STRINGA.ESTRAI(A1;0;1)", u"#VALORE!"},
      {u"=TROVA(A2;A1)", u"1"},
      {u"=TROVA(\"b\";A1;4)", u"#VALORE!"},
      {u"=TROVA(\"B\";A1)", u"#VALORE!"},
      {u"=RICERCA(\"B\";A1)", u"2"},
      {u"=RICERCA(\"a?c\";A3)", u"3"},
      {u"=RICERCA(\"a*c\";A4)", u"3"},
      {u"=RICERCA(\"~*\";\"a*b\")", u"2"},
      {u"=SOSTITUISCI(A5;\"aa\";\"b\";2)", u"ab"},
      {u"=SOSTITUISCI(A5;\"aa\";\"b\";0)", u"#VALORE!"},
      {u"=SOSTITUISCI(A5;\"\";\"b\")", u"aaa"},
      {u"=RIPETI(A1;10923)", u"#VALORE!"},
      {u"=LUNGHEZZA(RIPETI(A1;10922))", u"32766"},
      {u"=CODICE.CARATT(65)", u"A"},
      {u"=CODICE.CARATT(0)", u"#VALORE!"},
      {u"=CODICE.CARATT(256)", u"#VALORE!"},
      {u"=ANNULLA.SPAZI(\"  a   b \")", u"a b"},
      {u"=TESTO(0,5;\"0%\")", u"50%"},
      {u"=TESTO(5;A2)", u""},
      {u"=TESTO(A1;A2)", u"abc"},
      {u"=FISSO(1234,567)", u"1.234,57"},
      {u"=FISSO(1234,567;1;1)", u"1234,6"},
  };
  // RIPETI on the three-letter A1 brackets the length limit: 10922 copies make 32766 characters
  // and pass, while 10923 make 32769 and give #VALORE!. FISSO(1234,567;1;1) rounds to one decimal
  // without grouping: 1234,6.
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, WildcardSearch) {
  // In "a~~*" only the second tilde escapes, because it comes before "*": the pattern is a, a
  // literal ~ and a literal *, found at 2 in "xa~*". A "~~" with nothing after it stays two
  // tildes.
  const ShownCase cases[] = {
      {u"=RICERCA(\"*b\";\"abc\")", u"1"},  // a leading "*" matches at once
      {u"=RICERCA(\"?b\";\"abc\")", u"1"},
      {u"=RICERCA(\"?c\";\"abc\")", u"2"},  // the first piece moves on
      {u"=RICERCA(\"b*\";\"abc\")", u"2"},
      {u"=RICERCA(\"*\";\"abc\";2)", u"2"},
      {u"=RICERCA(\"~?\";\"a?b\")", u"2"},
      {u"=RICERCA(\"~~\";\"a~~b\")", u"2"},  // "~~" stays two tildes
      {u"=RICERCA(\"a~~*\";\"xa~*\")", u"2"},
      {u"=RICERCA(\"\"\"\"\"\";\"a\"\"b\")", u"2"},  // a doubled quote is one
      {u"=RICERCA(\"a?\";\"xa\")", u"#VALORE!"},     // "?" needs a character
      {u"=RICERCA(\"C\";\"abc\";3)", u"3"},
      {u"=RICERCA(\"a\";\"bab\";)", u"2"},  // empty start: 1
      {u"=RICERCA(\"a\";\"bab\";0)", u"#VALORE!"},
      {u"=RICERCA(\"a\";\"ba\";3)", u"#VALORE!"},
      {u"=RICERCA(\"\";\"abc\";2)", u"2"},
      {u"=RICERCA(\"\";\"\")", u"#VALORE!"},  // start beyond the text
      {u"=RICERCA(\"x\";\"abc\")", u"#VALORE!"},
      {u"=RICERCA(\"b\";\"abcb\";2,9)", u"2"},  // truncated
      // A later piece that fails at the leftmost place may match further on.
      {u"=RICERCA(\"a*b?c\";\"abxbyc\")", u"1"},
      {u"=RICERCA(\"b*d?f\";\"abcdxdzf\")", u"2"},
  };
  // Fractional starts are truncated (2,9 acts as 2), and an omitted start counts as 1. A start
  // past the length gives #VALORE!, even for an empty pattern in an empty text.
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, PositionsAndCounts) {
  // TROVA reads an omitted start as 0 and fails, whereas RICERCA reads it as 1. TROVA("b";A4;5,7)
  // truncates the start to 5, where "xxabbbc" has a "b".
  const ShownCase cases[] = {
      {u"=TROVA(\"c\";A1;3)", u"3"},
      {u"=TROVA(\"b\";A1;)", u"#VALORE!"},  // empty start: 0
      {u"=TROVA(\"\";A1;3)", u"3"},
      {u"=TROVA(\"\";A1;4)", u"#VALORE!"},
      {u"=TROVA(\"ab\";A4;4)", u"#VALORE!"},
      {u"=TROVA(\"b\";A4;5,7)", u"5"},
      {u"=STRINGA.ESTRAI(A1;2;5)", u"bc"},
      {u"=STRINGA.ESTRAI(A1;2;0)", u""},
      {u"=STRINGA.ESTRAI(A1;2;1,9)", u"b"},
      {u"=STRINGA.ESTRAI(A1;1;-1)", u"#VALORE!"},
      {u"=STRINGA.ESTRAI(A1;2)", u"#N/D"},  // the count is required
      {u"=STRINGA.ESTRAI(A1;1E+300;1)", u""},
      {u"=DESTRA(A1)", u"c"},
      {u"=DESTRA(A1;2)", u"bc"},
      {u"=DESTRA(A1;)", u""},
      {u"=DESTRA(A1;9)", u"abc"},
      {u"=DESTRA(A1;-1)", u"#VALORE!"},
      {u"=SINISTRA(A1;1E+300)", u"abc"},
      {u"=RIMPIAZZA(\"abcdefghijk\";6;5;\"*\")", u"abcde*k"},
      {u"=RIMPIAZZA(A1;10;1;\"x\")", u"abcx"},  // past the end: appended
      {u"=RIMPIAZZA(A1;2;0;\"x\")", u"axbc"},
      {u"=RIMPIAZZA(A1;2;9;\"x\")", u"ax"},
      {u"=RIMPIAZZA(A1;0;1;\"x\")", u"#VALORE!"},
      {u"=RIMPIAZZA(A1;2;-1;\"x\")", u"#VALORE!"},
      {u"=RIPETI(\"ab\";3)", u"ababab"},
      {u"=RIPETI(\"ab\";2,9)", u"abab"},
      {u"=RIPETI(\"ab\";0)", u""},
      {u"=RIPETI(\"ab\";-1)", u"#VALORE!"},
      {u"=RIPETI(\"\";1E+300)", u""},
      {u"=LUNGHEZZA(A2)", u"0"},
      {u"=LUNGHEZZA(1/4)", u"4"},  // 0,25
      {u"=LUNGHEZZA()", u"#N/D"},
      {u"=CODICE.CARATT(65,9)", u"A"},
      {u"=CODICE(\"A\")", u"65"},
      {u"=CODICE(\"abc\")", u"97"},
      {u"=CODICE(\"\")", u"#VALORE!"},
  };
  // RIMPIAZZA("abcdefghijk";6;5;"*") drops f to j and inserts "*", giving "abcde*k".
  // LUNGHEZZA(1/4) is 4 because the number becomes "0,25" first. Starts and counts like 1E+300 are
  // limited to the text rather than failing.
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, Substitution) {
  // With no instance number, matches are replaced left to right without overlap, so "aaaa" becomes
  // "bb". An instance of 1,9 truncates to 1, an instance given but empty fails, and an error in it
  // propagates.
  const ShownCase cases[] = {
      {u"=SOSTITUISCI(\"a-b-c\";\"-\";\"+\")", u"a+b+c"},
      {u"=SOSTITUISCI(\"aaaa\";\"aa\";\"b\")", u"bb"},  // non-overlapping
      {u"=SOSTITUISCI(A5;\"aa\";\"b\";1)", u"ba"},
      {u"=SOSTITUISCI(A5;\"aa\";\"b\";3)", u"aaa"},  // too few occurrences
      {u"=SOSTITUISCI(A5;\"aa\";\"b\";1,9)", u"ba"},
      {u"=SOSTITUISCI(A5;\"aa\";\"b\";)", u"#VALORE!"},  // given but empty
      {u"=SOSTITUISCI(\"Aa\";\"a\";\"x\")", u"Ax"},      // exact comparison
      {u"=SOSTITUISCI(A5;\"aa\";\"b\";1/0)", u"#DIV/0!"},
  };
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, CaseAndCleaning) {
  // MAIUSC.INIZ starts a new word after any non-letter, digits and apostrophes included, and
  // lowers the rest: "76BudGet" becomes "76Budget". LIBERA drops codes 9 and 10 but keeps 127.
  const ShownCase cases[] = {
      {u"=MAIUSC(\"perché così\")", u"PERCHÉ COSÌ"},
      {u"=MINUSC(\"ÀÈÌÒÙ Città\")", u"àèìòù città"},
      {u"=MINUSC(123)", u"123"},
      {u"=MAIUSC.INIZ(\"2nd floor\")", u"2Nd Floor"},
      {u"=MAIUSC.INIZ(\"this is a TITLE\")", u"This Is A Title"},
      {u"=MAIUSC.INIZ(\"l'età dell'oro\")", u"L'Età Dell'Oro"},
      {u"=MAIUSC.INIZ(\"76BudGet\")", u"76Budget"},
      {u"=LIBERA(CODICE.CARATT(9)&\"a\"&CODICE.CARATT(10)&\"b\")", u"ab"},
      {u"=LUNGHEZZA(LIBERA(\"a\"&CODICE.CARATT(127)))", u"2"},  // 127 stays
      {u"=LUNGHEZZA(ANNULLA.SPAZI(CODICE.CARATT(9)&\"a\"&CODICE.CARATT(31)))",
       u"1"},
      // Inside the text only runs of blanks shrink; tabs stay.
      {u"=LUNGHEZZA(ANNULLA.SPAZI(\"a\"&CODICE.CARATT(9)&CODICE.CARATT(9)&"
       u"\"b\"))",
       u"4"},
      {u"=LUNGHEZZA(ANNULLA.SPAZI(CODICE.CARATT(160)&\"a\"))", u"2"},
      {u"=IDENTICO(\"Word\";\"word\")", u"FALSE"},
      {u"=IDENTICO(\"abc\";\"abc\")", u"TRUE"},
      {u"=IDENTICO(1;\"1\")", u"TRUE"},
      // Characters that collation ignores still make texts differ.
      {u"=IDENTICO(\"a\";\"a\"&CODICE.CARATT(1))", u"FALSE"},
      {u"=T(\"x\")", u"x"},
      {u"=T(1)", u""},
      {u"=T(VERO())", u""},
      {u"=T(A1)", u"abc"},
      {u"=T(1/0)", u"#DIV/0!"},
  };
  // ANNULLA.SPAZI removes the tab and code 31 at the ends (length 1) but keeps two inner tabs (a,
  // tab, tab, b is 4) and code 160 (length 2). IDENTICO treats the number 1 as "1". T gives "" for
  // numbers and booleans and passes errors through.
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, Concatenation) {
  Enter("B1", u"=1/0");
  // B1 holds =1/0, so any range reaching it yields #DIV/0!. Ranges are read row by row, {1;2} adds
  // "12" after "1,5", and 1/3 is written with 15 significant digits.
  const ShownCase cases[] = {
      {u"=CONCATENA(\"a\";1;VERO())", u"a1TRUE"},
      {u"=CONCATENA(A1:A3)",
       u"abcxxabc"},  // row by row, empty cells add nothing
      {u"=CONCATENA(A1:B1)", u"#DIV/0!"},
      {u"=CONCATENA(\"a\";;\"b\")", u"ab"},
      {u"=CONCATENA(1,5;{1;2})", u"1,512"},
      {u"=CONCATENA(1/3)", u"0,333333333333333"},
      {u"=CONCATENA()", u"#N/D"},
      {u"=CONCATENA(\"a\";NON.DISP())", u"#N/D"},
  };
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, NumbersAsText) {
  // FISSO rounds halves away from zero. 1,005 gives 1,01 although its binary double lies just
  // under 1,005, and -0,001 to two places prints "0,00" with no sign. Decimals of -1 round
  // 1234,567 to 1.230, 2,9 truncates to 2, and 309 either way gives #NUM!.
  const ShownCase cases[] = {
      {u"=FISSO(1234,567;)", u"1.235"},  // empty decimals: 0
      {u"=FISSO(1234,567;-1)", u"1.230"},
      {u"=FISSO(-1234,567;-1;VERO())", u"-1230"},
      {u"=FISSO(2,5;0)", u"3"},  // halves away from zero
      {u"=FISSO(-2,5;0)", u"-3"},
      {u"=FISSO(1,005;2)", u"1,01"},
      {u"=FISSO(-0,001;2)", u"0,00"},
      {u"=FISSO(0,5;2,9)", u"0,50"},
      {u"=FISSO(1234567;0;0)", u"1.234.567"},
      {u"=FISSO(1;309)", u"#NUM!"},
      {u"=FISSO(1;-309)", u"#NUM!"},
      {u"=FISSO(\"x\")", u"#VALORE!"},
      {u"=FISSO(A6)", u"#VALORE!"},  // a text from a cell is no number
      {u"=VALUTA(1234,567)", u"1.234,57 €"},
      {u"=VALUTA(-1234,567)", u"-1.234,57 €"},
      {u"=VALUTA(1234,567;-2)", u"1.200 €"},
      {u"=VALUTA(0,125;2)", u"0,13 €"},
      {u"=VALUTA(-0,001)", u"0,00 €"},
      {u"=TESTO(1234,567;\"#,##0.00\")", u"1.234,57"},
      {u"=TESTO(45366,77;\"dd/mm/yyyy hh:mm\")", u"15/03/2024 18:28"},
      {u"=TESTO(-1;\"[h]:mm\")", u"#VALORE!"},  // a negative time cannot show
      {u"=TESTO(VERO();\"\")", u"TRUE"},        // booleans are formatted anyway
      {u"=TESTO()", u"#N/D"},
  };
  // TESTO(45366,77) shows 18:28 because 0,77 of a day is 1108,8 minutes, or 18 h 28 min 48 s, and
  // the format has no seconds. VALUTA(0,125;2) rounds the half up to 0,13.
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, NumbersAsTextUseTheRegionalSettings) {
  // The formulas were typed under Italian settings; the texts are written
  // under the settings in force when they are computed.
  ScopedRegionalSettings us(RegionalSettings::UnitedStates());
  // ScopedRegionalSettings applies US settings for the rest of this test. No formula holds a
  // decimal literal, since values come from divisions, and the expected texts use US separators, a
  // leading currency sign and parentheses for negatives.
  const ShownCase cases[] = {
      {u"=FISSO(1234567/1000)", u"1,234.57"},
      {u"=VALUTA(1234567/1000)", u"$1,234.57"},
      {u"=VALUTA(-1234567/1000)", u"($1,234.57)"},
      {u"=CONCATENA(3/2)", u"1.5"},
  };
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, Value) {
  // Each NumberCase carries a tolerance, nonzero only for the time: "10:30" is 10,5 hours, and
  // 10,5/24 = 0,4375 of a day. "1.000" reads the dot as Italian grouping, giving 1000.
  const NumberCase numbers[] = {
      {u"=VALORE(\"12\")", 12, 0},
      {u"=VALORE(\"-5\")", -5, 0},
      {u"=VALORE(\"1.000\")", 1000, 0},  // grouping as typed
      {u"=VALORE(7)", 7, 0},
      {u"=VALORE(\"13/12/2026\")", 46369, 0},
      {u"=VALORE(\"10:30\")", 0.4375, 1e-12},
  };
  ExpectNumbers(numbers);
  // VALORE rejects a boolean even though it accepts a number, and passes an error argument through
  // unchanged.
  const ShownCase cases[] = {
      {u"=VALORE(A6)", u"12"},  // the text 12 from a cell
      {u"=VALORE(\"abc\")", u"#VALORE!"},
      {u"=VALORE(VERO())", u"#VALORE!"},
      {u"=VALORE(1/0)", u"#DIV/0!"},
  };
  ExpectShown(cases);
}

// Accented letters and characters outside the basic plane come through
// every function whole; lengths and positions count UTF-16 code units.
TEST_F(TextFunctionsTest, TextsAreUtf16) {
  // "Città 😀" is 8 UTF-16 units: five letters, a space and a surrogate pair for the emoji, which
  // starts at unit 7.
  Enter("B1", u"Città 😀");
  // DESTRA(B1;2) and STRINGA.ESTRAI(B1;7;2) take both halves of the pair. "?" matches one whole
  // character, so "😀?b" is found at 2 in "a😀😀b". "ß" uppercases to two letters, yet "x" is still
  // reported at 2. CODICE returns the full code point.
  const ShownCase cases[] = {
      {u"=LUNGHEZZA(B1)", u"8"},
      {u"=MAIUSC(B1)", u"CITTÀ 😀"},
      {u"=MINUSC(\"CITTÀ 😀\")", u"città 😀"},
      {u"=MAIUSC(\"𐐨x\")", u"𐐀X"},  // a cased letter outside the basic plane
      {u"=MINUSC(\"𐐀\")", u"𐐨"},
      {u"=MAIUSC.INIZ(\"città 😀 è 𐐨𐐨\")", u"Città 😀 È 𐐀𐐨"},
      {u"=SINISTRA(B1;5)", u"Città"},
      {u"=DESTRA(B1;2)", u"😀"},
      {u"=STRINGA.ESTRAI(B1;7;2)", u"😀"},
      {u"=TROVA(\"😀\";B1)", u"7"},
      {u"=RICERCA(\"À\";B1)", u"5"},
      {u"=RICERCA(\"?\";\"😀x\")", u"1"},
      {u"=RICERCA(\"😀?b\";\"a😀😀b\")", u"2"},  // "?" takes the pair
      {u"=RICERCA(\"x\";\"ßx\")", u"2"},      // positions survive case mapping
      {u"=SOSTITUISCI(B1;\"😀\";\"€\")", u"Città €"},
      {u"=SOSTITUISCI(B1;\"à\";\"a\";1)", u"Citta 😀"},
      {u"=RIMPIAZZA(B1;7;2;\"🎉\")", u"Città 🎉"},
      {u"=RIPETI(\"😀\";3)", u"😀😀😀"},
      {u"=CONCATENA(\"è\";B1)", u"èCittà 😀"},
      {u"=ANNULLA.SPAZI(\"  è   😀 \")", u"è 😀"},
      {u"=LIBERA(\"è\"&CODICE.CARATT(9)&\"😀\")", u"è😀"},
      {u"=T(B1)", u"Città 😀"},
      {u"=IDENTICO(B1;\"Città 😀\")", u"TRUE"},
      {u"=IDENTICO(B1;\"CITTÀ 😀\")", u"FALSE"},
      {u"=CODICE(\"😀\")", u"128512"},  // the character, not half of it
      {u"=CODICE(\"è\")", u"232"},
      {u"=TESTO(B1;\"@\")", u"Città 😀"},
      {u"=SE(1;B1)", u"Città 😀"},
  };
  ExpectShown(cases);
}

// Canonically equivalent spellings are the same text.
TEST_F(TextFunctionsTest, ExactComparesCanonicalForms) {
  // B1 stores è as one unit, while B2 stores e followed by a combining grave accent.
  At("B1")->SetString(u"caff\u00E8");
  At("B2")->SetString(u"caffe\u0300");
  EXPECT_EQ(U8(Eval(u"=IDENTICO(B1;B2)")), "TRUE");
  // A length of 6 shows that B2 is kept as stored, even though IDENTICO found the two texts equal.
  EXPECT_EQ(U8(Eval(u"=LUNGHEZZA(B2)")), "6");
}

TEST_F(TextFunctionsTest, ArgumentErrorsPropagate) {
  // With errors in both the start and the count, STRINGA.ESTRAI reports the earlier one, #DIV/0!.
  const ShownCase cases[] = {
      {u"=LUNGHEZZA(1/0)", u"#DIV/0!"},
      {u"=SINISTRA(NON.DISP();1)", u"#N/D"},
      {u"=STRINGA.ESTRAI(\"abc\";1/0;NON.DISP())", u"#DIV/0!"},
      {u"=RIMPIAZZA(\"abc\";1;1;1/0)", u"#DIV/0!"},
      {u"=MAIUSC(#N/D)", u"#N/D"},
  };
  ExpectShown(cases);
}

TEST_F(TextFunctionsTest, ElementWiseOverArrays) {
  // SINISTRA over {"ab";"cd"} returns {"a";"c"}, which are joined into "ac". LUNGHEZZA over the
  // array gives 1, 2 and 3, which sum to 6.
  const ShownCase cases[] = {
      {u"=CONCATENA(SINISTRA({\"ab\";\"cd\"};1))", u"ac"},
      {u"=SOMMA(LUNGHEZZA({\"a\";\"bb\";\"ccc\"}))", u"6"},
  };
  ExpectShown(cases);
}

}  // namespace
}  // namespace numira
