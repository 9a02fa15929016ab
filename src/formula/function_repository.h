// The process-wide repository of worksheet functions: names in both
// languages, implementation, parameter kinds, evaluation flags, BIFF number
// and category. The formula language owns it; the functions layer fills it
// (FillFunctionRepository) on first use.
#ifndef NUMIRA_FORMULA_FUNCTION_REPOSITORY_H_
#define NUMIRA_FORMULA_FUNCTION_REPOSITORY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources.h"

namespace numira {

class FormulaResult;

// A worksheet function: reads its arguments through the result's argument
// helpers and pushes one value, an error value when it fails.
using FunctionProc = void (*)(FormulaResult& result);

// What a call does when one of its value arguments fails: most functions
// fail with that error before they run; a few look at the error (SE,
// SE.ERRORE, the VAL. tests) and run with the argument's error value.
enum class ArgumentErrors : uint8_t { kFailTheCall, kPassToFunction };

enum class FunctionParamKind : uint8_t {
  kValue = 0,
  kArray = 1,
  kUnlimited = 2,
  kOptionalValue = 3,
  kOptionalArray = 4,
  kOptionalUnlimited = 5,
};

struct FunctionInfo {
  ResourceId name_resource = 0;  // 0 for names added from files
  std::u16string name;           // current (translated) name, upper-case
  std::u16string english;        // file name, upper-case
  FunctionProc proc = nullptr;
  // Declared parameters, one letter each: V value, v optional value, A array,
  // a optional array, U repeated, u optional repeated. nullptr: every
  // argument is a value parameter.
  const char* params = nullptr;
  uint8_t flags = 0;  // 0 element-wise, 1 returns an array, 2 whole ranges
  ArgumentErrors argument_errors = ArgumentErrors::kFailTheCall;
  // Its array parameters evaluate an expression given to them as in an
  // array formula (=CERCA(2;1/(A1:A5="mela");C1:C5) in an ordinary cell).
  bool array_expressions = false;
  // A function of whole ranges whose criteria are taken one by one from an
  // array given for them (=SOMMA(SOMMA.SE(A1:A9;{"a";"b"};B1:B9))): the call
  // runs once per criterion and gives the array of results.
  bool criteria_arrays = false;
  uint16_t number = 255;
  uint8_t category = 0;
  int table_index = -1;

  // The kind of parameter position i for a call with `count` arguments.
  FunctionParamKind ParamKind(int i, int count) const;
  bool IsValueParam(int i, int count) const {
    FunctionParamKind k = ParamKind(i, count);
    return k == FunctionParamKind::kValue ||
           k == FunctionParamKind::kOptionalValue;
  }
  // Whether argument i is a criterion: the first value parameter, then
  // every second argument after it (the ranges and criteria alternate).
  bool IsCriterionParam(int i) const;
  // Whether argument i is taken element by element from an array given
  // for it: the value parameters of an element-wise function, the criteria
  // of one with criteria_arrays.
  bool IsElementParam(int i, int count) const {
    if (flags == 0) return IsValueParam(i, count);
    return criteria_arrays && IsCriterionParam(i);
  }
};

class FunctionsRepository {
 public:
  static FunctionsRepository& Instance();

  // Binds an implementation to a registered function by its English name.
  // Adds a function of the table; its implementation may follow.
  void Add(std::unique_ptr<FunctionInfo> info);
  void SetImplementation(std::u16string_view english, FunctionProc proc,
                         const char* params,
                         ArgumentErrors errors = ArgumentErrors::kFailTheCall);
  // Makes the array parameters of a registered function evaluate their
  // expressions as arrays.
  void SetArrayExpressions(std::u16string_view english);
  // Makes a registered function take an array of criteria one by one.
  void SetCriteriaArrays(std::u16string_view english);
  // A name found in a file that no record has: a record without
  // implementation, in no gallery.
  const FunctionInfo* AddName(std::u16string_view name);
  // By name under the workbook's (translated) or the file (English) names;
  // case-insensitive.
  const FunctionInfo* FindByName(std::u16string_view name, bool english) const;
  const FunctionInfo* FindByNumber(uint16_t number) const;
  // Re-reads the translated names (after the translation changed).
  void RefreshNames();

  // Records in the order of their translated names.
  size_t Count() const { return sorted_.size(); }
  const FunctionInfo& Item(size_t index) const { return *sorted_[index]; }
  // Records in registration order.
  const std::vector<std::unique_ptr<FunctionInfo>>& records() const {
    return records_;
  }

 private:
  FunctionsRepository();
  void Sort();

  std::vector<std::unique_ptr<FunctionInfo>> records_;
  std::vector<FunctionInfo*> sorted_;  // by translated name (display order)
  struct Key {
    std::u16string folded;
    FunctionInfo* info;
  };
  std::vector<Key> by_name_;     // translated names, folded
  std::vector<Key> by_english_;  // English names, folded
};

// Adds every worksheet function with its implementation; defined by the
// functions layer, called once when the repository is first used.
void FillFunctionRepository(FunctionsRepository& repository);

}  // namespace numira

#endif  // NUMIRA_FORMULA_FUNCTION_REPOSITORY_H_
