// Where the model meets the number-format compiler: predefined codes and the
// compiled form kept by each format handle.
#ifndef NUMIRA_MODEL_NUMBER_FORMAT_LINK_H_
#define NUMIRA_MODEL_NUMBER_FORMAT_LINK_H_

#include <optional>
#include <string>

#include "platform/locale.h"

namespace numira {

constexpr int kLastPredefinedFormatId = 49;

// The code of a predefined format id, nullopt for ids that do not exist.
std::optional<std::u16string> PredefinedFormatCode(
    int id, const RegionalSettings& settings);

}  // namespace numira

#endif  // NUMIRA_MODEL_NUMBER_FORMAT_LINK_H_
