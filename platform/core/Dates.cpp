/*
 * Converts between Unix time, local seconds since 1904 and calendar fields, and formats the
 * results as text. Calendar work goes through a day count based on 1970, which kDays1904 shifts to
 * the 1904 base. The time zone enters only where Unix time is converted; the field and text
 * functions take local seconds as they stand.
 */
#include "Dates.h"

#include <cstdio>

namespace {

// Days from 1904-01-01 for a proleptic Gregorian date (civil-from-days algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the previous year, so a leap day comes last
  // in its year and shifts no month's offset.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;  // days since 1970-01-01
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Rounds towards minus infinity; plain division would put negative day counts in the wrong era.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Day-of-year 306 gives mp = 1532 / 153 = 10 and d = 306 - 306 + 1 = 1, so 1 January, and the
  // year goes up by one below.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// -24107 days, which times 86400 is minus kMacToUnixEpochSeconds.
const int64_t kDays1904 = DaysFromCivil(1904, 1, 1);

long LocalOffset(std::time_t t) {
  std::tm tmLocal{};
  localtime_r(&t, &tmLocal);
  return tmLocal.tm_gmtoff;
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

}  // namespace

uint32_t GetDateTime() { return MacSecondsFromUnix(std::time(nullptr)); }

uint32_t MacSecondsFromUnix(std::time_t t) {
  int64_t local = int64_t(t) + LocalOffset(t);
  return uint32_t(local + int64_t(kMacToUnixEpochSeconds));
}

std::time_t UnixFromMacSeconds(uint32_t secs) {
  int64_t local = int64_t(secs) - int64_t(kMacToUnixEpochSeconds);
  // The offset lookup needs a Unix time, which is not known yet, so the local count stands in for
  // it.
  std::time_t guess = std::time_t(local);
  return std::time_t(local - LocalOffset(guess));
}

void SecondsToDate(uint32_t secs, DateTimeRec& date) {
  int64_t days = int64_t(secs / 86400) + kDays1904;
  uint32_t rest = secs % 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  date.year = int16_t(y);
  date.month = int16_t(m);
  date.day = int16_t(d);
  date.hour = int16_t(rest / 3600);
  date.minute = int16_t(rest / 60 % 60);
  date.second = int16_t(rest % 60);
  // 1904-01-01 was a Friday (6).
  date.dayOfWeek = int16_t((secs / 86400 + 5) % 7 + 1);
}

uint32_t DateToSeconds(const DateTimeRec& date) {
  // dayOfWeek is not read. A day or hour past its range carries over: 32 January gives 1 February.
  int64_t days = DaysFromCivil(date.year, unsigned(date.month), unsigned(date.day)) - kDays1904;
  int64_t secs = days * 86400 + date.hour * 3600 + date.minute * 60 + date.second;
  return uint32_t(secs);
}

std::string DateText(uint32_t secs, bool longForm) {
  DateTimeRec d;
  SecondsToDate(secs, d);
  char buf[64];
  if (longForm)
    std::snprintf(buf, sizeof buf, "%d %s %d", d.day, kMonths[(d.month + 11) % 12], d.year);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string TimeText(uint32_t secs, bool withSeconds) {
  DateTimeRec d;
  SecondsToDate(secs, d);
  char buf[32];
  if (withSeconds)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.hour, d.minute, d.second);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d", d.hour, d.minute);
  return buf;
}
