// The constant registration table of the worksheet functions: names in both
// languages, gallery category, evaluation flags and BIFF8 function number.
// The function repository registers these entries in table order at start-up;
// the implementations are bound to them by the function families.
#ifndef NUMIRA_FUNCTIONS_FUNCTION_TABLE_H_
#define NUMIRA_FUNCTIONS_FUNCTION_TABLE_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace numira {

// Categories, one ribbon gallery each.
enum FunctionCategory : uint8_t {
  kFunctionCategoryCompatibility = 1,
  kFunctionCategoryDateTime = 2,
  kFunctionCategoryMath = 3,
  kFunctionCategoryFinancial = 4,
  kFunctionCategoryInformation = 5,
  kFunctionCategoryLookup = 6,
  kFunctionCategoryLogical = 7,
  kFunctionCategoryStatistical = 8,
  kFunctionCategoryText = 9,
  kFunctionCategoryCube = 10,
  kFunctionCategoryDatabase = 11,
  kFunctionCategoryEngineering = 12,
};
inline constexpr int kFunctionCategoryCount = 12;

// Evaluation flags. Any value other than kEvalElementWise means one call
// with the arguments as written.
// Array or area arguments to value parameters are taken element by element.
inline constexpr uint8_t kEvalElementWise = 0;
// The two functions that return arrays: MATR.TRASPOSTA and MATR.PRODOTTO.
inline constexpr uint8_t kEvalReturnsArray = 1;
// The aggregates, which take whole ranges themselves.
inline constexpr uint8_t kEvalWholeRanges = 2;

// Function number of the functions the BIFF8 built-in table lacks; such
// calls travel in XLS files as add-in calls.
inline constexpr uint16_t kBiffAddInFunction = 255;

struct FunctionTableEntry {
  const char16_t* english;  // "SUM"
  const char16_t* italian;  // "SOMMA"
  uint8_t category;         // FunctionCategory, 1..12
  bool implemented;         // false: registered by name only, gives #NAME?
  uint8_t flags;            // kEval...
  uint16_t biff_number;     // BIFF8 built-in number, or kBiffAddInFunction
  // Added to the XLSX format after its first edition: files name it with
  // the "_xlfn." prefix, or other programs take it for an unknown name.
  // ISO.CEILING and the older analysis functions are not among them.
  bool later_edition = false;
};

// Whether files name the function (upper-case English name) with the
// "_xlfn." prefix: the later_edition entries of the table.
bool IsLaterEditionFunction(std::u16string_view english_name);

// All worksheet functions in registration order.
std::span<const FunctionTableEntry> FunctionTable();

// Italian caption of a category's gallery menu; empty outside 1..12.
std::u16string_view FunctionCategoryCaption(int category);

// Categories in the order their menus appear on the "Formule" tab, after
// the most-used menu. The last four (compatibility, cube, database,
// engineering) are sub-menus of one further menu.
std::span<const uint8_t> FunctionGalleryOrder();
inline constexpr std::u16string_view kMoreFunctionsCaption = u"Altre funzioni";

// The "most used" gallery: its caption and the names it lists besides their
// own category's gallery (exact Italian names).
inline constexpr std::u16string_view kMostUsedFunctionsCaption =
    u"Più utilizzate";
std::span<const std::u16string_view> MostUsedFunctionNames();

}  // namespace numira

#endif  // NUMIRA_FUNCTIONS_FUNCTION_TABLE_H_
