#include "console/renderer.h"

#include "console/code_page.h"

namespace {

// What the renderer knows of the terminal while it writes: the pen (its
// colours) and the cursor, either of which may be unknown.
struct Pen {
    bool known = false;
    int fg = 7;
    int bg = 0;
};

struct Output {
    std::string bytes;
    Pen pen;
    int row = 0;  // the terminal's cursor, 0 when unknown
    int column = 0;
};

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

void moveTo(Output& out, int column, int row) {
    out.bytes += "\x1b[";
    appendNumber(out.bytes, row);
    out.bytes += ';';
    appendNumber(out.bytes, column);
    out.bytes += 'H';
    out.row = row;
    out.column = column;
}

int foregroundCode(int fg, bool boldForBright) {
    const int base = (fg & 8) != 0 && !boldForBright ? 90 : 30;
    return base + ansiColour(fg);
}

void addParameter(std::string& out, bool& first, int code) {
    if (!first) out += ';';
    appendNumber(out, code);
    first = false;
}

void setPen(Output& out, int fg, int bg, bool boldForBright) {
    Pen& pen = out.pen;
    if (pen.known && pen.fg == fg && pen.bg == bg) return;
    // Bold can only be taken back by a reset, which forgets the colours too.
    const bool reset = !pen.known || (boldForBright && (pen.fg & 8) != 0 && (fg & 8) == 0);
    out.bytes += "\x1b[";
    bool first = true;
    if (reset) addParameter(out.bytes, first, 0);
    if (boldForBright && (fg & 8) != 0 && (reset || (pen.fg & 8) == 0))
        addParameter(out.bytes, first, 1);
    if (reset || pen.fg != fg) addParameter(out.bytes, first, foregroundCode(fg, boldForBright));
    if (reset || pen.bg != bg) addParameter(out.bytes, first, 40 + ansiColour(bg));
    out.bytes += 'm';
    pen.known = true;
    pen.fg = fg;
    pen.bg = bg;
}

// A short run of unchanged cells in the pen's colours costs less to send
// again than a cursor move over it.
bool gapCheaperToSend(const Output& out, const Screen& wanted, int column, int row) {
    constexpr int longestGap = 4;
    if (out.row != row || out.column == 0 || out.column > column || !out.pen.known) return false;
    if (column - out.column > longestGap) return false;
    const auto& cells = wanted.cells[row - 1];
    for (int c = out.column; c < column; ++c) {
        const Cell& cell = cells[c - 1];
        if (cell.fg != out.pen.fg || cell.bg != out.pen.bg) return false;
    }
    return true;
}

void sendCell(Output& out, const Screen& wanted, int column, int row, bool boldForBright) {
    if (out.row != row || out.column != column) {
        if (gapCheaperToSend(out, wanted, column, row)) {
            for (int c = out.column; c < column; ++c)
                out.bytes += cp437Utf8(wanted.cells[row - 1][c - 1].ch);
        } else {
            moveTo(out, column, row);
        }
    }
    const Cell& cell = wanted.cells[row - 1][column - 1];
    setPen(out, cell.fg, cell.bg, boldForBright);
    // The bottom-right cell goes with autowrap off, or the terminal scrolls.
    const bool lastCell = column == screenColumns && row == screenRows;
    if (lastCell) out.bytes += "\x1b[?7l";
    out.bytes += cp437Utf8(cell.ch);
    if (lastCell) out.bytes += "\x1b[?7h";
    if (column < screenColumns) {
        out.column = column + 1;
    } else {
        // Terminals differ on where the cursor stands after the last column.
        out.row = 0;
        out.column = 0;
    }
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

int ansiColour(int dosColour) {
    constexpr int ansiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansiIndex[dosColour & 7];
}

std::string renderDiff(const Screen& shown, const Screen& wanted, const RenderOptions& options) {
    Output out;
    bool drawing = false;
    if (options.fullRedraw) {
        out.bytes += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
        out.row = 1;
        out.column = 1;
        drawing = true;
    }
    for (int row = 1; row <= screenRows; ++row) {
        const auto& before = shown.cells[row - 1];
        const auto& after = wanted.cells[row - 1];
        for (int column = 1; column <= screenColumns; ++column) {
            if (!options.fullRedraw && before[column - 1] == after[column - 1]) continue;
            if (!drawing) {
                // The cursor hides while cells change, so it is not seen
                // jumping about.
                out.bytes += "\x1b[?25l";
                drawing = true;
            }
            sendCell(out, wanted, column, row, options.boldForBright);
        }
    }
    const bool cursorMoved = shown.column != wanted.column || shown.row != wanted.row;
    if (drawing || cursorMoved) {
        if (out.row != wanted.row || out.column != wanted.column)
            moveTo(out, wanted.column, wanted.row);
    }
    if (drawing) out.bytes += "\x1b[?25h";
    return out.bytes;
}

int promptRow(const Screen& screen) {
    for (int row = screenRows; row >= 1; --row) {
        for (const Cell& cell : screen.cells[row - 1]) {
            const bool blank = (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255) && cell.bg == 0;
            if (!blank) return row + 1;
        }
    }
    return 1;
}

bool boldForBrightTerminal(std::string_view term) {
    // Names that promise more colours than 8 win over the family's default.
    for (std::string_view many : {"256color", "16color", "direct", "truecolor", "24bit"}) {
        if (term.find(many) != std::string_view::npos) return false;
    }
    if (term.empty() || term == "dumb" || term == "screen" || startsWith(term, "screen."))
        return true;
    for (std::string_view few :
         {"linux", "vt", "ansi", "cons", "sun", "pcansi", "xterm-color", "xterm-8color"}) {
        if (startsWith(term, few)) return true;
    }
    return false;
}
