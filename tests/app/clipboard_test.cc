// The clipboard's text form: what other programs exchange with us.
#include "app/clipboard.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

namespace numira {
namespace {

// Cells are split by tabs and rows by CRLF or LF. A final line end adds no row, so "\n\n" gives
// two rows of one empty cell each. Quoted fields keep tabs and newlines, and a doubled quote
// inside them stands for one quote. A quote inside an unquoted field stays literal.
TEST(ClipboardText, ParsesWhatOtherProgramsPut) {
  struct Case {
    const char* text;
    QList<QStringList> rows;
  } cases[] = {
      {"", {}},
      {"a", {{"a"}}},
      {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a\tb\nc", {{"a", "b"}, {"c"}}},
      {"1,5\t\t3\n", {{"1,5", "", "3"}}},
      {"\"x\ty\"\t\"riga\nsotto\"\n", {{"x\ty", "riga\nsotto"}}},
      {"\"dice \"\"ciao\"\"\"\n", {{"dice \"ciao\""}}},
      {"a\"b\tc\n", {{"a\"b", "c"}}},
      {"\n\n", {{""}, {""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellClipboard::ParseText(QString::fromUtf8(c.text)), c.rows)
        << c.text;
  }
}

// The text ends every row with CRLF and keeps the tab before an empty last cell. Quoted tabs,
// newlines and quotes must parse back exactly.
TEST(ClipboardText, WritesWhatItReadsBack) {
  const QList<QStringList> blocks[] = {
      {{"a", "b"}, {"c", "d"}},
      {{"1,5", "", "testo con spazi"}},
      {{"x\ty", "riga\nsotto"}, {"\"citato\"", ""}},
  };
  for (const QList<QStringList>& rows : blocks) {
    QString text = CellClipboard::ToText(rows);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(CellClipboard::ParseText(text), rows) << text.toStdString();
  }
  EXPECT_EQ(CellClipboard::ToText({{"a", "b"}, {"c", ""}}),
            QStringLiteral("a\tb\r\nc\t\r\n"));
}

}  // namespace
}  // namespace numira
