// The stream parser's own scanner of an element's content (a worksheet's
// cell data) against expat: the same events, texts and refusals.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formats/xlsx/xml_reader.h"
#include "platform/errors.h"

namespace numira::xlsx {
namespace {

// Writes down every event: names, attributes, the text of each element.
class Recorder : public XMLStreamHandler {
 public:
  // Holds the parser by reference so each callback can ask it for the current depth and the
  // captured text; the parser must outlive the recorder, as it does inside Events.
  explicit Recorder(XMLStreamParser& parser) : parser_(parser) {}
  // Attributes arrive as a null-terminated array of name and value pointers, expat's layout, so
  // the loop steps two at a time and stops at the first null name. For <c r="A1"> at depth 3 the
  // log gains <c r=[A1]>@3.
  void StartElement(std::string_view name, const char** attributes) override {
    log += "<" + std::string(name);
    for (const char** a = attributes; *a; a += 2)
      log += " " + std::string(a[0]) + "=[" + a[1] + "]";
    log += ">@" + std::to_string(parser_.depth());
    // Text capture is asked for on every start, so every end record has a text to log, whichever
    // path produced the events.
    parser_.CaptureText();
  }
  void EndElement(std::string_view name) override {
    // The captured text goes in brackets, [] for an empty element, so the comparison covers
    // entities and line ends, not only structure.
    log += "</" + std::string(name) + ">[" + parser_.text() + "]";
  }
  std::string log;

 private:
  XMLStreamParser& parser_;
};

// The events of a document, read by expat alone or with the scanner taking
// the content of the "d" elements under the document element.
std::string Events(std::string_view document, bool scan, int max_depth = 64) {
  // A fresh parser on each call: the part name is what error messages must quote, and max_depth is
  // the nesting limit that DepthLimitHolds probes.
  XMLStreamParser parser("xl/worksheets/sheet1.xml", max_depth);
  // Depth 2 is the level of a child of the document element, where Document and TwoScannedElements
  // put their d elements; the document element is at depth 1, as the after element logged at @2
  // shows.
  if (scan) parser.ScanContentOf("d", 2);
  Recorder recorder(parser);
  parser.Parse(document, recorder);
  return recorder.log;
}

// Puts the fragment between a UTF-8 declaration, a prefixed document element with an attribute and
// an empty sibling, and an after element with text, so events on both sides of the scanned content
// are compared as well.
std::string Document(std::string_view content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:root a=\"1\"><k/>"
         "<x:d>" +
         std::string(content) + "</x:d><after b=\"2\">t</after></x:root>";
}

struct Case {
  const char* name;
  const char* content;
};

// Well-formed fragments around the scanner's hard spots: entities, character references, CDATA
// split over sections, comments, line ends, quotes and markup characters in attribute values, and
// multi-byte UTF-8.
const Case kValid[] = {
    {"cells",
     "<row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\" t=\"s\">"
     "<v>0</v></c></row>"},
    {"entities in text", "<c><v>a&lt;b&gt;c&amp;d&quot;e&apos;f</v></c>"},
    {"entities in attributes", "<c r=\"&lt;&amp;&gt;&quot;&apos;\"/>"},
    {"character references",
     "<c><v>&#65;&#x42;&#233;&#x20AC;&#x1F600;&#9;</v></c>"},
    {"CDATA", "<c><v><![CDATA[<a>&amp;]]]]><![CDATA[>]]></v></c>"},
    {"comments", "<!-- a <b> & --><c><!----><v>1<!-- x -->2</v></c>"},
    {"processing instructions", "<?pi data?><c><v>1<?x?>2</v></c>"},
    {"whitespace", "\n  <row\n r = '1'  >\r\n <c\tr=\"A1\"\r\n/>\r</row>\n"},
    {"line ends", "<c><v>a\r\nb\rc\nd</v></c>"},
    {"blanks in attributes", "<c r=\"a\tb\nc\r\nd\re  f\"/>"},
    {"prefixes", "<x:row x:r=\"1\"><x:c r=\"A1\"><x:v>2</x:v></x:c></x:row>"},
    {"attribute order and quotes",
     "<c t='s' s=\"3\" r='A1'><v>0</v></c><c r=\"A'2\" t='\"'/>"},
    {"markup characters in attributes", "<c r=\"a>b/>\" t='/'/>"},
    {"inline strings",
     "<c t=\"inlineStr\"><is><t>plain</t></is></c><c t=\"inlineStr\"><is>"
     "<r><rPr><b/></rPr><t xml:space=\"preserve\"> rich </t></r><r><t>x</t>"
     "</r></is></c>"},
    {"formulas",
     "<c r=\"J1\"><f t=\"shared\" ref=\"J1:J9\" si=\"0\">SUM(A1:I1)</f>"
     "<v>3</v></c><c><f t=\"shared\" si=\"0\"/></c><c><f t=\"array\" "
     "ref=\"A1:B2\">A1:B2*2</f></c>"},
    {"text between elements", "<row>text<c/>more&amp;</row>"},
    {"UTF-8",
     "<c><v>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xEF\xBF\xBD</v></c>"},
    {"non-ASCII names", "<\xC3\xA9l \xC3\xA9=\"1\"/>"},
    {"empty content", ""},
    {"a greater-than sign and brackets", "<v>a > b ]] ]>  ]]</v>"},
};

class ScannerValidTest : public testing::TestWithParam<Case> {};

TEST_P(ScannerValidTest, SameEventsAsExpat) {
  std::string doc = Document(GetParam().content);
  std::string expected = Events(doc, false);
  EXPECT_EQ(Events(doc, true), expected);
  // Guards against both logs being cut short alike: the element after x:d must still appear, at
  // depth 2 with its text t.
  EXPECT_NE(expected.find("<after b=[2]>@2</after>[t]"), std::string::npos);
}

// GoogleTest parameter names may hold only letters, digits and underscores, so every other byte
// becomes '_': "entities in text" yields entities_in_text.
INSTANTIATE_TEST_SUITE_P(Cases, ScannerValidTest, testing::ValuesIn(kValid),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string n;
                           for (char c : std::string(info.param.name))
                             n += isalnum(static_cast<unsigned char>(c)) ? c
                                                                         : '_';
                           return n;
                         });

// Each fragment makes the whole document ill-formed, the declaration and the document type too,
// since neither may stand inside an element.
const Case kMalformed[] = {
    {"mismatched tag", "<row><c></row></c>"},
    {"mismatched end of the element", "<row></row></x:e>"},
    {"unclosed element", "<row><c>"},
    {"undefined entity", "<v>&nbsp;</v>"},
    {"bare ampersand", "<v>a & b</v>"},
    {"unterminated reference", "<v>&amp</v>"},
    {"entity in an attribute", "<c r=\"&foo;\"/>"},
    {"invalid character reference", "<v>&#1;</v>"},
    {"surrogate reference", "<v>&#xD800;</v>"},
    {"reference out of range", "<v>&#x110000;</v>"},
    {"reference without digits", "<v>&#x;</v>"},
    {"upper-case hexadecimal mark", "<v>&#X43;</v>"},
    {"invalid UTF-8", "<v>\xFF</v>"},
    {"truncated UTF-8", "<v>\xC3</v>"},
    {"overlong UTF-8", "<v>\xC0\xAF</v>"},
    {"encoded surrogate", "<v>\xED\xA0\x80</v>"},
    {"control character", "<v>\x01</v>"},
    {"control character in an attribute", "<c r=\"\x02\"/>"},
    {"duplicate attribute", "<c r=\"1\" r=\"2\"/>"},
    {"unquoted attribute", "<c r=1/>"},
    {"attribute without value", "<c r/>"},
    {"attributes without blank", "<c a=\"1\"b=\"2\"/>"},
    {"less-than sign in an attribute", "<c r=\"<\"/>"},
    {"CDATA end in text", "<v>a]]>b</v>"},
    {"double hyphen in a comment", "<!-- a -- b -->"},
    {"unterminated comment", "<!-- a"},
    {"unterminated CDATA", "<v><![CDATA[abc"},
    {"document type", "<!DOCTYPE x>"},
    {"XML declaration", "<?xml version=\"1.0\"?>"},
    {"bad name", "<1c/>"},
    {"space before the name", "< c/>"},
    {"unclosed start tag", "<c r=\"1\""},
    {"junk in an end tag", "<c></c x>"},
};

class ScannerMalformedTest : public testing::TestWithParam<Case> {};

// Only the exception type is compared, not the message.
TEST_P(ScannerMalformedTest, RefusedLikeExpat) {
  std::string doc = Document(GetParam().content);
  EXPECT_THROW(Events(doc, false), ReaderError);
  EXPECT_THROW(Events(doc, true), ReaderError);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScannerMalformedTest,
                         testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string n;
                           for (char c : std::string(info.param.name))
                             n += isalnum(static_cast<unsigned char>(c)) ? c
                                                                         : '_';
                           return n;
                         });

// Past a handful of attributes duplicates are found through a set: a tag
// with many attributes is read like expat reads it, a repeated name refused
// wherever it stands.
TEST(ScannerTest, TagsWithManyAttributes) {
  std::string tag = "<c";
  // 5000 distinct names, a0 to a4999.
  for (int i = 0; i < 5000; ++i) tag += " a" + std::to_string(i) + "=\"v\"";
  std::string valid = Document(tag + "/>");
  EXPECT_EQ(Events(valid, true), Events(valid, false));
  // The repeat is appended after all 5000, naming an earlier attribute anywhere from near the
  // start to the very last.
  for (int repeated : {3, 15, 16, 4999}) {
    std::string doc =
        Document(tag + " a" + std::to_string(repeated) + "=\"again\"/>");
    EXPECT_THROW(Events(doc, false), ReaderError) << repeated;
    EXPECT_THROW(Events(doc, true), ReaderError) << repeated;
  }
}

TEST(ScannerTest, DepthLimitHolds) {
  // x:root is at depth 1 and x:d at 2, so a, b, c and e reach 3, 4, 5 and 6: a limit of 6 holds
  // this document, a limit of 5 must refuse it on either path.
  std::string doc = Document("<a><b><c><e/></c></b></a>");
  EXPECT_NO_THROW(Events(doc, true, 6));
  EXPECT_THROW(Events(doc, false, 5), ReaderError);
  EXPECT_THROW(Events(doc, true, 5), ReaderError);
}

TEST(ScannerTest, MessageNamesThePart) {
  try {
    // &nbsp; is undefined, so this throws; FAIL() runs only if it does not.
    Events(Document("<v>&nbsp;</v>"), true);
    FAIL();
  } catch (const ReaderError& e) {
    // The part name given to the parser in Events must reach the message.
    EXPECT_NE(std::string(e.what()).find("sheet1.xml"), std::string::npos);
  }
}

TEST(ScannerTest, LargeContentAcrossChunks) {
  // Tokens cut by every chunk boundary, the buffer dropped as it grows.
  std::string content;
  // Rows are added until the content reaches 3 MiB; 3u << 20 is 3145728 bytes.
  for (int i = 0; content.size() < (3u << 20); ++i) {
    // The lengths set by i % 13, i % 29 and i % 7 change from row to row, so tokens cross chunk
    // boundaries at shifting points. '-' + 1 is '.', so a comment never holds the double hyphen
    // kMalformed refuses, and the run of ']' tests brackets right before a CDATA end.
    content += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" +
               std::to_string(i) + "\" t=\"s\"><v>" + std::to_string(i % 97) +
               "</v></c><!-- " + std::string(i % 13, '-' + 1) +
               " --><c><v>&lt;&#233;" + std::string(i % 29, 'x') +
               "</v></c><c><v><![CDATA[" + std::string(i % 7, ']') +
               "]]></v></c></row>\r\n";
  }
  std::string doc = Document(content);
  std::string expected = Events(doc, false);
  EXPECT_EQ(Events(doc, true), expected);
}

TEST(ScannerTest, TwoScannedElements) {
  // No declaration here, and three d elements at depth 2, one of them empty, with e elements
  // between them, so scanned content starts and ends three times in one document.
  std::string doc =
      "<root><d><c>1</c></d><e/><d/><d><c>&amp;</c></d><e>x</e></root>";
  EXPECT_EQ(Events(doc, true), Events(doc, false));
}

TEST(ScannerTest, OtherEncodingsStayWithExpat) {
  // The byte E9 is é in ISO-8859-1 and must show in the log as its UTF-8 form C3 A9, so both paths
  // report text in UTF-8.
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root><d><c>\xE9</c>"
      "</d></root>";
  std::string events = Events(doc, true);
  EXPECT_EQ(events, Events(doc, false));
  EXPECT_NE(events.find("[\xC3\xA9]"), std::string::npos);
}

TEST(ScannerTest, ContentAfterTheDocumentElementIsRefused) {
  // The element after the root's end makes the document ill-formed for both paths.
  std::string doc = "<root><d><c/></d></root><junk/>";
  EXPECT_THROW(Events(doc, false), ReaderError);
  EXPECT_THROW(Events(doc, true), ReaderError);
}

}  // namespace
}  // namespace numira::xlsx
