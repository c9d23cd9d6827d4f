/*
 * Trims the browser's row for an entry and builds change rows and conflict messages from it, so
 * that they all show an entry alike.
 */
#include "cli/entry_rows.h"

#include <utility>

#include "store/browser_row.h"

std::string browsedRow(const LogEntry& entry) {
    std::string row = browserRow(entry);
    // For a row of blanks only, npos + 1 wraps to 0 and the whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

std::string entryRow(const LogEntry& entry) {
    std::string row = browsedRow(entry);
    row.erase(0, row.find_first_not_of(' '));
    return row;
}

void putChangeRow(std::string& text, std::string_view sign, const LogEntry& entry) {
    text += sign;
    text += entryRow(entry);
    text += '\n';
}

std::string conflictLines(const std::vector<EntryConflict>& conflicts, std::string_view oursLabel,
                          std::string_view theirsLabel) {
    std::string lines;
    for (const EntryConflict& conflict : conflicts) {
        std::string line =
            "marlek: conflict: \"" + entryRow(conflict.base) + "\" corrected two ways, both kept: ";
        // Pairs of pointers, so the entry lists are not copied.
        for (const auto& [entries, label] :
             {std::pair{&conflict.ours, oursLabel}, std::pair{&conflict.theirs, theirsLabel}}) {
            for (const LogEntry& entry : *entries) {
                // The opening text ends in a blank, so only entries after the first get a comma,
                // across both sides.
                if (line.back() == ')') line += ", ";
                line += "\"" + entryRow(entry) + "\" (";
                line += label;
                line += ")";
            }
        }
        lines += line + '\n';
    }
    return lines;
}
