// Local wall-clock time as a serial date-time; tests may freeze it.
#ifndef NUMIRA_PLATFORM_CLOCK_H_
#define NUMIRA_PLATFORM_CLOCK_H_

namespace numira {

// Now in local time (days since 30 December 1899, fraction = time of day).
double NowSerial();
int CurrentYear();

// Fixes NowSerial() at a value (tests); a negative value restores the clock.
void SetFixedNowForTesting(double serial);

}  // namespace numira

#endif  // NUMIRA_PLATFORM_CLOCK_H_
