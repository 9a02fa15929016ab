// Date and time functions.
#include "functions/repository.h"

namespace numira {

void RegisterDateTimeFunctions(FunctionsRepository& /*repository*/) {}

}  // namespace numira
