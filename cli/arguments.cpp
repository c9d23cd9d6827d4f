/*
 * Runs glibc's getopt_long for the subcommands and turns the words typed into dates, stamps,
 * durations and amounts. A caller loops on nextOption until -1, reads each value from optarg
 * before the next call, then takes operandsOf and ends with parseOutcome. Problems do not stop the
 * scan: usageProblem keeps the first in args.error. Since getopt's state is global, one argument
 * list has to be finished before another is begun.
 */
#include "cli/arguments.h"

#include <cstring>

#include "store/billing_month.h"
#include "store/calendar.h"

namespace {

// Compares plain characters, so no locale matters and a negative char is simply not a digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The list has to end in a row whose name is null, which is where the search stops.
const option* longOptionOf(const option* longOptions, int code) {
    for (const option* o = longOptions; o->name != nullptr; ++o)
        if (o->val == code) return o;
    return nullptr;
}

std::string_view valueWords(std::span<const ValueName> valueNames, int code) {
    for (const ValueName& value : valueNames)
        if (value.code == code) return value.words;
    return "a value";
}

// What getopt_long refused, in words: it reports only '?' or ':'.
std::string optionProblem(const Arguments& args, int code, const option* longOptions,
                          std::span<const ValueName> valueNames) {
    // After a long option optind already stands past it, so the word refused is the one before.
    // The bounds are tested before indexing.
    std::string_view typed = optind > 0 && optind <= args.count ? args.values[optind - 1] : "";
    const std::string needs = " needs " + std::string(valueWords(valueNames, optopt));
    if (typed.substr(0, 2) != "--") {
        const std::string shortName = std::string("-") + static_cast<char>(optopt);
        if (code == ':') return shortName + needs;
        return "unknown option " + quoted(shortName);
    }
    // "--at=x" gives "at". Without '=' find returns npos, and npos - 2 is still longer than any
    // word, so substr takes the rest.
    std::string_view name = typed.substr(2, typed.find('=') - 2);
    if (code == ':') {
        // optopt holds the code of the option getopt_long settled on, so an abbreviation is
        // reported by its full name: "--di" as "--dir".
        const option* o = longOptionOf(longOptions, optopt);
        return "--" + std::string(o != nullptr ? o->name : name) + needs;
    }
    // For a long option '?' has several causes, told apart by how many names begin with the one
    // typed: none is unknown, one means a value was given to an option without one ("--help=x"),
    // more are ambiguous. An exact name outranks longer names that begin with it, as in
    // getopt_long.
    std::vector<std::string_view> matches;
    for (const option* o = longOptions; o->name != nullptr; ++o) {
        std::string_view candidate = o->name;
        if (candidate == name) {
            matches.assign(1, candidate);
            break;
        }
        if (candidate.substr(0, name.size()) == name) matches.push_back(candidate);
    }
    if (matches.size() == 1) return "--" + std::string(matches[0]) + " takes no value";
    if (matches.empty()) return "unknown option " + quoted(typed);
    std::string problem = "ambiguous option " + quoted(typed) + " (";
    for (std::size_t i = 0; i < matches.size(); ++i)
        problem += (i == 0 ? "--" : ", --") + std::string(matches[i]);
    return problem + ")";
}

}  // namespace

int nextOption(Arguments& args, const char* shortOptions, const option* longOptions,
               std::span<const ValueName> valueNames) {
    // ':' first: a missing value is told apart from an unknown option.
    const bool stopAtOperand = shortOptions[0] == '+';
    // The ':' has to follow a leading '+', so "+h" becomes "+:h" and "d:" becomes ":d:".
    const std::string letters =
        std::string(stopAtOperand ? "+:" : ":") + (shortOptions + (stopAtOperand ? 1 : 0));
    // Reset once per argument list; doing it on each call would begin the scan again and never
    // reach -1.
    if (!args.started) {
        optind = 0;  // glibc: start afresh, as for a new argument list
        args.started = true;
    }
    for (;;) {
        // Silences getopt_long's own message, since the problem is worded in args.error instead.
        opterr = 0;
        const int code =
            getopt_long(args.count, args.values, letters.c_str(), longOptions, nullptr);
        if (code == -1) return -1;
        if (code == 'h') {
            args.helpAsked = true;
        } else if (code == '?' || code == ':') {
            usageProblem(args, optionProblem(args, code, longOptions, valueNames));
        } else {
            return code;
        }
    }
}

// By the time getopt_long gives -1, optind is at the first operand. The views point into
// args.values and do not own their text.
std::vector<std::string_view> operandsOf(const Arguments& args) {
    std::vector<std::string_view> operands;
    for (int i = optind; i < args.count; ++i) operands.emplace_back(args.values[i]);
    return operands;
}

void usageProblem(Arguments& args, std::string_view message) {
    if (!args.error.empty()) return;
    if (!args.name.empty()) {
        args.error = args.name;
        args.error += ": ";
    }
    args.error += message;
}

Parsed parseOutcome(const Arguments& args) {
    if (args.helpAsked) return Parsed::help;
    return args.error.empty() ? Parsed::run : Parsed::usageError;
}

// Text that is empty or too long leaves value alone, but "12a" leaves 12 in it, so value counts
// only after true. Up to nine digits fit an int; a larger most could overflow.
bool digitsValue(std::string_view text, int& value, std::size_t most) {
    if (text.empty() || text.size() > most) return false;
    value = 0;
    for (char c : text) {
        if (!isDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool takeRangeOption(Arguments& args, int code, DateRange& range) {
    if (code != 'f' && code != 't') return false;
    const std::string_view name = code == 'f' ? "--from" : "--to";
    CalendarDate date;
    // A refused date leaves that end of the range as it was. optarg is read without a null test,
    // so both options must be declared with required_argument.
    if (!parseDate(optarg, date.year, date.month, date.day))
        usageProblem(args, std::string(name) + ": not a date: " + quoted(optarg) + " (YYYY-MM-DD)");
    else
        (code == 'f' ? range.from : range.to) = date;
    return true;
}

// Has to wait until the options are all read, because --to may be typed before --from. Equal dates
// pass, as a range of one day.
void checkRange(Arguments& args, const DateRange& range) {
    if (range.from > range.to) usageProblem(args, "--from is after --to");
}

bool parseDuration(std::string_view text, int& hours, int& minutes) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        int total = 0;
        // 5999 minutes are 99:59, the same ceiling as the H:MM form; "90" becomes 1 and 30.
        if (!digitsValue(text, total) || total > 5999) return false;
        hours = total / 60;
        minutes = total % 60;
        return true;
    }
    std::string_view hoursText = text.substr(0, colon);
    std::string_view minutesText = text.substr(colon + 1);
    int h = 0, m = 0;
    // The size tests allow "1:30" and "01:30" but not "1:5". ":30" fails in digitsValue as empty
    // hours, and "1:30:00" by its five characters after the first colon. The results are written
    // only once both parts pass.
    if (hoursText.size() > 2 || minutesText.size() != 2 || !digitsValue(hoursText, h) ||
        !digitsValue(minutesText, m) || m > 59)
        return false;
    hours = h;
    minutes = m;
    return true;
}

bool parseDate(std::string_view text, int& year, int& month, int& day) {
    CalendarDate date;
    if (readDate(text, date) != DateReading::date || date.year < 1900) return false;
    year = date.year;
    month = date.month;
    day = date.day;
    return true;
}

bool parseStamp(std::string_view text, ClockStamp& stamp) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Seconds, as `date '+%F %T'` gives them, are allowed and dropped.
    if (text.size() == 19 &&
        (text[16] != ':' || !digitsValue(text.substr(17, 2), second) || second > 59))
        return false;
    // The length is settled first, so the fixed positions read after it exist.
    if ((text.size() != 16 && text.size() != 19) || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || !parseDate(text.substr(0, 10), year, month, day) ||
        !digitsValue(text.substr(11, 2), hour) || !digitsValue(text.substr(14, 2), minute) ||
        hour > 23 || minute > 59)
        return false;
    stamp.year = static_cast<std::uint16_t>(year);
    stamp.day = static_cast<std::uint16_t>(day);
    stamp.hour = static_cast<std::uint16_t>(hour);
    stamp.minute = static_cast<std::uint16_t>(minute);
    stamp.monthName = monthNameOf(month);
    // The weekday is worked out from the date, never typed: 2026-12-20 gives SUN.
    stamp.weekdayName = weekdayNameOf(weekdayOfCalendarDay(calendarDay(year, month, day)));
    return true;
}

void takeAtOption(Arguments& args, ClockStamp& stamp, bool& given) {
    if (parseStamp(optarg, stamp))
        given = true;
    else
        usageProblem(args,
                     "--at: not a date and time: " + quoted(optarg) + " (\"YYYY-MM-DD HH:MM\")");
}

// Two blanks or a tab would end the name, and brackets or a leading
// semicolon mean something else.
bool goodAccountName(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    if (name.front() == ';' || name.front() == '(' || name.front() == '[') return false;
    if (name.find("  ") != std::string_view::npos) return false;
    // Without the cast, bytes of UTF-8 letters would be negative where char is signed and be
    // refused as control characters. 127 is the delete character.
    for (char c : name)
        if (static_cast<unsigned char>(c) < ' ' || c == 127) return false;
    return true;
}

void takeMonthStart(Arguments& args, const char* value, int& day) {
    int given = 0;
    if (digitsValue(value, given, 2) && goodMonthStart(given))
        day = given;
    else
        usageProblem(args,
                     "--month-starts: not a day of the month: " + quoted(value) + " (1 to 31)");
}

bool parseAmount(std::string_view text, std::int64_t& cents) {
    const std::size_t point = text.find('.');
    // Without a point, substr up to npos is the whole text.
    const std::string_view dollars = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    int whole = 0, part = 0;
    if (!digitsValue(dollars, whole, 9)) return false;
    // A point needs one or two digits after it, so "40." is refused, as ".50" is above for its
    // empty dollars.
    if (point != std::string_view::npos && !digitsValue(decimals, part, 2)) return false;
    // One decimal means tenths: "39.5" has part 5, made 50, for 3950 cents, while "39.05" keeps
    // its 5 for 3905.
    if (decimals.size() == 1) part *= 10;
    // Multiplied in 64 bits, since nine digits of dollars times 100 would overflow an int. cents
    // is written before the test below, so "0.00" stores 0 and still returns false.
    cents = std::int64_t{whole} * 100 + part;
    return cents > 0;
}
