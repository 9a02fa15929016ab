#include "formats/zip/zip_format.h"

#include "platform/convert.h"

namespace numira::zip_internal {

uint32_t DosDateTime(double serial) {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  // Keeps the conversion to whole days in range; NaN goes to 1980 too.
  if (!(serial >= 0)) serial = 0;
  if (serial > 100000) serial = 100000;  // year 2173, clamped below
  DecodeDate(serial, &year, &month, &day);
  DecodeTime(serial, &hour, &minute, &second, &millisecond);
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 January 1980, 00:00
  if (year > 2107) {
    year = 2107, month = 12, day = 31;
    hour = 23, minute = 59, second = 58;
  }
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
  uint32_t time = static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
  return date << 16 | time;
}

}  // namespace numira::zip_internal
