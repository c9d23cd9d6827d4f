#include "store/log_fold.h"
#include "store/data_files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "store/calendar.h"
#include "store/charges.h"
#include "store/file_system.h"
#include "store/log_entries.h"
#include "store/log_pieces.h"
#include "store/log_scan.h"
#include "store/parallel.h"
#include "store/run_sort.h"
#include "store/system_calls.h"
#include "store/text_file.h"

namespace {

// A span of bytes in one of the texts the fold holds.
struct TextSpan {
    std::size_t line = 0;  // the line of its part it belongs to
    std::uint32_t from = 0;
    std::uint32_t length = 0;
};

// A part's lines as the fold places around them, one array a field.
struct alignas(64) FoldPart {
    std::vector<Real> keys;
    std::vector<std::int64_t> starts;
    std::vector<std::uint32_t> lengths;
    // Lines not in the writer's form, written anew in `anew`.
    std::vector<TextSpan> rewritten;
    std::string anew;
    // Lines of a minute an added entry has, with the text the order
    // compares, in `lineTexts`.
    std::vector<TextSpan> texts;
    std::string lineTexts;
    std::vector<std::pair<std::string, std::size_t>> candidates;  // lines of a removed value
    bool dated = true;  // known months, no key below the one before
};

std::uint64_t stampOf(const LogEntry& entry) {
    return (std::uint64_t{entry.year} << 48) | (std::uint64_t{entry.day} << 32) |
           (std::uint64_t{entry.hour} << 16) | entry.minute;
}

struct FoldReading {
    const std::unordered_set<std::uint64_t>* removedStamps = nullptr;
    const std::unordered_map<std::string, std::size_t>* removedTexts = nullptr;
    const std::vector<Real>* addedKeys = nullptr;  // in order
};

TextSpan appendSpan(std::string& text, std::size_t line, std::string_view bytes) {
    const auto from = static_cast<std::uint32_t>(text.size());
    text += bytes;
    return {line, from, static_cast<std::uint32_t>(bytes.size())};
}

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
    std::string written;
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
        std::string_view text = part.entryLine;
        if (!inWritersForm(part.entryLine, entry, part.words)) {
            written.clear();
            appendLogLine(written, entry);
            text = written;
            fold.rewritten.push_back(appendSpan(fold.anew, index, written));
        }
        if (nextAdded < addedKeys.size() && addedKeys[nextAdded] == key)
            fold.texts.push_back(appendSpan(fold.lineTexts, index, text));
        if (!reading.removedStamps->empty() && reading.removedStamps->count(stampOf(entry)) != 0) {
            std::string removedText(text);
            if (reading.removedTexts->count(removedText) != 0)
                fold.candidates.emplace_back(std::move(removedText), index);
        }
    }
}

std::string_view spanText(const std::string& text, const TextSpan& span) {
    return std::string_view(text).substr(span.from, span.length);
}

struct Comer {
    Real key = 0;
    std::string_view text;
    std::uint32_t from = 0;  // in its text
    // Where it goes: before line `line` of part `part`.
    std::size_t part = 0;
    std::size_t line = 0;
};
using Comers = std::vector<Comer, RoomTouchedOverCores<Comer>>;

// The added entries' keys and lines, made over several cores, each group's
// lines in a text of its own; false when one has a month of no name.
bool comersOf(const std::vector<const LogEntry*>& added, std::vector<std::string>& texts,
              Comers& comers) {
    comers.resize(added.size());
    constexpr std::size_t comersPerPart = 4096;
    texts.assign((added.size() + comersPerPart - 1) / comersPerPart, std::string());
    // A line is some sixty bytes; the room is taken here, before the threads
    // start: a thread that maps memory holds up every other thread's page
    // faults.
    for (std::size_t index = 0; index < texts.size(); ++index)
        texts[index].reserve(
            (std::min(added.size(), (index + 1) * comersPerPart) - index * comersPerPart) * 64);
    std::atomic<bool> named{true};
    forEachPart(texts.size(), usableCores(), [&](std::size_t index) {
        const std::size_t from = index * comersPerPart;
        const std::size_t to = std::min(added.size(), from + comersPerPart);
        std::string& text = texts[index];
        for (std::size_t i = from; i < to; ++i) {
            const int month = monthNumber(added[i]->monthName);
            if (month == 0) {
                named.store(false, std::memory_order_relaxed);
                return;
            }
            comers[i].key = entryChronoKey(*added[i], month);
            comers[i].from = static_cast<std::uint32_t>(text.size());
            appendLogLine(text, *added[i]);
        }
        // The views once the text no longer moves.
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t end = i + 1 < to ? comers[i + 1].from : text.size();
            comers[i].text = std::string_view(text).substr(comers[i].from, end - comers[i].from);
        }
    });
    if (!named.load()) return false;
    // A journal's entries mostly come in date order.
    sortRuns(comers.begin(), comers.end(), [](const Comer& a, const Comer& b) {
        return a.key != b.key ? a.key < b.key : a.text < b.text;
    });
    return true;
}

// What a writing thread met: the errno of a failed read or write, or
// cutShort for a log cut short behind us.
struct alignas(64) WriteTrouble {
    int read = 0;
    int write = 0;
    int flush = 0;
};

// The new log is written a part of the old one at a time, each part's kept
// lines, the lines written anew among them and the added entries that go
// among them put together and written at their place; the added entries
// after the last line are one more part.
struct FoldWriting {
    const std::vector<FoldPart>* parts = nullptr;
    const std::vector<std::vector<char>>* gone = nullptr;
    const Comers* comers = nullptr;
    std::vector<std::size_t> firstComer;  // of each part, and one past them
    std::vector<std::int64_t> at;         // where each part goes in the new log
    // The turns that write no line, only comers: parts past a Ctrl-Z, and
    // the last turn, after the last part.
    std::vector<char> lineless;
    int oldFd = -1;
};

// The writing of parts, each the comers before its lines and the turn after
// the last; every part holds lines, none is placed yet.
void beginWriting(FoldWriting& writing, const std::vector<FoldPart>& parts,
                  const std::vector<std::vector<char>>& gone, const Comers& comers, int oldFd,
                  std::size_t count) {
    writing.parts = &parts;
    writing.gone = &gone;
    writing.comers = &comers;
    writing.oldFd = oldFd;
    writing.lineless.assign(count + 1, 0);
    writing.lineless[count] = 1;
    writing.firstComer.assign(count + 2, comers.size());
    writing.at.assign(count + 1, 0);
}

// The bytes of part p of the new log.
std::int64_t lengthOf(const FoldWriting& writing, std::size_t p) {
    std::int64_t length = 0;
    const Comers& comers = *writing.comers;
    for (std::size_t c = writing.firstComer[p]; c < writing.firstComer[p + 1]; ++c)
        length += static_cast<std::int64_t>(comers[c].text.size());
    if (writing.lineless[p]) return length;
    const FoldPart& part = (*writing.parts)[p];
    const std::vector<char>& gone = (*writing.gone)[p];
    std::size_t r = 0;
    for (std::size_t i = 0; i < part.keys.size(); ++i) {
        const bool anew = r < part.rewritten.size() && part.rewritten[r].line == i;
        const std::int64_t bytes = anew ? part.rewritten[r++].length : part.lengths[i];
        if (gone.empty() || !gone[i]) length += bytes;
    }
    return length;
}

// Puts part p of the new log together in out, its old lines read in one
// read through old; false at a failed read.
bool partBytes(const FoldWriting& writing, std::size_t p, std::string& old, std::string& out,
               WriteTrouble& trouble) {
    out.clear();
    const Comers& comers = *writing.comers;
    std::size_t c = writing.firstComer[p];
    const std::size_t comersEnd = writing.firstComer[p + 1];
    if (!writing.lineless[p]) {
        const FoldPart& part = (*writing.parts)[p];
        const std::vector<char>& gone = (*writing.gone)[p];
        const std::size_t lines = part.keys.size();
        const std::int64_t from = lines > 0 ? part.starts.front() : 0;
        const std::int64_t to = lines > 0 ? part.starts.back() + part.lengths.back() : 0;
        old.resize(static_cast<std::size_t>(to - from));
        for (std::size_t done = 0; done < old.size();) {
            const long got = readAt(writing.oldFd, old.data() + done, old.size() - done,
                                    from + static_cast<std::int64_t>(done));
            if (got <= 0) {
                trouble.read = got < 0 ? errno : cutShort;
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        std::size_t r = 0;
        for (std::size_t i = 0; i < lines; ++i) {
            for (; c < comersEnd && comers[c].line == i; ++c) out += comers[c].text;
            const bool anew = r < part.rewritten.size() && part.rewritten[r].line == i;
            if (!gone.empty() && gone[i]) {
                if (anew) ++r;
                continue;
            }
            if (anew)
                out += spanText(part.anew, part.rewritten[r++]);
            else
                out.append(old, static_cast<std::size_t>(part.starts[i] - from), part.lengths[i]);
        }
    }
    for (; c < comersEnd; ++c) out += comers[c].text;
    return true;
}

// Writes the new log to sorted over several cores, each part at its place;
// the last part goes last, with a plain write, so that a disk that fills up
// fails the fold as it fails any rewrite. A failed read or write ends the
// program, the first in the new log's order named.
void writeFolded(const FoldWriting& writing, std::size_t last, const LogView& view,
                 TextFile& sorted) {
    std::vector<WriteTrouble> troubles(last);
    const std::size_t threads = std::max<std::size_t>(1, view.threads);
    std::vector<std::string> olds(threads);
    std::vector<std::string> outs(threads);
    forEachPart(last, threads, [&](std::size_t p, std::size_t thread) {
        std::string& out = outs[thread];
        if (!partBytes(writing, p, olds[thread], out, troubles[p])) return false;
        for (std::size_t put = 0; put < out.size();) {
            const long wrote = writeAt(sorted.fd, out.data() + put, out.size() - put,
                                       writing.at[p] + static_cast<std::int64_t>(put));
            if (wrote <= 0) {
                troubles[p].write = wrote < 0 ? errno : ENOSPC;
                return false;
            }
            put += static_cast<std::size_t>(wrote);
        }
        // The disk takes the part while the rest is written, so that the
        // flush before the rename waits for little; a failure is the flush's.
        if (sysStartWriteback(sorted.fd, static_cast<off_t>(writing.at[p]),
                              static_cast<off_t>(out.size())) != 0) {
            troubles[p].flush = errno;
            return false;
        }
        return true;
    });
    for (const WriteTrouble& trouble : troubles) {
        if (trouble.read != 0) endAtCopyRead(trouble.read, view.name);
        if (trouble.write != 0) failSystemCall(trouble.write, "write", sorted.name, sorted.path);
        if (trouble.flush != 0) failSystemCall(trouble.flush, "fsync", sorted.name, sorted.path);
    }
    WriteTrouble trouble;
    if (!partBytes(writing, last, olds[0], outs[0], trouble))
        endAtCopyRead(trouble.read, view.name);
    moveToOffset(sorted.fd, writing.at[last], sorted.name, sorted.path);
    writeBytes(sorted.fd, outs[0], sorted.name, sorted.path);
}

// Places the comers from `next` on that go among the lines of part p, each
// before the first line later than it, or of its minute and of a greater
// text; gives where the first that goes after them stands.
std::size_t placeInPart(const FoldPart& part, std::size_t p, Comers& comers, std::size_t next) {
    std::size_t i = 0;
    std::size_t t = 0;  // the next of the part's texts
    for (; next < comers.size(); ++next) {
        Comer& comer = comers[next];
        for (; i < part.keys.size(); ++i) {
            if (part.keys[i] > comer.key) break;
            if (part.keys[i] == comer.key) {
                while (t < part.texts.size() && part.texts[t].line < i) ++t;
                if (t < part.texts.size() && part.texts[t].line == i &&
                    spanText(part.lineTexts, part.texts[t]) > comer.text)
                    break;
            }
        }
        if (i == part.keys.size()) break;
        comer.part = p;
        comer.line = i;
    }
    return next;
}

enum class AsRead { written, outOfOrder, unread };

// A part's turn in the fold as read: read, then placed (where it goes in the
// new log known), or the writing given up.
enum class PartTurn : int { waiting, read, placed, givenUp };

// With no lines to remove, the new log is written while the log is read:
// helpers read the parts; this thread takes each part as it is read, in
// order, places the comers that go among its lines and works out where the
// part goes; then the helpers, all parts read, put the parts together and
// write each at its place. A part out of order or stopped (a damaged line,
// a failed read) stops the writing: the replacement goes, and the first
// damaged line ends the program as partsReadWhole ends it. Unread when no
// helper could start.
AsRead foldAsRead(LogView& view, std::vector<FoldPart>& parts, const FoldReading& reading,
                  Comers& comers, const Rewrite& rewrite, const RateSettings& settings,
                  TextFile& sorted) {
    const std::size_t count = parts.size();
    // One more turn: the comers after the last line.
    std::unique_ptr<std::atomic<PartTurn>[]> turns(new std::atomic<PartTurn>[count + 1]);
    for (std::size_t p = 0; p <= count; ++p) turns[p].store(PartTurn::waiting);
    std::vector<std::vector<char>> gone(count);
    FoldWriting writing;
    beginWriting(writing, parts, gone, comers, view.fd, count);
    writing.firstComer[0] = 0;
    std::vector<WriteTrouble> troubles(count + 1);
    std::atomic<bool> troubled{false};
    std::atomic<std::size_t> nextRead{0};
    std::atomic<std::size_t> nextWrite{0};
    // One write at a time: the others wait asleep, not spinning on the file.
    std::mutex writingTurn;
    const std::size_t helpers = std::min<std::size_t>(count, std::max(1u, view.threads - 1));
    const auto turnOf = [&](std::size_t p, PartTurn turn) {
        turns[p].store(turn, std::memory_order_release);
        turns[p].notify_all();
    };
    // Writes part p once it is placed, or notes its trouble; nothing once
    // the writing is given up or troubled.
    const auto writePart = [&](std::size_t p, std::string& old, std::string& out) {
        turns[p].wait(PartTurn::waiting, std::memory_order_acquire);
        turns[p].wait(PartTurn::read, std::memory_order_acquire);
        if (turns[p].load(std::memory_order_acquire) != PartTurn::placed || troubled.load()) return;
        if (!partBytes(writing, p, old, out, troubles[p])) {
            troubled.store(true);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(writingTurn);
            for (std::size_t put = 0; put < out.size();) {
                const long wrote = writeAt(sorted.fd, out.data() + put, out.size() - put,
                                           writing.at[p] + static_cast<std::int64_t>(put));
                if (wrote <= 0) {
                    troubles[p].write = wrote < 0 ? errno : ENOSPC;
                    troubled.store(true);
                    return;
                }
                put += static_cast<std::size_t>(wrote);
            }
        }
        // The disk takes the part while the rest is written, so that the
        // flush before the rename waits for little; a failure is the flush's.
        if (sysStartWriteback(sorted.fd, static_cast<off_t>(writing.at[p]),
                              static_cast<off_t>(out.size())) != 0) {
            troubles[p].flush = errno;
            troubled.store(true);
        }
    };
    // A helper writes the next part as soon as it is placed, and reads a
    // part while none is; it ends once every part is read and every turn
    // taken, so that this thread never waits for a part no one reads.
    const auto help = [&](std::size_t) {
        std::string old;
        std::string out;
        for (;;) {
            std::size_t w = nextWrite.load(std::memory_order_relaxed);
            if (w <= count && turns[w].load(std::memory_order_acquire) >= PartTurn::placed &&
                nextWrite.compare_exchange_strong(w, w + 1)) {
                writePart(w, old, out);
                continue;
            }
            const std::size_t r = nextRead.fetch_add(1);
            if (r < count) {
                readFoldPart(view.parts[r], parts[r], reading);
                // A part past a Ctrl-Z may be placed already.
                PartTurn waiting = PartTurn::waiting;
                if (turns[r].compare_exchange_strong(waiting, PartTurn::read,
                                                     std::memory_order_acq_rel))
                    turns[r].notify_all();
                continue;
            }
            w = nextWrite.fetch_add(1);
            if (w > count) return;
            writePart(w, old, out);
        }
    };
    // Made before the helpers start, with room on disk for every old line
    // and every added one: no thread is left running when making it fails
    // and ends the program.
    createReplacement(sorted, rewrite, sortPath(settings));
    std::int64_t room = view.size;
    for (const Comer& comer : comers) room += static_cast<std::int64_t>(comer.text.size());
    if (room >= writebackBytes) reserveRoom(sorted.fd, room, sorted.name, sorted.path);
    const std::string sortedName = sorted.name;
    const std::string sortedPath = sorted.path;
    bool helped = false;
    bool outOfOrder = false;
    bool stopped = false;
    std::int64_t length = 0;  // of the new log
    runBesideHelpers(helpers, help, [&](std::size_t started) {
        if (started == 0) return;
        helped = true;
        std::size_t next = 0;
        const Real* lastKey = nullptr;
        std::size_t p = 0;
        std::int64_t at = 0;
        for (; p < count && !troubled.load(); ++p) {
            turns[p].wait(PartTurn::waiting, std::memory_order_acquire);
            const FoldPart& part = parts[p];
            if (partStopped(view.parts[p])) {
                stopped = true;
                break;
            }
            if (!part.dated ||
                (lastKey != nullptr && !part.keys.empty() && part.keys.front() < *lastKey)) {
                outOfOrder = true;
                break;
            }
            if (!part.keys.empty()) lastKey = &part.keys.back();
            // writing.firstComer[p] is next already, and the writer of the
            // part before may be reading it.
            next = placeInPart(part, p, comers, next);
            writing.firstComer[p + 1] = next;
            writing.at[p] = at;
            at += lengthOf(writing, p);
            turnOf(p, PartTurn::placed);
            if (view.parts[p].endsLog) {
                ++p;
                break;
            }
        }
        if (stopped || outOfOrder || troubled.load()) {
            for (std::size_t q = p; q <= count; ++q) turnOf(q, PartTurn::givenUp);
            return;
        }
        // The parts past a Ctrl-Z write nothing; the comers after the last
        // line go in the last turn.
        for (std::size_t q = p; q <= count; ++q) {
            writing.lineless[q] = 1;
            if (q > p) writing.firstComer[q] = next;
            writing.at[q] = at;
        }
        for (std::size_t c = next; c < comers.size(); ++c) comers[c].part = count;
        length = at + lengthOf(writing, count);
        for (std::size_t q = p; q <= count; ++q) turnOf(q, PartTurn::placed);
    });
    if (!helped || outOfOrder || stopped || troubled.load()) {
        closeFile(sorted);
        sysUnlink(sortedPath);
        letGoOfReplacement();
    }
    if (!helped) return AsRead::unread;
    // The damaged lines are named before the order is judged.
    partsReadWhole(view);
    for (const WriteTrouble& trouble : troubles) {
        if (trouble.read != 0) endAtCopyRead(trouble.read, view.name);
        if (trouble.write != 0) failSystemCall(trouble.write, "write", sortedName, sortedPath);
        if (trouble.flush != 0) failSystemCall(trouble.flush, "fsync", sortedName, sortedPath);
    }
    if (outOfOrder || stopped) return AsRead::outOfOrder;
    // Lines written anew may be shorter, and blank lines go: the room
    // reserved past the new log's end is let go.
    if (room >= writebackBytes && length < room)
        cutToLength(sorted.fd, length, sortedName, sortedPath);
    return AsRead::written;
}

}  // namespace

bool foldIntoLog(const Rewrite& rewrite, const RateSettings& settings,
                 const std::vector<LogEntry>& removed, const std::vector<const LogEntry*>& added,
                 int& removedCount, std::int64_t partBytes) {
    removedCount = 0;
    std::vector<std::string> comerTexts;
    Comers comers;
    if (!comersOf(added, comerTexts, comers)) return false;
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
        reading.removedStamps = &removedStamps;
        reading.removedTexts = &removedTexts;
        reading.addedKeys = &addedKeys;
        if (removed.empty() && !comers.empty() && parts.size() > 1) {
            TextFile sorted;
            const AsRead asRead =
                foldAsRead(view, parts, reading, comers, rewrite, settings, sorted);
            if (asRead != AsRead::unread) {
                if (asRead == AsRead::written) replaceFile(sorted, rewrite);
                closeLogView(view);
                closeFile(log);
                return asRead == AsRead::written;
            }
        }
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
            if (parts[p].candidates.empty()) continue;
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
                    while (t < part.texts.size() && part.texts[t].line < i) ++t;
                    if (t < part.texts.size() && part.texts[t].line == i &&
                        spanText(part.lineTexts, part.texts[t]) > comer.text)
                        break;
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
    // Each part's bytes in the new log, counted over several cores, give
    // where each goes.
    FoldWriting writing;
    beginWriting(writing, parts, gone, comers, view.fd, counted);
    for (std::size_t c = comers.size(); c-- > 0;) writing.firstComer[comers[c].part] = c;
    for (std::size_t p = counted + 1; p-- > 0;)
        writing.firstComer[p] = std::min(writing.firstComer[p], writing.firstComer[p + 1]);
    std::vector<std::int64_t> lengths(counted + 1);
    forEachPart(counted + 1, view.threads,
                [&](std::size_t p) { lengths[p] = lengthOf(writing, p); });
    std::size_t last = 0;
    for (std::size_t p = 0; p <= counted; ++p) {
        if (p > 0) writing.at[p] = writing.at[p - 1] + lengths[p - 1];
        if (lengths[p] > 0) last = p;
    }
    TextFile sorted;
    createReplacement(sorted, rewrite, sortPath(settings));
    // Its room on disk first: the writes are quicker, and a disk without the
    // room fails before any byte is written.
    const std::int64_t length = writing.at[counted] + lengths[counted];
    if (length >= writebackBytes) reserveRoom(sorted.fd, length, sorted.name, sorted.path);
    writeFolded(writing, last, view, sorted);
    replaceFile(sorted, rewrite);
    if (rewrite.exists) {
        closeLogView(view);
        closeFile(log);
    }
    return true;
}
