#pragma once
// An entry as the subcommands print it: its row in the log browser, alone
// (add), after a sign for what a change does to the log (merge, import), in
// a message (a merge's conflicts).

#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_rule.h"
#include "store/log_file.h"

// The entry's row as the browser shows it, without the blanks after it.
std::string browsedRow(const LogEntry& entry);
// The same without the blank before it either: the entry in a message or
// after a sign.
std::string entryRow(const LogEntry& entry);
// sign ("+ " added, "- " removed), the entry's row and a line feed, after
// what text holds.
void putChangeRow(std::string& text, std::string_view sign, const LogEntry& entry);

// A line for standard error for each conflict: the entry of the base, then
// each side's corrections, each followed by oursLabel or theirsLabel.
std::string conflictLines(const std::vector<EntryConflict>& conflicts, std::string_view oursLabel,
                          std::string_view theirsLabel);
