/*
 * Turns the sync setting and the sync positions into short text files and back. Reading goes from
 * the whole file to lines, then to words, then to checked fields; writing builds all the bytes in
 * memory and puts them in place through a temporary file. The two readers meet damage differently:
 * a bad machine id ends the program, while bad positions read as none and leave the result empty.
 * In memory the journals stay sorted by machine, which the insertion in positionOf relies on.
 */
#include "store/sync_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "store/data_files.h"
#include "store/file_names.h"
#include "store/file_rewrite.h"
#include "store/journal.h"
#include "store/text_file.h"

namespace {

// The whole of a small file of the data directory; false when it is not there.
bool readSmallFile(const std::string& path, std::string& bytes) {
    struct stat info;
    // Just these two errors mean that there is no file. After another failure of stat the open
    // below is still tried, so that a file out of reach is not taken for one that was never made.
    if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return false;
    TextFile file;
    openForReading(file, path);
    bytes.clear();
    while (!atEnd(file)) {
        bytes += currentLine(file);
        // Each line gets a bare LF here, also a last line that had none, so linesOf has one
        // character to split at.
        bytes += '\n';
        skipLine(file);
    }
    closeFile(file);
    return true;
}

// The views point into bytes, which has to outlive them. An LF at the very end starts no further
// line: "a\nb\n" gives "a" and "b".
std::vector<std::string_view> linesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t feed = bytes.find('\n');
        lines.push_back(bytes.substr(0, feed));
        bytes = feed == std::string_view::npos ? std::string_view() : bytes.substr(feed + 1);
    }
    return lines;
}

// Splits at each single blank, so two blanks in a row give an empty word, which numberOf refuses
// and which upsets the word counts checked later. The views point into the text of line.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        words.push_back(line.substr(0, blank));
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    return words;
}

// The whole word has to be the number: "12x" stops before its end, and an empty word or one too
// large for Number gives an error, so all three are refused.
template <typename Number>
bool numberOf(std::string_view word, Number& value) {
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// Replaces a file of the data directory, whose lock the caller holds.
void replaceSmallFile(const std::string& path, std::string_view tempName, std::string_view bytes,
                      const std::string& dataDirectory) {
    // The new bytes are written under tempName, and path is touched by the last step alone, so a
    // failure while writing leaves the former file in place.
    Rewrite rewrite;
    lookBeforeRewrite(rewrite, path);
    TextFile temp;
    createReplacement(temp, rewrite, dataDirectory + std::string(tempName));
    writeText(temp, bytes);
    replaceFile(temp, rewrite);
}

// Needs at least one word, and gives false for a line it cannot take. It may have changed
// positions by then, so the caller has to throw them away after a false, as readSyncPositions
// does.
bool readPositionLine(const std::vector<std::string_view>& words, SyncPositions& positions) {
    const std::string_view kind = words[0];
    if (kind == "LOG") {
        if (words.size() == 2 && words[1] == "-") {
            positions.log = LogFacts{};
            return true;
        }
        // Set before the numbers are checked; if one is bad, the false given here discards this
        // too.
        positions.log.exists = true;
        return words.size() == 4 && numberOf(words[1], positions.log.size) &&
               numberOf(words[2], positions.log.changed) && numberOf(words[3], positions.log.inode);
    }
    if (kind == "JOURNAL") {
        JournalPosition position;
        position.machine = words.size() > 1 ? words[1] : std::string_view();
        // The count is tested first, so that words[2] to words[7] are looked at only when they
        // exist.
        if (words.size() != 8 || !isMachineId(position.machine) ||
            !numberOf(words[2], position.generation) || !numberOf(words[3], position.offset) ||
            !numberOf(words[4], position.lines) || !numberOf(words[5], position.sequence) ||
            !numberOf(words[6], position.added) || !numberOf(words[7], position.removed))
            return false;
        // Appended in the file's order, which is the order they were written in, so sorted
        // journals come back sorted.
        positions.journals.push_back(position);
        return true;
    }
    if (kind == "DELETED") {
        std::string machine;
        std::uint64_t sequence = 0;
        // The id is split only to check its form; it is kept as text, the key of the table.
        if (words.size() != 3 || !splitEntryId(words[1], machine, sequence) ||
            !isMachineId(words[2]))
            return false;
        positions.deleted.emplace(words[1], words[2]);
        return true;
    }
    // A kind not known here spoils the whole file rather than being skipped.
    return false;
}

}  // namespace

// The directory is put before the name as it is, so it has to be empty or end in a slash, as
// "data/" does.
std::string syncSettingPath(const std::string& dataDirectory) {
    return dataDirectory + syncSettingName;
}

bool readSyncSetting(const std::string& dataDirectory, SyncSetting& setting) {
    const std::string path = syncSettingPath(dataDirectory);
    std::string bytes;
    if (!readSmallFile(path, bytes)) return false;
    const std::vector<std::string_view> lines = linesOf(bytes);
    setting = SyncSetting{};
    // An empty file counts as damaged too. The program ends here, so lines[0] exists below.
    if (lines.empty() || !isMachineId(lines[0])) endAtDamagedJournal(path, 1, "not a machine id");
    setting.machine = lines[0];
    // A file with the machine line alone leaves the folder empty, which means not synced.
    if (lines.size() > 1) setting.folder = lines[1];
    return true;
}

void writeSyncSetting(const std::string& dataDirectory, const SyncSetting& setting) {
    replaceSmallFile(syncSettingPath(dataDirectory), syncSettingTempName,
                     setting.machine + "\r\n" + setting.folder + "\r\n", dataDirectory);
}

LogFacts logFactsOf(const std::string& path) {
    LogFacts facts;
    struct stat info;
    // Whatever the reason stat fails, the log counts as not there.
    if (::stat(path.c_str(), &info) != 0) return facts;
    facts.exists = true;
    facts.size = info.st_size;
    // The cast comes before the product to keep it in 64 bits: 1798260164 s and 839293776 ns give
    // 1798260164839293776. The change time is used because, unlike the modification time, a
    // program cannot simply set it back.
    facts.changed =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    facts.inode = info.st_ino;
    return facts;
}

bool readSyncPositions(const std::string& dataDirectory, SyncPositions& positions) {
    std::string bytes;
    // Emptied before anything can fail, so the early returns below leave no positions of an
    // earlier read.
    positions = SyncPositions{};
    if (!readSmallFile(dataDirectory + positionsName, bytes)) return false;
    const std::vector<std::string_view> lines = linesOf(bytes);
    if (lines.empty() || lines[0].substr(0, 7) != "FOLDER ") return false;
    // The rest of the line is taken whole, not split into words, as a folder's name may hold
    // blanks.
    positions.folder = lines[0].substr(7);
    bool whole = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == "END") {
            // END counts only as the last line: with a line after it the file is not whole.
            whole = i + 1 == lines.size();
            break;
        }
        const std::vector<std::string_view> words = wordsOf(lines[i]);
        // An empty line has no words and ends the reading here, before words[0] would be looked
        // at.
        if (words.empty() || !readPositionLine(words, positions)) break;
    }
    if (!whole) positions = SyncPositions{};
    return whole;
}

void writeSyncPositions(const std::string& dataDirectory, const SyncPositions& positions) {
    std::string bytes = "FOLDER " + positions.folder + "\r\n";
    if (positions.log.exists)
        bytes += "LOG " + std::to_string(positions.log.size) + " " +
                 std::to_string(positions.log.changed) + " " + std::to_string(positions.log.inode) +
                 "\r\n";
    else
        bytes += "LOG -\r\n";
    for (const JournalPosition& p : positions.journals)
        bytes += "JOURNAL " + p.machine + " " + std::to_string(p.generation) + " " +
                 std::to_string(p.offset) + " " + std::to_string(p.lines) + " " +
                 std::to_string(p.sequence) + " " + std::to_string(p.added) + " " +
                 std::to_string(p.removed) + "\r\n";
    // Pointers to the table's items are sorted instead of copies; they hold because the table is
    // not changed meanwhile. The sort makes the bytes independent of the order of the hash table.
    std::vector<const std::pair<const std::string, std::string>*> deleted;
    deleted.reserve(positions.deleted.size());
    for (const auto& item : positions.deleted) deleted.push_back(&item);
    std::sort(deleted.begin(), deleted.end(),
              [](const auto* a, const auto* b) { return idBefore(a->first, b->first); });
    for (const auto* item : deleted) bytes += "DELETED " + item->first + " " + item->second + "\r\n";
    // The last line tells a file read whole from one cut short.
    bytes += "END\r\n";
    replaceSmallFile(dataDirectory + positionsName, positionsTempName, bytes, dataDirectory);
}

// The reference points into the vector, so a later call that makes another position may leave it
// dangling. A new position goes where lower_bound puts it, which needs the journals sorted by
// machine.
JournalPosition& positionOf(SyncPositions& positions, std::string_view machine) {
    for (JournalPosition& position : positions.journals)
        if (position.machine == machine) return position;
    JournalPosition made;
    made.machine = machine;
    auto at = std::lower_bound(
        positions.journals.begin(), positions.journals.end(), made,
        [](const JournalPosition& a, const JournalPosition& b) { return a.machine < b.machine; });
    return *positions.journals.insert(at, made);
}

// The pointer holds only until the journals are next added to or removed.
const JournalPosition* findPosition(const SyncPositions& positions, std::string_view machine) {
    for (const JournalPosition& position : positions.journals)
        if (position.machine == machine) return &position;
    return nullptr;
}
