#include "console/renderer.h"

#include <cstddef>

#include "console/code_page.h"

namespace {

// A cell's character as the terminal is sent it.
struct Glyph {
    std::string_view bytes;
    bool lineDrawing = false;  // needs the line-drawing set shifted in
};

const std::array<char, 256>& asciiStandIns() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int code = 0; code < 256; ++code)
            t[static_cast<std::size_t>(code)] = cp437AsciiStandIn(static_cast<std::uint8_t>(code));
        return t;
    }();
    return table;
}

Glyph glyphOf(std::uint8_t code, const RenderOptions& options) {
    if (options.characterSet == CharacterSet::utf8) return {cp437Utf8(code), false};
    if (options.characterSet == CharacterSet::lineDrawing) {
        const char letter = cp437LineDrawing(code);
        if (letter != 0) {
            const char& drawn = options.lineDrawingLetters[static_cast<std::size_t>(letter)];
            // Nothing above 127 goes to a terminal that is not sent UTF-8.
            if (drawn > 0x20 && drawn < 0x7f) return {std::string_view(&drawn, 1), true};
        }
    }
    return {std::string_view(&asciiStandIns()[code], 1), false};
}

bool isBlank(const Glyph& glyph) { return !glyph.lineDrawing && glyph.bytes == " "; }

// Whether a cell of a and the same cell of b look alike on the terminal: a
// blank's foreground (and without colour, its boldness) cannot be seen.
bool looksSame(const Screen& a, const Screen& b, int row, int column,
               const RenderOptions& options) {
    const Cell& x = a.cells[row - 1][column - 1];
    const Cell& y = b.cells[row - 1][column - 1];
    const Glyph gx = glyphOf(x.ch, options);
    const Glyph gy = glyphOf(y.ch, options);
    if (gx.bytes != gy.bytes || gx.lineDrawing != gy.lineDrawing) return false;
    const bool blank = isBlank(gx);
    if (options.noColor) {
        const std::uint8_t mx = a.marks[row - 1][column - 1];
        const std::uint8_t my = b.marks[row - 1][column - 1];
        if (((mx ^ my) & markReverse) != 0) return false;
        return blank || mx == my;
    }
    if (x.bg != y.bg) return false;
    return blank || x.fg == y.fg;
}

struct Writer {
    TerminalPicture& terminal;
    const Screen& wanted;
    const RenderOptions& options;
    std::string bytes;
};

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

// CSI n and a final byte; n of 1 is left out, as every terminal takes it.
void appendCsi(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) appendNumber(out, n);
    out += final;
}

std::string absoluteMove(int column, int row) {
    std::string out = "\x1b[";
    if (row != 1 || column != 1) appendNumber(out, row);
    if (column != 1) {
        out += ';';
        appendNumber(out, column);
    }
    out += 'H';
    return out;
}

// Along the row the cursor is on, from column `from` to column `to`.
std::string alongRow(int from, int to) {
    std::string best;
    if (from == to) return best;
    if (to > from) {
        appendCsi(best, to - from, 'C');
    } else if (from - to <= 3) {
        best.assign(static_cast<std::size_t>(from - to), '\b');
    } else {
        appendCsi(best, from - to, 'D');
    }
    std::string fromStart = "\r";
    if (to > 1) appendCsi(fromStart, to - 1, 'C');
    if (fromStart.size() < best.size()) best = fromStart;
    std::string absolute;
    appendCsi(absolute, to, 'G');
    if (absolute.size() < best.size()) best = absolute;
    return best;
}

bool penFits(const TerminalPicture& t, const Cell& cell, std::uint8_t mark, bool blank,
             const RenderOptions& options) {
    if (!t.penKnown) return false;
    if (options.noColor) {
        if (((t.mark ^ mark) & markReverse) != 0) return false;
        return blank || t.mark == mark;
    }
    return t.bg == cell.bg && (blank || t.fg == cell.fg);
}

// The unchanged cells from the cursor up to `column`, sent again as they
// are, when the pen and character set already fit all of them; empty when
// they do not.
bool gapAsCells(const Writer& w, int column, int row, std::string& out) {
    constexpr int longestGap = 8;
    const TerminalPicture& t = w.terminal;
    if (t.row != row || t.column == 0 || t.column >= column || column - t.column > longestGap)
        return false;
    for (int c = t.column; c < column; ++c) {
        const Cell& cell = w.wanted.cells[row - 1][c - 1];
        const Glyph glyph = glyphOf(cell.ch, w.options);
        if (glyph.lineDrawing != t.lineDrawing) return false;
        if (!penFits(t, cell, w.wanted.marks[row - 1][c - 1], isBlank(glyph), w.options))
            return false;
        out += glyph.bytes;
    }
    return true;
}

// The shortest way from where the terminal's cursor stands to (column, row).
std::string shortestMove(const Writer& w, int column, int row, bool cellsMayGo) {
    const TerminalPicture& t = w.terminal;
    std::string best = absoluteMove(column, row);
    if (t.row == 0 || t.column == 0) return best;
    // What a move costs on the line: a line feed the line discipline turns
    // into CR LF is two bytes there.
    const bool lineFeedReturns = w.options.lineFeedReturns;
    auto cost = [lineFeedReturns](const std::string& bytes) {
        std::size_t n = bytes.size();
        if (lineFeedReturns)
            for (char c : bytes) n += c == '\n' ? 1 : 0;
        return n;
    };
    auto consider = [&best, &cost](std::string candidate) {
        if (cost(candidate) < cost(best)) best = std::move(candidate);
    };
    if (t.row == row) {
        consider(alongRow(t.column, column));
        std::string cells;
        if (cellsMayGo && gapAsCells(w, column, row, cells)) consider(cells);
        return best;
    }
    std::string vertical;
    appendCsi(vertical, row > t.row ? row - t.row : t.row - row, row > t.row ? 'B' : 'A');
    consider(vertical + alongRow(t.column, column));
    // A line end goes to the first column of the next row; never from the
    // bottom row, where it would scroll.
    if (row == t.row + 1) consider((lineFeedReturns ? "\n" : "\r\n") + alongRow(1, column));
    return best;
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

void setColourPen(Writer& w, int fg, int bg) {
    TerminalPicture& t = w.terminal;
    const bool boldForBright = w.options.boldForBright;
    // Bold can only be taken back by a reset, which forgets the colours too.
    const bool reset = !t.penKnown || (boldForBright && (t.fg & 8) != 0 && (fg & 8) == 0);
    w.bytes += "\x1b[";
    bool first = true;
    if (reset) addParameter(w.bytes, first, 0);
    if (boldForBright && (fg & 8) != 0 && (reset || (t.fg & 8) == 0))
        addParameter(w.bytes, first, 1);
    if (reset || t.fg != fg) addParameter(w.bytes, first, foregroundCode(fg, boldForBright));
    if (reset || t.bg != bg) addParameter(w.bytes, first, 40 + ansiColour(bg));
    w.bytes += 'm';
    t.penKnown = true;
    t.fg = fg;
    t.bg = bg;
}

void setMarkPen(Writer& w, std::uint8_t mark) {
    TerminalPicture& t = w.terminal;
    const bool reset = !t.penKnown || (t.mark & ~mark) != 0;
    w.bytes += "\x1b[";
    bool first = true;
    if (reset) addParameter(w.bytes, first, 0);
    if ((mark & markBold) != 0 && (reset || (t.mark & markBold) == 0))
        addParameter(w.bytes, first, 1);
    if ((mark & markReverse) != 0 && (reset || (t.mark & markReverse) == 0))
        addParameter(w.bytes, first, 7);
    w.bytes += 'm';
    t.penKnown = true;
    t.mark = mark;
}

// Sets the pen for a cell, changing only what shows: a blank keeps the
// pen's foreground (or, without colour, its boldness).
void setPen(Writer& w, const Cell& cell, std::uint8_t mark, bool blank) {
    TerminalPicture& t = w.terminal;
    if (penFits(t, cell, mark, blank, w.options)) return;
    if (w.options.noColor) {
        if (blank && t.penKnown)
            mark = static_cast<std::uint8_t>((mark & markReverse) | (t.mark & markBold));
        setMarkPen(w, mark);
    } else {
        setColourPen(w, blank && t.penKnown ? t.fg : cell.fg, cell.bg);
    }
}

void shiftTo(Writer& w, bool lineDrawing) {
    if (w.terminal.lineDrawing == lineDrawing) return;
    w.bytes += lineDrawing ? w.options.lineDrawingOn : w.options.lineDrawingOff;
    w.terminal.lineDrawing = lineDrawing;
}

void sendCell(Writer& w, int column, int row) {
    TerminalPicture& t = w.terminal;
    if (t.row != row || t.column != column) w.bytes += shortestMove(w, column, row, true);
    const Cell& cell = w.wanted.cells[row - 1][column - 1];
    const Glyph glyph = glyphOf(cell.ch, w.options);
    setPen(w, cell, w.wanted.marks[row - 1][column - 1], isBlank(glyph));
    shiftTo(w, glyph.lineDrawing);
    // The bottom-right cell goes with autowrap off, or the terminal scrolls.
    const bool lastCell = column == screenColumns && row == screenRows;
    if (lastCell) w.bytes += "\x1b[?7l";
    w.bytes += glyph.bytes;
    if (lastCell) w.bytes += "\x1b[?7h";
    t.row = row;
    if (column < screenColumns) {
        t.column = column + 1;
    } else {
        // Terminals differ on where the cursor stands after the last column.
        t.row = 0;
        t.column = 0;
    }
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::array<char, 128> RenderOptions::decLineDrawingLetters() {
    std::array<char, 128> letters{};
    for (char c : std::string_view("`afgjklmnopqrstuvwxyz{|}~"))
        letters[static_cast<std::size_t>(c)] = c;
    return letters;
}

int ansiColour(int dosColour) {
    constexpr int ansiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansiIndex[dosColour & 7];
}

void renderFrame(TerminalPicture& terminal, const Screen& wanted, const RenderOptions& options,
                 std::string& out) {
    Writer w{terminal, wanted, options, {}};
    const bool fullRedraw = !terminal.known;
    bool sendAll = false;
    if (fullRedraw) {
        w.bytes += "\x1b[0m\x1b[H\x1b[2J";
        terminal.row = 1;
        terminal.column = 1;
        terminal.lineDrawing = false;
        if (options.noColor) {
            // The cleared terminal shows blanks without marks: only the rest
            // need sending.
            terminal.penKnown = true;
            terminal.mark = markNone;
            for (auto& r : terminal.screen.cells) r.fill(Cell{});
            for (auto& r : terminal.screen.marks) r.fill(markNone);
        } else {
            // Cleared in the terminal's own colours, which are not known.
            terminal.penKnown = false;
            sendAll = true;
        }
    }
    int cellsSent = 0;
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            if (!sendAll && looksSame(terminal.screen, wanted, row, column, options)) continue;
            sendCell(w, column, row);
            ++cellsSent;
        }
    }
    shiftTo(w, false);
    if (terminal.row != wanted.row || terminal.column != wanted.column)
        w.bytes += shortestMove(w, wanted.column, wanted.row, false);
    terminal.row = wanted.row;
    terminal.column = wanted.column;
    terminal.screen = wanted;
    terminal.known = true;
    // The cursor hides while a large picture is drawn, so it is not seen
    // jumping about; a few cells go without.
    constexpr int cellsDrawnUnhidden = 8;
    const bool hide = fullRedraw || cellsSent > cellsDrawnUnhidden;
    if (hide) out += "\x1b[?25l";
    out += w.bytes;
    if (hide) out += "\x1b[?25h";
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
