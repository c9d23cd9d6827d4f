#include "console/terminal_traits.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string_view>

#include "console/terminfo.h"

namespace {

// The terminal's character for each DEC line-drawing letter, from acsc's
// pairs; letters it does not list, or lists with a character beyond ASCII,
// have none.
std::array<char, 128> lineDrawingLetters(std::string_view acsc) {
    std::array<char, 128> letters{};
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        const auto letter = static_cast<unsigned char>(acsc[i]);
        const auto drawn = static_cast<unsigned char>(acsc[i + 1]);
        if (letter < 128 && drawn > 0x20 && drawn < 0x7f)
            letters[letter] = static_cast<char>(drawn);
    }
    return letters;
}

}  // namespace

bool localeIsUtf8() {
    const char* before = std::setlocale(LC_CTYPE, nullptr);
    const std::string kept = before != nullptr ? before : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const std::string_view codeset = nl_langinfo(CODESET);
        utf8 = codeset == "UTF-8" || codeset == "utf8";
    }
    std::setlocale(LC_CTYPE, kept.c_str());
    return utf8;
}

bool findTerminalTraits(TerminalTraits& traits, const char* term, bool utf8, const char* noColor,
                        std::string& problem) {
    traits = TerminalTraits{};
    if (term == nullptr || *term == 0) {
        problem =
            "TERM is not set, so the terminal is not known; Marlek needs one that can place "
            "the cursor";
        return false;
    }
    const std::string name = term;
    RenderOptions& render = traits.render;
    render.noColor = noColor != nullptr && *noColor != 0;
    render.characterSet = utf8 ? CharacterSet::utf8 : CharacterSet::ascii;

    if (!loadTerminfo(term)) {
        // Not in the terminfo database: the common VT subset, with the
        // colours the name suggests.
        if (name == "dumb") {
            problem = "the terminal TERM=dumb cannot place the cursor, which Marlek needs";
            return false;
        }
        render.boldForBright = boldForBrightTerminal(name);
        if (!utf8) render.characterSet = CharacterSet::lineDrawing;
        return true;
    }
    const bool addressable = !terminfoString("cup").empty();
    const int colours = terminfoNumber("colors");
    const std::string acsc = terminfoString("acsc");
    const std::string on = terminfoString("smacs");
    const std::string off = terminfoString("rmacs");
    const std::string enable = terminfoString("enacs");
    unloadTerminfo();

    if (!addressable) {
        problem = "the terminal TERM=" + name + " cannot place the cursor, which Marlek needs";
        return false;
    }
    render.boldForBright = colours < 16;
    // A terminal without colours (a VT100 or VT220) would show none of the
    // screen's marks in colour: it gets them in bold and reverse video, as
    // under NO_COLOR.
    if (colours < 8) render.noColor = true;
    if (!utf8 && !on.empty() && !off.empty() && !acsc.empty()) {
        render.characterSet = CharacterSet::lineDrawing;
        render.lineDrawingOn = on;
        render.lineDrawingOff = off;
        render.lineDrawingLetters = lineDrawingLetters(acsc);
        traits.setUp = enable;
    }
    return true;
}
