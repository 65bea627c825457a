#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The session script names each session's directory by the time it started, in UTC, and a
// suffix of mktemp's: "20270103T101112Z.Qx3aZ0". The time it names, or none for any other name.
std::optional<std::time_t> SessionStartTime(std::string_view directory_name);

// The start of a day given as "YYYY-MM-DD", UTC; none for anything else.
std::optional<std::time_t> DayStart(std::string_view date);

inline constexpr std::time_t kSecondsInADay = std::time_t{24} * 60 * 60;

// "2027-01-03T10:11:12Z".
std::string UtcText(std::time_t time);
