// How the functions layer fills the function repository: each family
// binds its implementations to the table's records.
#ifndef NUMIRA_FUNCTIONS_REGISTRATION_H_
#define NUMIRA_FUNCTIONS_REGISTRATION_H_

#include "formula/function_repository.h"

namespace numira {

void RegisterMathFunctions(FunctionsRepository& repository);
void RegisterStatisticalFunctions(FunctionsRepository& repository);
void RegisterTextFunctions(FunctionsRepository& repository);
void RegisterLogicalFunctions(FunctionsRepository& repository);
void RegisterInformationFunctions(FunctionsRepository& repository);
void RegisterFinancialFunctions(FunctionsRepository& repository);
void RegisterDateTimeFunctions(FunctionsRepository& repository);
void RegisterLookupFunctions(FunctionsRepository& repository);

}  // namespace numira

#endif  // NUMIRA_FUNCTIONS_REGISTRATION_H_
