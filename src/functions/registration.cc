// The worksheet functions enter the repository: every record of the
// function table, with its names in both languages, then each family's
// implementations.
#include "functions/registration.h"

#include <memory>
#include <span>

#include "functions/function_table.h"
#include "platform/resources.h"

namespace numira {

void FillFunctionRepository(FunctionsRepository& repository) {
  std::span<const FunctionTableEntry> table = FunctionTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const FunctionTableEntry& e = table[i];
    auto info = std::make_unique<FunctionInfo>();
    info->name_resource =
        static_cast<ResourceId>(kFirstFunctionNameResource + i);
    DefineResourceText(info->name_resource, e.english);
    // The translation of the function names into Italian.
    SetResourceString(info->name_resource, e.italian);
    info->english = e.english;
    info->flags = e.flags;
    info->number = e.biff_number;
    info->category = e.category;
    info->table_index = static_cast<int>(i);
    repository.Add(std::move(info));
  }
  RegisterMathFunctions(repository);
  RegisterStatisticalFunctions(repository);
  RegisterTextFunctions(repository);
  RegisterLogicalFunctions(repository);
  RegisterInformationFunctions(repository);
  RegisterFinancialFunctions(repository);
  RegisterDateTimeFunctions(repository);
  RegisterLookupFunctions(repository);
}

}  // namespace numira
