// Statistical and compatibility functions.
#include "functions/repository.h"

namespace numira {

void RegisterStatisticalFunctions(FunctionsRepository& /*repository*/) {}

}  // namespace numira
