// Text functions.
#include "functions/repository.h"

namespace numira {

void RegisterTextFunctions(FunctionsRepository& /*repository*/) {}

}  // namespace numira
