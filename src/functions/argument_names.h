// Italian argument names of the worksheet functions, for the tip the formula
// editor shows while a function call is typed: SOMMA(num1; [num2]; ...).
#ifndef NUMIRA_FUNCTIONS_ARGUMENT_NAMES_H_
#define NUMIRA_FUNCTIONS_ARGUMENT_NAMES_H_

#include <string_view>
#include <vector>

namespace numira {

// One argument of a worksheet function, as the formula editor's tip shows it.
struct FunctionArgument {
  std::u16string_view name;  // Italian, e.g. u"num1", u"matrice_tabella"
  bool optional = false;     // shown in brackets: [num2]
  bool repeated = false;     // the last one may repeat: "..." follows it
};

// The arguments of the function with this English name (any case), in order.
// Empty for a function without arguments (PI, TODAY, NOW, ...) and for names
// the table does not know; HasArgumentNames tells the two apart. The names
// point into constant storage.
std::vector<FunctionArgument> FunctionArguments(
    std::u16string_view english_name);
bool HasArgumentNames(std::u16string_view english_name);

}  // namespace numira

#endif  // NUMIRA_FUNCTIONS_ARGUMENT_NAMES_H_
