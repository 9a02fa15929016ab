// Lookup and reference functions.
#include "functions/repository.h"

namespace numira {

void RegisterLookupFunctions(FunctionsRepository& /*repository*/) {}

}  // namespace numira
