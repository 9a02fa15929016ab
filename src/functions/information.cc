// Information functions.
#include "functions/repository.h"

namespace numira {

void RegisterInformationFunctions(FunctionsRepository& /*repository*/) {}

}  // namespace numira
