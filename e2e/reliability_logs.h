#pragma once
// The files the reliability cases start from: a log of thousands of lines in
// date order and the configuration as the rate editor writes it.

#include <string>
#include <vector>

// The runs start on Friday 20 January 1989 at noon: the month's entries are
// the first of the log, and a new one lands among them, not at the end.
inline constexpr const char* reliabilityStartTime = "@1989-01-20 12:00:00";
// 12.50 and 0.30 and the current directory.
inline const std::string defaultConfig = " 1.2500000000E+01\r\n 3.0000000000E-01\r\n\r\n";

// Four entries a day from Sunday 1 January 1989 on, at 8, 11, 14 and 17
// o'clock, count lines in all, each with its CR LF.
std::vector<std::string> bigLogLines(int count);
std::string joinedLines(const std::vector<std::string>& lines);
// The log after 1:30 is recorded at the start time: the new line stands
// after the two entries of 20 January before noon.
std::string logWithRecording(std::vector<std::string> lines);
