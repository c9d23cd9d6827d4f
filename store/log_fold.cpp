#include "store/data_files.h"
#include "store/log_fold.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "store/calendar.h"
#include "store/charges.h"
#include "store/file_system.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "store/parallel.h"
#include "store/text_file.h"



namespace {

// A part's lines as the fold places around them, one array a field.
struct alignas(64) FoldPart {
    std::vector<Real> keys;
    std::vector<std::int64_t> starts;
    std::vector<std::uint32_t> lengths;
    // Lines not in the writer's form, written anew: their index and entry.
    std::vector<std::pair<std::size_t, LogEntry>> rewritten;
    // Lines of a minute an added entry has, with the text the order compares.
    std::vector<std::pair<std::size_t, std::string>> texts;
    std::vector<std::pair<std::string, std::size_t>> candidates;  // lines of a removed value
    bool dated = true;  // known months, no key below the one before
};

std::uint64_t stampOf(const LogEntry& entry) {
    return (std::uint64_t{entry.year} << 48) | (std::uint64_t{entry.day} << 32) |
           (std::uint64_t{entry.hour} << 16) | entry.minute;
}

struct FoldReading {
    LogView* view = nullptr;
    std::vector<FoldPart>* parts = nullptr;
    const std::unordered_set<std::uint64_t>* removedStamps = nullptr;
    const std::unordered_map<std::string, std::size_t>* removedTexts = nullptr;
    const std::vector<Real>* addedKeys = nullptr;  // in order
};

void readFoldPart(LogPart& part, FoldPart& fold, const FoldReading& reading) {
    // A line of the log is some sixty bytes.
    const std::size_t expected = static_cast<std::size_t>((part.to - part.from) / 48 + 16);
    fold.keys.reserve(expected);
    fold.starts.reserve(expected);
    fold.lengths.reserve(expected);
    const std::vector<Real>& addedKeys = *reading.addedKeys;
    std::size_t nextAdded = 0;  // the first added key not below the line's
    bool started = false;
    LogEntry entry;
    while (readPartEntry(part, entry)) {
        const int month = monthNumber(entry.monthName);
        const Real key = month == 0 ? 0 : entryChronoKey(entry, month);
        if (month == 0 || (!fold.keys.empty() && key < fold.keys.back())) {
            fold.dated = false;
            return;
        }
        const std::size_t index = fold.keys.size();
        // The lines stand in date order, as the added keys: found in one walk.
        if (!started) {
            nextAdded = static_cast<std::size_t>(
                std::lower_bound(addedKeys.begin(), addedKeys.end(), key) - addedKeys.begin());
            started = true;
        }
        while (nextAdded < addedKeys.size() && addedKeys[nextAdded] < key) ++nextAdded;
        fold.keys.push_back(key);
        fold.starts.push_back(part.entryStart);
        fold.lengths.push_back(static_cast<std::uint32_t>(part.entryLine.size()));
        const bool writersForm = inWritersForm(part.entryLine, entry);
        if (!writersForm) fold.rewritten.emplace_back(index, entry);
        if (nextAdded < addedKeys.size() && addedKeys[nextAdded] == key)
            fold.texts.emplace_back(index, writersForm ? std::string(part.entryLine) : logLineText(entry));
        if (!reading.removedStamps->empty() && reading.removedStamps->count(stampOf(entry)) != 0) {
            std::string text = logLineText(entry);
            if (reading.removedTexts->count(text) != 0) fold.candidates.emplace_back(std::move(text), index);
        }
    }
}

struct Comer {
    Real key = 0;
    std::string text;
    // Where it goes: before line `line` of part `part`.
    std::size_t part = 0;
    std::size_t line = 0;
};

// The old log's bytes copied on in order, through a window read a piece at
// a time: runs of kept lines never go back.
struct Window {
    std::string bytes;
    std::int64_t from = 0;
};

void copyRun(const LogView& view, Window& window, std::int64_t from, std::int64_t to, TextFile& out) {
    constexpr std::size_t piece = 4 << 20;
    while (from < to) {
        const std::int64_t end = window.from + static_cast<std::int64_t>(window.bytes.size());
        if (from < window.from || from >= end) {
            window.bytes.resize(piece);
            const long got = readAt(view.fd, window.bytes.data(), piece, from);
            if (got < 0) failSystemCall(errno, "read", view.name, view.name);
            if (got == 0) failFileOperation(100, "read", view.name);  // cut short behind us
            window.bytes.resize(static_cast<std::size_t>(got));
            window.from = from;
            continue;
        }
        const std::int64_t stop = to < end ? to : end;
        writeText(out, std::string_view(window.bytes)
                           .substr(static_cast<std::size_t>(from - window.from),
                                   static_cast<std::size_t>(stop - from)));
        from = stop;
    }
}

}  // namespace

bool foldIntoLog(const Rewrite& rewrite, const RateSettings& settings,
                 const std::vector<LogEntry>& removed, const std::vector<const LogEntry*>& added,
                 int& removedCount, std::int64_t partBytes) {
    removedCount = 0;
    for (const LogEntry* entry : added)
        if (monthNumber(entry->monthName) == 0) return false;
    // The added entries' keys and texts, made over several cores.
    std::vector<Comer> comers(added.size());
    constexpr std::size_t comersPerPart = 4096;
    forEachPart((added.size() + comersPerPart - 1) / comersPerPart, usableCores(),
                [&](std::size_t index) {
                    const std::size_t to = std::min(added.size(), (index + 1) * comersPerPart);
                    for (std::size_t i = index * comersPerPart; i < to; ++i) {
                        comers[i].key = entryChronoKey(*added[i], monthNumber(added[i]->monthName));
                        comers[i].text = logLineText(*added[i]);
                    }
                });
    std::sort(comers.begin(), comers.end(), [](const Comer& a, const Comer& b) {
        return a.key != b.key ? a.key < b.key : a.text < b.text;
    });
    std::vector<Real> addedKeys;
    addedKeys.reserve(comers.size());
    for (const Comer& comer : comers) addedKeys.push_back(comer.key);
    std::unordered_set<std::uint64_t> removedStamps;
    std::unordered_map<std::string, std::size_t> removedTexts;
    for (const LogEntry& entry : removed) {
        removedStamps.insert(stampOf(entry));
        ++removedTexts[logLineText(entry)];
    }

    TextFile log;
    LogView view;
    std::vector<FoldPart> parts;
    std::size_t counted = 0;
    if (rewrite.exists) {
        openForReading(log, rewrite);
        openLogView(view, log, 0, partBytes);
        parts.resize(view.parts.size());
        FoldReading reading;
        reading.view = &view;
        reading.parts = &parts;
        reading.removedStamps = &removedStamps;
        reading.removedTexts = &removedTexts;
        reading.addedKeys = &addedKeys;
        forEachPart(parts.size(), view.threads, [&](std::size_t index) {
            readFoldPart(view.parts[index], parts[index], reading);
        });
        // The damaged lines are named before the order is judged.
        counted = partsReadWhole(view);
    }
    const auto giveUp = [&] {
        closeLogView(view);
        closeFile(log);
        return false;
    };
    std::size_t count = 0;
    for (std::size_t p = 0; p < counted; ++p) {
        if (!parts[p].dated) return giveUp();
        if (p > 0 && !parts[p].keys.empty()) {
            for (std::size_t q = p; q-- > 0;)
                if (!parts[q].keys.empty()) {
                    if (parts[p].keys.front() < parts[q].keys.back()) return giveUp();
                    break;
                }
        }
        count += parts[p].keys.size();
    }

    // Of each removed value, the last lines that hold it.
    std::vector<std::vector<char>> gone(counted);
    {
        std::unordered_map<std::string, std::size_t> left = removedTexts;
        for (std::size_t p = counted; p-- > 0;) {
            gone[p].assign(parts[p].keys.size(), 0);
            for (auto c = parts[p].candidates.rbegin(); c != parts[p].candidates.rend(); ++c) {
                auto found = left.find(c->first);
                if (found == left.end() || found->second == 0) continue;
                --found->second;
                gone[p][c->second] = 1;
                ++removedCount;
            }
        }
    }

    // The added entries in their order, each before the first line later
    // than it, or of its minute and of a greater text: one walk over the keys.
    {
        std::size_t p = 0;
        std::size_t i = 0;
        std::size_t t = 0;  // the next of the part's texts
        for (Comer& comer : comers) {
            while (p < counted) {
                const FoldPart& part = parts[p];
                if (i == part.keys.size()) {
                    ++p;
                    i = 0;
                    t = 0;
                    continue;
                }
                if (part.keys[i] > comer.key) break;
                if (part.keys[i] == comer.key) {
                    while (t < part.texts.size() && part.texts[t].first < i) ++t;
                    if (t < part.texts.size() && part.texts[t].second > comer.text) break;
                }
                ++i;
            }
            comer.part = p;
            comer.line = i;
        }
    }

    if (count - static_cast<std::size_t>(removedCount) + comers.size() == 0) {
        if (rewrite.exists) {
            closeLogView(view);
            closeFile(log);
        }
        eraseRewriteTarget(rewrite, sortPath(settings));
        return true;
    }
    // The kept lines in the writer's form are copied in runs, as they stand.
    TextFile sorted;
    createReplacement(sorted, rewrite, sortPath(settings));
    Window window;
    std::int64_t runFrom = 0;
    std::int64_t runTo = 0;
    const auto endRun = [&] {
        if (runTo > runFrom) copyRun(view, window, runFrom, runTo, sorted);
        runFrom = runTo = 0;
    };
    std::size_t next = 0;
    for (std::size_t p = 0; p <= counted; ++p) {
        const std::size_t lines = p < counted ? parts[p].keys.size() : 0;
        std::size_t r = 0;  // the next of the part's rewritten lines
        for (std::size_t i = 0; i <= lines; ++i) {
            while (next < comers.size() && comers[next].part == p && comers[next].line == i) {
                endRun();
                writeText(sorted, comers[next++].text);
            }
            if (i == lines) break;
            const FoldPart& part = parts[p];
            const bool anew = r < part.rewritten.size() && part.rewritten[r].first == i;
            if (gone[p][i]) {
                if (anew) ++r;
                continue;
            }
            if (anew) {
                endRun();
                writeLogLine(sorted, part.rewritten[r++].second);
            } else if (runTo == part.starts[i] && runTo > runFrom) {
                runTo += part.lengths[i];
            } else {
                endRun();
                runFrom = part.starts[i];
                runTo = runFrom + part.lengths[i];
            }
        }
    }
    endRun();
    replaceFile(sorted, rewrite);
    if (rewrite.exists) {
        closeLogView(view);
        closeFile(log);
    }
    return true;
}
