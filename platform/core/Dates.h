// Dates as seconds since midnight, 1 January 1904, local time (the stored form of every date
// in the program's files), and their conversion to and from calendar fields and Unix time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct DateTimeRec {
  int16_t year = 1904;
  int16_t month = 1;      // 1..12
  int16_t day = 1;        // 1..31
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t second = 0;
  int16_t dayOfWeek = 6;  // 1 Sunday .. 7 Saturday
};

constexpr uint32_t kMacToUnixEpochSeconds = 2082844800u;  // 1904-01-01 to 1970-01-01

uint32_t GetDateTime();                       // now
uint32_t MacSecondsFromUnix(std::time_t t);   // local time
std::time_t UnixFromMacSeconds(uint32_t secs);
void SecondsToDate(uint32_t secs, DateTimeRec& date);
uint32_t DateToSeconds(const DateTimeRec& date);
// "14 December 2026" and "13:26" style texts for lists and Info windows.
std::string DateText(uint32_t secs, bool longForm);
std::string TimeText(uint32_t secs, bool withSeconds);
