/*
 * Turns the two date forms used for records, a session directory's name and a plain YYYY-MM-DD
 * day, into UTC times, and a time back into text. Both parsers check layout and digits before
 * converting any number, then leave the ranges and the calendar to one shared helper. Whatever
 * fails a check gives no value.
 */
#include "records/utc_time.h"

#include <cctype>
#include <charconv>

namespace {

bool Digits(std::string_view text) {
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return !text.empty();
}

// Callers pass at most four characters that Digits has accepted, so the conversion can neither
// fail nor overflow an int.
int Number(std::string_view digits) {
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// The time of a date and time of day in UTC, when each part is in its range and the day is one
// of its month (timegm would carry 31 June over into July).
std::optional<std::time_t> UtcTime(int year, int month, int day, int hour, int minute, int second) {
    // A day too large for its month passes here and is caught after timegm.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    const std::time_t time = timegm(&fields);
    // timegm rewrites the fields to a real date: 31 June comes back as day 1, month index 6, and
    // matches neither value given.
    if (fields.tm_mday != day || fields.tm_mon != month - 1) return std::nullopt;
    return time;
}

}  // namespace

std::optional<std::time_t> SessionStartTime(std::string_view name) {
    // YYYYMMDDTHHMMSSZ.XXXXXX
    if (name.size() < 17 || name[8] != 'T' || name[15] != 'Z' || name[16] != '.') return std::nullopt;
    if (!Digits(name.substr(0, 8)) || !Digits(name.substr(9, 6))) return std::nullopt;
    const std::string_view suffix = name.substr(17);
    // A name of exactly 17 characters ends at the dot and is refused here.
    if (suffix.empty()) return std::nullopt;
    for (char c : suffix) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return UtcTime(Number(name.substr(0, 4)), Number(name.substr(4, 2)), Number(name.substr(6, 2)),
                   Number(name.substr(9, 2)), Number(name.substr(11, 2)), Number(name.substr(13, 2)));
}

std::optional<std::time_t> DayStart(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    if (!Digits(date.substr(0, 4)) || !Digits(date.substr(5, 2)) || !Digits(date.substr(8, 2))) return std::nullopt;
    return UtcTime(Number(date.substr(0, 4)), Number(date.substr(5, 2)), Number(date.substr(8, 2)), 0, 0, 0);
}

std::string UtcText(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
