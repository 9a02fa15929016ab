/*
 * The UTF-16 message is kept as given; what() returns its UTF-8 conversion.
 */
#include "platform/errors.h"

#include "platform/text.h"

namespace numira {

Error::Error(std::u16string_view message)
    : std::runtime_error(ToUtf8(message)), message_(message) {}

}  // namespace numira
