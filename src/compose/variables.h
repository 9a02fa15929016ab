// The variables file: an XML document with which a calling program hands us
// the placeholders to replace in a template ("TABELLE"), the numbers to write
// into given cells ("CELLE") and its own name ("SOFTWARE").
//
//   <Variabili>
//     <SOFTWARE>Gestionale</SOFTWARE>
//     <TABELLE>
//       <Cliente>
//         <V NOME="[CLIENTE]" VALORE="Rossi"/>
//         <V><NOME>[CITTA]</NOME><VALORE>Roma</VALORE></V>
//       </Cliente>
//     </TABELLE>
//     <CELLE>
//       <Foglio1><C RIGA="0" COLONNA="0" VALORE="3,5"/></Foglio1>
//     </CELLE>
//   </Variabili>
//
// Section names are compared exactly. NOME, VALORE, RIGA and COLONNA are
// looked up without regard to (ASCII) case, attributes first, then child
// elements, the first match winning; a missing one reads as the empty text.
// The names of tables, variables' elements, sheets and cell entries are
// free. Only elements count as entries: comments and stray text between
// them are skipped.
//
// Reading a file checks its structure and its size; the numbers under CELLE
// stay texts here and are converted when a workbook is composed
// (composition.h), so that a file used only to fill the ribbon never fails on
// them.
#ifndef NUMIRA_COMPOSE_VARIABLES_H_
#define NUMIRA_COMPOSE_VARIABLES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace numira {

// What the variables file may make us hold. A hostile file is refused with
// a VariablesError naming the bound before it costs more than these.
struct VariablesLimits {
  // Parsing holds the file and its node tree (at worst some 20 bytes of
  // tree per byte of file).
  size_t max_file_bytes = size_t{4} << 20;
  // Element nesting below the root element's parent.
  int max_depth = 32;
  // Children of the root element that are sections we read.
  size_t max_sections = 1000;
  size_t max_tables = 1000;
  // Variables of all tables together; each one costs a pass of composition.
  size_t max_variables = 10000;
  // Cell values of all sheets together.
  size_t max_cell_values = 100000;
  // Any name, value, RIGA or COLONNA, in UTF-16 units: the most one cell
  // holds.
  size_t max_text_length = 32767;
};

// A variables file that cannot be read, or whose content cannot be composed.
class VariablesError : public Error {
  using Error::Error;
};

struct Variable {
  std::u16string name;   // NOME: the placeholder searched for in cells
  std::u16string value;  // VALORE: the text that replaces it
};

struct VariablesTable {
  std::u16string name;  // the element's name
  std::vector<Variable> variables;
};

// One cell value under CELLE, as written in the file.
struct CellValueEntry {
  std::u16string row;     // RIGA, a whole number counted from 0
  std::u16string column;  // COLONNA, counted from 0
  std::u16string value;   // VALORE, a number in the regional settings
};

struct SheetCellValues {
  std::u16string sheet_name;  // the element's name
  std::vector<CellValueEntry> values;
};

// One child of the root element that we read, in file order.
struct VariablesSection {
  enum class Kind { kSoftware, kTables, kCells };
  Kind kind = Kind::kSoftware;
  std::u16string software;              // kSoftware: the element's text
  std::vector<VariablesTable> tables;   // kTables
  std::vector<SheetCellValues> sheets;  // kCells
};

// The "Variabili" ribbon tab: its caption, the bar the menus go on and the
// caption of the tab's first group.
inline constexpr std::u16string_view kVariablesTabCaption = u"Variabili";
inline constexpr std::u16string_view kVariablesBarCaption = u"Elenco variabili";
inline constexpr std::u16string_view kVariablesGroupCaptionPrefix =
    u"Elenco variabili ";
// Menus take the images 97, 98, 99, 100, 97, ... in turn.
inline constexpr int kFirstVariablesMenuImage = 97;
inline constexpr int kVariablesMenuImageCount = 4;

// One menu of the "Variabili" tab: a table of the file.
struct VariablesMenu {
  std::u16string caption;  // the table's name
  int image_index = kFirstVariablesMenuImage;
  // One gallery item per variable, in file order; each name is the item's
  // caption and hint, and what a click inserts (InsertVariableName).
  std::vector<std::u16string> names;
};

// What a variables file adds to the "Variabili" tab.
struct VariablesRibbon {
  // "Elenco variabili " + the text of the last SOFTWARE section; none when
  // the file has no SOFTWARE section.
  std::optional<std::u16string> group_caption;
  // To be appended, in order, at the end of the bar "Elenco variabili"
  // (after the menus of files loaded before).
  std::vector<VariablesMenu> menus;
};

class VariablesFile {
 public:
  // Reads a file. Throws VariablesError: "Cannot open "PATH": REASON" when
  // it is missing or unreadable; a message naming the place when it is not
  // well-formed XML, is in an encoding we do not read, or exceeds a limit.
  static VariablesFile Load(const std::string& path,
                            const VariablesLimits& limits = {});
  // The same for bytes in memory; `name` stands for the file in messages.
  static VariablesFile Parse(std::string_view bytes, std::string_view name,
                             const VariablesLimits& limits = {});

  // The name of the document's root element.
  const std::u16string& root_name() const { return root_name_; }
  // SOFTWARE, TABELLE and CELLE children of the root, in file order,
  // whatever the root is called.
  const std::vector<VariablesSection>& sections() const { return sections_; }
  // The menus and caption for the ribbon: empty unless the root element is
  // named "Variabili".
  VariablesRibbon Ribbon() const;

 private:
  std::u16string root_name_;
  std::vector<VariablesSection> sections_;
};

}  // namespace numira

#endif  // NUMIRA_COMPOSE_VARIABLES_H_
