/*
 * Tests VariablesFile::Parse and VariablesFile::Load, which read an XML variables file into an
 * ordered list of cell, table and software sections and derive a ribbon description from it. The
 * helpers Parse, ParseError and FirstVariable parse under the fixed name "var.xml", which the
 * expected Italian messages quote. Parameterized suites cover how a variable's name and value are
 * read, which byte encodings are recognized, which malformed files are refused, and each field of
 * VariablesLimits. Plain tests cover section order, ribbon menus and images, case-sensitive
 * section names, shortening of long names in messages, exact limit boundaries, and loading from
 * disk through ScratchFolder.
 */
#include "compose/variables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose_fixture.h"
#include "platform/text.h"

namespace numira {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Default-constructed limits let each test set only the limit it exercises.
VariablesFile Parse(std::string_view xml, const VariablesLimits& limits = {}) {
  return VariablesFile::Parse(xml, "var.xml", limits);
}

// The message of the VariablesError that parsing raises, "" when none.
std::string ParseError(std::string_view xml,
                       const VariablesLimits& limits = {}) {
  // Only VariablesError is caught, so any other exception escapes and fails the test. Because
  // success returns "", EXPECT_EQ(ParseError(x), "") checks acceptance, and HasSubstr fails
  // whenever the file is wrongly accepted.
  try {
    Parse(xml, limits);
  } catch (const VariablesError& e) {
    return e.what();
  }
  return "";
}

// The first variable of the first table.
Variable FirstVariable(std::string_view xml) {
  // EXPECT_FALSE only records a failure. The guard then returns an empty Variable, so a bad parse
  // fails the caller's field comparisons instead of indexing past the end. A missing table or
  // variable adds no failure of its own here.
  VariablesFile file = Parse(xml);
  EXPECT_FALSE(file.sections().empty());
  if (file.sections().empty() || file.sections()[0].tables.empty() ||
      file.sections()[0].tables[0].variables.empty()) {
    return {};
  }
  return file.sections()[0].tables[0].variables[0];
}

// One case of how the name and value of a variable element are read. The expected strings are
// UTF-16 because Variable holds std::u16string-comparable fields.
struct FieldCase {
  const char* what;
  const char* variable;  // one variable element
  const char16_t* name;
  const char16_t* value;
};

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, ReadsNameAndValue) {
  const FieldCase& c = GetParam();
  // Each case is wrapped as the only variable of table T inside one TABELLE section, so
  // FirstVariable picks it.
  Variable v = FirstVariable(std::string("<Variabili><TABELLE><T>") +
                             c.variable + "</T></TABELLE></Variabili>");
  EXPECT_EQ(v.name, c.name);
  EXPECT_EQ(v.value, c.value);
}

// Together these cases fix the lookup order. An attribute on V is taken before a child element,
// and NOME and VALORE match in any letter case. The first match wins, and attributes of deeper
// elements are not looked at. Absence gives an empty string, text is kept byte for byte, and text
// pieces around a comment are joined.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldTest,
    ::testing::Values(
        FieldCase{"attributes", R"(<V NOME="[CLIENTE]" VALORE="Rossi"/>)",
                  u"[CLIENTE]", u"Rossi"},
        FieldCase{"child elements",
                  "<V><NOME>[CLIENTE]</NOME><VALORE>Rossi</VALORE></V>",
                  u"[CLIENTE]", u"Rossi"},
        FieldCase{"names in any case", R"(<V nome="a"><Valore>b</Valore></V>)",
                  u"a", u"b"},
        FieldCase{"only the entry's own attributes count",
                  R"(<V><NOME>element</NOME><X NOME="no"/></V>)", u"element",
                  u""},
        FieldCase{"attribute wins over element",
                  R"(<V VALORE="attr"><VALORE>element</VALORE></V>)", u"",
                  u"attr"},
        FieldCase{"the first of two matching attributes",
                  R"(<V nome="first" NOME="second"/>)", u"first", u""},
        FieldCase{"the first of two matching elements",
                  "<V><Nome>first</Nome><NOME>second</NOME></V>", u"first",
                  u""},
        FieldCase{"missing reads as empty", "<V/>", u"", u""},
        FieldCase{"value kept exactly, blanks included",
                  "<V><NOME>[X]</NOME><VALORE>  a  b </VALORE></V>", u"[X]",
                  u"  a  b "},
        FieldCase{"a value of blanks only stays",
                  "<V><NOME>[X]</NOME><VALORE> </VALORE></V>", u"[X]", u" "},
        FieldCase{"entities, CDATA and UTF-8",
                  "<V NOME=\"&lt;N&gt;\"><VALORE>&amp;<![CDATA[<città>]]>"
                  "&#x20AC;</VALORE></V>",
                  u"<N>", u"&<città>€"},
        FieldCase{"text split by a comment is joined",
                  "<V><NOME>a<!-- note -->b</NOME></V>", u"ab", u""}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // '_'; "names in any case" becomes "names_in_any_case". The cast to unsigned char gives
      // isalnum the non-negative value it requires.
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

TEST(VariablesFileTest, SectionsInFileOrderWhateverTheRoot) {
  // Only the upper-case element names CELLE, TABELLE and SOFTWARE make sections, in file order
  // under any root. The comment and the lower-case tabelle are skipped, leaving three sections.
  // Text between V elements adds no variable, and the empty Vuota still counts as a table with no
  // variables.
  VariablesFile file = Parse(R"(<?xml version="1.0"?>
<Altro>
  <CELLE><Foglio1><C RIGA="1" COLONNA="2" VALORE="3,5"/></Foglio1></CELLE>
  <!-- a comment is no section -->
  <tabelle><T><V NOME="lower-case section: ignored"/></T></tabelle>
  <TABELLE>
    <Cliente><V NOME="[A]" VALORE="1"/>text is no entry<V NOME="[B]"/></Cliente>
    <Vuota/>
  </TABELLE>
  <SOFTWARE>Gestionale</SOFTWARE>
</Altro>)");
  EXPECT_EQ(file.root_name(), u"Altro");
  ASSERT_EQ(file.sections().size(), 3u);
  const VariablesSection& cells = file.sections()[0];
  EXPECT_EQ(cells.kind, VariablesSection::Kind::kCells);
  ASSERT_EQ(cells.sheets.size(), 1u);
  EXPECT_EQ(cells.sheets[0].sheet_name, u"Foglio1");
  ASSERT_EQ(cells.sheets[0].values.size(), 1u);
  EXPECT_EQ(cells.sheets[0].values[0].row, u"1");
  EXPECT_EQ(cells.sheets[0].values[0].column, u"2");
  EXPECT_EQ(cells.sheets[0].values[0].value, u"3,5");
  const VariablesSection& tables = file.sections()[1];
  EXPECT_EQ(tables.kind, VariablesSection::Kind::kTables);
  ASSERT_EQ(tables.tables.size(), 2u);
  EXPECT_EQ(tables.tables[0].name, u"Cliente");
  ASSERT_EQ(tables.tables[0].variables.size(), 2u);
  EXPECT_EQ(tables.tables[0].variables[1].name, u"[B]");
  EXPECT_TRUE(tables.tables[1].variables.empty());
  EXPECT_EQ(file.sections()[2].kind, VariablesSection::Kind::kSoftware);
  EXPECT_EQ(file.sections()[2].software, u"Gestionale");
  // Not "Variabili": nothing for the ribbon.
  VariablesRibbon ribbon = file.Ribbon();
  EXPECT_FALSE(ribbon.group_caption.has_value());
  EXPECT_TRUE(ribbon.menus.empty());
}

TEST(VariablesFileTest, RibbonMenusTakeTheFourImagesInTurn) {
  // Nine sections' worth of content is spread over two TABELLE sections and two SOFTWARE sections,
  // so that menu order, image numbering and the group caption can each be traced.
  VariablesFile file = Parse(R"(<Variabili>
  <TABELLE>
    <Cliente><V NOME="[RAGIONE]"/><V NOME="[CITTA]"/></Cliente>
    <Fattura><V NOME="[NUMERO]"/></Fattura>
    <Righe/><Totali/><Note><V NOME="[NOTA]"/></Note>
  </TABELLE>
  <SOFTWARE>Primo</SOFTWARE>
  <TABELLE><Altro><V NOME="[ALTRO]"/></Altro></TABELLE>
  <SOFTWARE>Gestionale 2.0</SOFTWARE>
</Variabili>)");
  VariablesRibbon ribbon = file.Ribbon();
  // The caption uses the later SOFTWARE section, "Gestionale 2.0", not the earlier "Primo".
  EXPECT_EQ(ribbon.group_caption, u"Elenco variabili Gestionale 2.0");
  std::vector<std::u16string> captions;
  std::vector<int> images;
  for (const VariablesMenu& m : ribbon.menus) {
    captions.push_back(m.caption);
    images.push_back(m.image_index);
  }
  // Captions follow the tables in file order across both TABELLE sections. Images run 97 to 100
  // for Cliente, Fattura, Righe and Totali, then Note wraps back to 97, and Altro starts the
  // second section at 97 again.
  EXPECT_THAT(captions, ElementsAre(u"Cliente", u"Fattura", u"Righe", u"Totali",
                                    u"Note", u"Altro"));
  // Counted within each TABELLE section.
  EXPECT_THAT(images, ElementsAre(97, 98, 99, 100, 97, 97));
  EXPECT_THAT(ribbon.menus[0].names, ElementsAre(u"[RAGIONE]", u"[CITTA]"));
  // The empty table Righe still gets a menu, with no names in it.
  EXPECT_TRUE(ribbon.menus[2].names.empty());
}

TEST(VariablesFileTest, SectionAndRootNamesAreCaseSensitive) {
  // The lower-case root "variabili" yields no ribbon. "Software" does not match SOFTWARE, so only
  // the TABELLE section is read.
  VariablesFile file = Parse(
      "<variabili><TABELLE><T><V NOME='[A]'/></T></TABELLE>"
      "<Software>x</Software></variabili>");
  EXPECT_TRUE(file.Ribbon().menus.empty());
  ASSERT_EQ(file.sections().size(), 1u);  // TABELLE; "Software" is not read
  EXPECT_EQ(file.sections()[0].kind, VariablesSection::Kind::kTables);
}

struct EncodingCase {
  const char* what;
  std::string bytes;
  const char16_t* value;
};

// Writes each UTF-16 code unit as two bytes in the chosen order, optionally after the matching
// byte order mark; 'A' (0x0041) becomes "\x41\x00" little-endian. Characters outside the basic
// plane would pass through as their two surrogate units.
std::string Utf16(std::u16string_view text, bool big_endian, bool bom) {
  std::string out;
  if (bom) out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, ReadsTheDocumentAsXmlSays) {
  Variable v = FirstVariable(GetParam().bytes);
  EXPECT_EQ(v.value, GetParam().value);
}

// The declaration names UTF-16 without a byte order, and the utf16le_without_bom case gives the
// parser these bytes with no BOM at all.
const char16_t kXml16[] =
    u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Variabili><TABELLE><T>"
    u"<V NOME=\"n\" VALORE=\"Società €\"/></T></TABELLE></Variabili>";

// The expected values show that windows-1252 and ISO-8859-1 both turn byte 0x80 into €. The last
// case shows that a "utf-16" declaration over single-byte content is read as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingTest,
    ::testing::Values(
        EncodingCase{"utf8_without_declaration",
                     "<Variabili><TABELLE><T><V NOME=\"n\" "
                     "VALORE=\"Società €\"/></T></TABELLE></Variabili>",
                     u"Società €"},
        EncodingCase{"utf8_with_bom",
                     "\xEF\xBB\xBF<?xml version=\"1.0\"?><Variabili><TABELLE>"
                     "<T><V NOME=\"n\" VALORE=\"Società\"/></T></TABELLE>"
                     "</Variabili>",
                     u"Società"},
        EncodingCase{"utf16le_with_bom", Utf16(kXml16, false, true),
                     u"Società €"},
        EncodingCase{"utf16be_with_bom", Utf16(kXml16, true, true),
                     u"Società €"},
        EncodingCase{"utf16le_without_bom", Utf16(kXml16, false, false),
                     u"Società €"},
        EncodingCase{"windows1252_declared",
                     "<?xml version='1.0' encoding='windows-1252'?><Variabili>"
                     "<TABELLE><T><V NOME=\"n\" VALORE=\"Societ\xE0 \x80\"/>"
                     "</T></TABELLE></Variabili>",
                     u"Società €"},
        EncodingCase{"latin1_declared_with_euro_sign",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                     "<Variabili><TABELLE><T><V NOME=\"n\" VALORE=\"Societ\xE0 "
                     "\x80\"/></T></TABELLE></Variabili>",
                     u"Società €"},
        EncodingCase{"utf16_declared_over_utf8_bytes",
                     "<?xml version=\"1.0\" encoding=\"utf-16\"?><Variabili>"
                     "<TABELLE><T><V NOME=\"n\" VALORE=\"Società\"/></T>"
                     "</TABELLE></Variabili>",
                     u"Società"}),
    [](const auto& info) { return std::string(info.param.what); });

struct BadFileCase {
  const char* what;
  std::string bytes;
  const char* message;  // a part of the message
};

class BadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFileTest, IsRefusedWithAClearMessage) {
  EXPECT_THAT(ParseError(GetParam().bytes), HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFileTest,
    ::testing::Values(
        BadFileCase{"empty", "",
                    "Il file delle variabili \"var.xml\" non è un documento "
                    "XML valido: nessun elemento."},
        BadFileCase{"plain_text", "NOME=[CLIENTE]\nVALORE=Rossi\n",
                    "non è un documento XML valido: nessun elemento."},
        BadFileCase{"truncated", "<Variabili>\n  <TABELLE><T><V NOME=\"[A]\"",
                    "non è un documento XML valido (riga 2"},
        BadFileCase{"mismatched_tags", "<Variabili>\n<TABELLE></CELLE>",
                    "non è un documento XML valido (riga 2, colonna 12): "
                    "marcatore di chiusura che non corrisponde"},
        BadFileCase{"latin1_bytes_without_declaration",
                    "<Variabili>\n<SOFTWARE>Societ\xE0</SOFTWARE></Variabili>",
                    "non è UTF-8 valido (riga 2, colonna 17)"},
        BadFileCase{"unknown_encoding",
                    "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><Variabili/>",
                    "dichiara la codifica \"koi8-r\""},
        BadFileCase{"utf32", std::string("\xFF\xFE\x00\x00<\x00\x00\x00", 8),
                    "è in UTF-32"},
        BadFileCase{"odd_utf16", std::string("\xFF\xFE<\x00V", 5),
                    "numero dispari di byte"}),
    [](const auto& info) { return std::string(info.param.what); });

// What a well-formed file cannot hold, and a DOCTYPE (a workbook's parts
// may not have one either), is refused rather than read past.
TEST(VariablesFileTest, WhatXmlDoesNotAllowIsRefused) {
  const std::string v = "<V NOME=\"n\" VALORE=\"ab\"/>";
  struct Case {
    std::string xml;
    const char* message;
  } cases[] = {
      {"<?xml version=\"1.0\"?><!DOCTYPE v [<!ENTITY a \"aaaaaaaaaa\">"
       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
       "<Variabili><TABELLE><T><V NOME=\"n\" VALORE=\"&b;&b;\"/></T>"
       "</TABELLE></Variabili>",
       "non è un documento XML valido: contiene una dichiarazione DOCTYPE, "
       "che non è ammessa."},
      {"<Variabili><TABELLE><T><V NOME=\"n\" VALORE=\"a&#0;b\"/></T>"
       "</TABELLE></Variabili>",
       "non è un documento XML valido (riga 1, colonna 45): contiene un "
       "carattere che XML non ammette."},
      {"<Variabili><SOFTWARE>a&#x1F;</SOFTWARE></Variabili>",
       "(riga 1, colonna 23): contiene un carattere che XML non ammette."},
      {"<Variabili><SOFTWARE>a&#xD800;</SOFTWARE></Variabili>",
       "contiene un carattere che XML non ammette."},
      {"<Variabili><SOFTWARE>a&#99999999999;</SOFTWARE></Variabili>",
       "contiene un carattere che XML non ammette."},
      {std::string("<Variabili><SOFTWARE>a\x01</SOFTWARE></Variabili>"),
       "(riga 1, colonna 23): contiene un carattere che XML non ammette."},
      {"<Variabili/><Variabili/>",
       "non è un documento XML valido: ha più di un elemento radice."},
      {"<Variabili/>garbage",
       "non è un documento XML valido: ha del testo fuori dall'elemento "
       "radice."},
      {"<Variabili/><![CDATA[x]]>", "ha del testo fuori dall'elemento radice."},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(ParseError(c.xml), HasSubstr(c.message)) << c.xml;
  }
  // Allowed: comments and instructions around the root, references to
  // allowed characters, "&#0;" as text inside CDATA or a comment.
  for (std::string xml :
       {"<?xml version=\"1.0\"?><!-- c --><Variabili/><!-- d -->\n",
        "<Variabili><SOFTWARE>a&#9;&#x41;&#233;</SOFTWARE></Variabili>",
        "<Variabili><SOFTWARE><![CDATA[&#0;]]></SOFTWARE><!--&#0;-->"
        "</Variabili>"}) {
    EXPECT_EQ(ParseError(xml), "") << xml;
  }
}

struct LimitCase {
  const char* what;
  VariablesLimits limits;
  std::string xml;
  const char* message;
};

// Starts from default limits and lets a captureless lambda, converted to this function pointer,
// change one field, so each case can build its limits inside a single expression.
VariablesLimits With(void (*change)(VariablesLimits&)) {
  VariablesLimits limits;
  change(limits);
  return limits;
}

class LimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitTest, RefusesAFileBeyondIt) {
  const LimitCase& c = GetParam();
  EXPECT_THAT(ParseError(c.xml, c.limits), HasSubstr(c.message));
}

// Names run "[0]" to "[count-1]". With Variables(2, "12345") the first variable already breaks a
// four-character limit and is reported as "n. 1", so message numbering starts at 1.
std::string Variables(int count, std::string_view value = "v") {
  std::string xml = "<Variabili><TABELLE><T>";
  for (int i = 0; i < count; ++i) {
    xml += "<V NOME=\"[" + std::to_string(i) + "]\" VALORE=\"" +
           std::string(value) + "\"/>";
  }
  return xml + "</T></TABELLE></Variabili>";
}

// In the depth case, Variabili, TABELLE, T, V, NOME and b are six levels, one over 5. Cell values
// are counted across sheets: sheets F and G hold one each, 2 in all against a limit of 1. Three
// sections exceed a limit of 2. RIGA "00000" is 5 characters against 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitTest,
    ::testing::Values(
        LimitCase{"file_size",
                  With([](VariablesLimits& l) { l.max_file_bytes = 100; }),
                  Variables(10),
                  "\"var.xml\" è troppo grande: il limite è di 100 byte."},
        LimitCase{"depth", With([](VariablesLimits& l) { l.max_depth = 5; }),
                  "<Variabili><TABELLE><T><V><NOME><b>x</b></NOME></V></T>"
                  "</TABELLE></Variabili>",
                  "annida gli elementi oltre 5 livelli."},
        LimitCase{"variables",
                  With([](VariablesLimits& l) { l.max_variables = 3; }),
                  Variables(4), "contiene più di 3 variabili."},
        LimitCase{"tables", With([](VariablesLimits& l) { l.max_tables = 2; }),
                  "<Variabili><TABELLE><A/><B/></TABELLE><TABELLE><C/>"
                  "</TABELLE></Variabili>",
                  "contiene più di 2 tabelle."},
        LimitCase{"cell_values",
                  With([](VariablesLimits& l) { l.max_cell_values = 1; }),
                  "<Variabili><CELLE><F><C/></F><G><C/></G></CELLE>"
                  "</Variabili>",
                  "contiene più di 1 valori di cella."},
        LimitCase{"sections",
                  With([](VariablesLimits& l) { l.max_sections = 2; }),
                  "<Variabili><CELLE/><TABELLE/><CELLE/></Variabili>",
                  "contiene più di 2 sezioni"},
        LimitCase{"value_length",
                  With([](VariablesLimits& l) { l.max_text_length = 4; }),
                  Variables(2, "12345"),
                  "\"var.xml\": VALORE della variabile n. 1 della tabella "
                  "\"T\" supera 4 caratteri."},
        LimitCase{"cell_value_length",
                  With([](VariablesLimits& l) { l.max_text_length = 4; }),
                  "<Variabili><CELLE><Foglio1><C RIGA=\"00000\"/></Foglio1>"
                  "</CELLE></Variabili>",
                  "RIGA della voce n. 1 del foglio \"Foglio1\" supera 4 "
                  "caratteri."}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VariablesFileTest, LongElementNamesAreCutInMessages) {
  VariablesLimits limits;
  limits.max_text_length = 1;
  // The element name is 1 + 30 + 20 = 51 ASCII bytes plus 20 two-byte "è", 91 bytes in all. The
  // single-character limit is broken by NOME "ab".
  std::string table = "T" + std::string(30, 'a') + std::string(20, 'x');
  for (int i = 0; i < 20; ++i) table += "è";  // two bytes each
  std::string xml = "<Variabili><TABELLE><" + table + "><V NOME=\"ab\"/></" +
                    table + "></TABELLE></Variabili>";
  // 60 bytes would end inside the fifth "è": the cut keeps four.
  EXPECT_THAT(ParseError(xml, limits),
              HasSubstr("della tabella \"" + table.substr(0, 59) +
                        "…\" "
                        "supera 1 caratteri."));
}

// Each limit is reached but not passed: 4 variables against 4, values of 5 characters against 5,
// and Variabili, TABELLE, T, V, NOME as exactly 5 levels.
TEST(VariablesFileTest, LimitsAreExact) {
  VariablesLimits limits;
  limits.max_variables = 4;
  limits.max_text_length = 5;
  limits.max_depth = 5;
  EXPECT_NO_THROW(Parse(Variables(4, "12345"), limits));
  EXPECT_NO_THROW(Parse(
      "<Variabili><TABELLE><T><V><NOME>x</NOME></V></T></TABELLE></Variabili>",
      limits));
  std::string xml = Variables(3);
  // A size limit equal to the file's own byte count must still be accepted.
  limits.max_file_bytes = xml.size();
  EXPECT_NO_THROW(Parse(xml, limits));
}

// Load reports opening failures in English with the system's error text, unlike the Italian parse
// messages, and quotes the path as given.
TEST(VariablesFileTest, LoadNamesAMissingFile) {
  ScratchFolder folder;
  std::string path = folder.File("manca.xml");
  try {
    VariablesFile::Load(path);
    FAIL() << "no error";
  } catch (const VariablesError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open \"" + path + "\": No such file or directory");
  }
  try {
    VariablesFile::Load(folder.path());
    FAIL() << "no error";
  } catch (const VariablesError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open \"" + folder.path() + "\": Is a directory");
  }
}

TEST(VariablesFileTest, LoadReadsAFileAndBoundsItsSize) {
  ScratchFolder folder;
  // Fifty variables make a file well over the 64-byte limit set below, so the same file first
  // loads and then is refused.
  std::string path = folder.Write("v.xml", Variables(50));
  VariablesFile file = VariablesFile::Load(path);
  ASSERT_EQ(file.sections().size(), 1u);
  EXPECT_EQ(file.sections()[0].tables[0].variables.size(), 50u);
  VariablesLimits small;
  small.max_file_bytes = 64;
  EXPECT_THROW(VariablesFile::Load(path, small), VariablesError);
  // A device is no file: refused at once instead of read without end.
  EXPECT_THROW(VariablesFile::Load("/dev/zero"), VariablesError);
}

}  // namespace
}  // namespace numira
