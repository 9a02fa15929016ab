// Financial functions.
#include "functions/repository.h"

namespace numira {

void RegisterFinancialFunctions(FunctionsRepository& /*repository*/) {}

}  // namespace numira
