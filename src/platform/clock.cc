/*
 * Reads the local wall clock as a serial date-time with milliseconds, unless tests have fixed it;
 * CurrentYear takes its year from that same reading.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <ctime>

#include "platform/convert.h"

namespace numira {
namespace {
// Negative means not fixed; any value from 0 up, 0 included, is returned as is.
double fixed_now = -1;
}

double NowSerial() {
  if (fixed_now >= 0) return fixed_now;
  timeval tv;
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  tm local;
  localtime_r(&secs, &local);
  double date = 0;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     &date)) {
    date = 0;  // a clock outside the calendar: the time of day alone
  }
  return date + EncodeTime(local.tm_hour, local.tm_min, local.tm_sec,
                           static_cast<int>(tv.tv_usec / 1000));
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(NowSerial(), &y, &m, &d);
  return y;
}

void SetFixedNowForTesting(double serial) { fixed_now = serial; }

}  // namespace numira
