#pragma once

// The short help of zarnapp-records; its manual page has the rest.
extern const char kRecordsUsage[];

// The exit statuses.
inline constexpr int kRecordsDone = 0;
inline constexpr int kRecordsNotARecord = 1;
inline constexpr int kRecordsRefused = 2;
inline constexpr int kRecordsFailed = 3;
