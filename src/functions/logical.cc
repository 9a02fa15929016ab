// Logical functions.
#include "functions/repository.h"

namespace numira {

void RegisterLogicalFunctions(FunctionsRepository& /*repository*/) {}

}  // namespace numira
