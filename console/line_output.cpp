/*
 * Decides whether lines get colour, which sequences produce it and how wide a line may be.
 * coloursFor asks colourWanted first and goes on to lineColours only on a yes; otherwise every
 * sequence stays empty. The terminfo entry is loaded and unloaded within a single lineColours
 * call.
 */
#include "console/line_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "console/terminfo.h"

namespace {

constexpr int defaultWidth = 80;

LineColours ansiColours() {
    LineColours colours;
    for (int n = 0; n < 8; ++n) colours.foreground[n] = "\x1b[3" + std::to_string(n) + "m";
    colours.bold = "\x1b[1m";
    colours.plain = "\x1b[0m";
    return colours;
}

bool setAndNotEmpty(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

bool colourWanted(ColourChoice choice, int fd) {
    if (choice != ColourChoice::automatic) return choice == ColourChoice::always;
    const char* term = std::getenv("TERM");
    return ::isatty(fd) == 1 && setAndNotEmpty(term) && std::string_view(term) != "dumb" &&
           !setAndNotEmpty(std::getenv("NO_COLOR"));
}

LineColours lineColours(const char* term, bool forced) {
    const LineColours ansi = ansiColours();
    if (!setAndNotEmpty(term) || !loadTerminfo(term)) return ansi;
    LineColours colours;
    // An entry with fewer than eight colours leaves foreground empty, so vt100 keeps only bold and
    // plain.
    if (terminfoNumber("colors") >= 8)
        for (int n = 0; n < 8; ++n) colours.foreground[n] = terminfoString("setaf", n);
    colours.bold = terminfoString("bold");
    colours.plain = terminfoString("sgr0");
    unloadTerminfo();
    // This must come before the check on plain below: a forced dumb terminal gets its plain
    // sequence here and so keeps its colours.
    if (forced) {
        for (int n = 0; n < 8; ++n)
            if (colours.foreground[n].empty()) colours.foreground[n] = ansi.foreground[n];
        if (colours.bold.empty()) colours.bold = ansi.bold;
        if (colours.plain.empty()) colours.plain = ansi.plain;
    }
    // Nothing can be put back without a way to turn attributes off.
    if (colours.plain.empty()) return LineColours{};
    return colours;
}

LineColours coloursFor(ColourChoice choice, int fd) {
    if (!colourWanted(choice, fd)) return LineColours{};
    return lineColours(std::getenv("TERM"), choice == ColourChoice::always);
}

int lineWidth(int fd) {
    struct winsize size {};
    // Not a terminal: the ioctl fails (ENOTTY).
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS"); setAndNotEmpty(columns)) {
        const std::string_view text = columns;
        int width = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
        // The whole text must be a positive int: "12x" stops before the end, "-40" parses but is
        // not positive, and "99999999999" is out of range, so each falls through to 80.
        if (error == std::errc() && end == text.data() + text.size() && width > 0) return width;
    }
    return defaultWidth;
}
