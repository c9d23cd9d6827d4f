#pragma once
// A usage made from tables while the program is compiled, so that it stays
// a constant like every other: the format names after --format and the
// lines under "Formats:" come from the formats' own rows. A writer of the
// text runs twice, once to count its bytes and once to fill them.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

struct UsageText {
    char* room = nullptr;  // none: the bytes are only counted
    std::size_t size = 0;
};

constexpr void putUsage(UsageText& text, std::string_view words) {
    for (char c : words) {
        if (text.room != nullptr) text.room[text.size] = c;
        ++text.size;
    }
}

// The text that write puts, kept whole in the program.
template <auto write>
inline constexpr auto usageChars = [] {
    constexpr std::size_t size = [] {
        UsageText counted;
        write(counted);
        return counted.size;
    }();
    std::array<char, size> chars{};
    UsageText text{chars.data()};
    write(text);
    return chars;
}();

template <auto write>
constexpr std::string_view builtUsage() {
    return {usageChars<write>.data(), usageChars<write>.size()};
}

// The names of rows with separator between them: "csv|json|journal".
template <typename Rows>
constexpr void putRowNames(UsageText& text, const Rows& rows, std::string_view separator) {
    bool first = true;
    for (const auto& row : rows) {
        if (!first) putUsage(text, separator);
        putUsage(text, row.name);
        first = false;
    }
}

// Lines of a usage end by the 78th column, where the help's were wrapped.
inline constexpr std::size_t usageWidth = 78;

// The words of a description from column on, each line wrapped before
// usageWidth and the next one starting at indent.
struct WrappedWords {
    UsageText* text;
    std::size_t indent;
    std::size_t column;
    bool first = true;  // no word yet
};

// A word, and the comma after it that goes with it onto its line.
constexpr void putWord(WrappedWords& lines, std::string_view word, std::string_view after = {}) {
    const std::size_t size = word.size() + after.size();
    if (lines.first) {
        lines.first = false;
    } else if (lines.column + 1 + size > usageWidth) {
        putUsage(*lines.text, "\n");
        for (std::size_t i = 0; i < lines.indent; ++i) putUsage(*lines.text, " ");
        lines.column = lines.indent;
    } else {
        putUsage(*lines.text, " ");
        ++lines.column;
    }
    putUsage(*lines.text, word);
    putUsage(*lines.text, after);
    lines.column += size;
}

constexpr void putWords(WrappedWords& lines, std::string_view words) {
    while (!words.empty()) {
        const std::size_t end = words.find(' ');
        putWord(lines, words.substr(0, end));
        words.remove_prefix(end == std::string_view::npos ? words.size() : end + 1);
    }
}

// The "Formats:" lines: each row's name and its description (its about and,
// after that, its columns or keys), the descriptions in a column of their
// own. A row whose about is empty is named with the next, "csv, json".
template <typename Rows>
constexpr void putFormatList(UsageText& text, const Rows& rows) {
    std::size_t widest = 0;
    std::size_t label = 0;
    for (const auto& row : rows) {
        label += (label == 0 ? 0 : 2) + row.name.size();
        if (row.about.empty()) continue;
        widest = label > widest ? label : widest;
        label = 0;
    }
    const std::size_t indent = 2 + widest + 2;
    label = 0;
    for (const auto& row : rows) {
        if (label == 0) putUsage(text, "  ");
        if (label > 0) putUsage(text, ", ");
        putUsage(text, row.name);
        label += (label == 0 ? 0 : 2) + row.name.size();
        if (row.about.empty()) continue;
        for (std::size_t i = 2 + label; i < indent; ++i) putUsage(text, " ");
        WrappedWords lines{&text, indent, indent};
        putWords(lines, row.about);
        if constexpr (requires { row.columns; }) {
            const std::span<const std::string_view> columns = row.columns;
            for (std::size_t i = 0; i < columns.size(); ++i)
                putWord(lines, columns[i], i + 1 < columns.size() ? "," : "");
        }
        putUsage(text, "\n");
        label = 0;
    }
}

// The head of the usage of a command whose --format names a row of rows:
// "Usage: marlek COMMAND --format A|B|C", the rest of that line (after),
// the lines that say what it does (about), and the "Formats:" list.
template <typename Rows>
constexpr void putFormatsUsage(UsageText& text, std::string_view command, const Rows& rows,
                               std::string_view after, std::string_view about) {
    putUsage(text, "Usage: marlek ");
    putUsage(text, command);
    putUsage(text, " --format ");
    putRowNames(text, rows, "|");
    putUsage(text, after);
    putUsage(text, about);
    putUsage(text, "\nFormats:\n");
    putFormatList(text, rows);
}
