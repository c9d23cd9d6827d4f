#pragma once
// A picture of what an 80x25 screen should show, painted piece by piece the
// way the program paints the real one. Free of the program's code, so the
// unit tests (testing/expected_screen.h) and the end-to-end tests compare
// the same pictures.

#include <array>
#include <string>
#include <string_view>

inline constexpr int pictureColumns = 80;
inline constexpr int pictureRows = 25;

struct PictureCell {
    unsigned char ch = ' ';  // its code page 437 code
    int fg = 7;
    int bg = 0;
    // The character is the program's own to choose (the credit lines): only
    // the colours count.
    bool anyCharacter = false;
};

struct ScreenPicture {
    std::array<std::array<PictureCell, pictureColumns>, pictureRows>
        cells{};  // [row - 1][column - 1]
};

// Every cell ch in fg on bg.
inline ScreenPicture screenPicture(unsigned char ch, int fg, int bg) {
    ScreenPicture picture;
    for (auto& row : picture.cells) row.fill(PictureCell{ch, fg, bg, false});
    return picture;
}

// text from (column, row) on, one cell a character, in fg on bg.
inline void paint(ScreenPicture& picture, int column, int row, std::string_view text, int fg,
                  int bg) {
    for (char c : text) {
        picture.cells[row - 1][column - 1] =
            PictureCell{static_cast<unsigned char>(c), fg, bg, false};
        ++column;
    }
}

// count cells from (column, row) on whose characters may be anything: blanks
// or characters in fg, on bg.
inline void paintAnyCharacters(ScreenPicture& picture, int column, int row, int count, int fg,
                               int bg) {
    for (int i = 0; i < count; ++i)
        picture.cells[row - 1][column - 1 + i] = PictureCell{' ', fg, bg, true};
}

// The character of code page 437 code `code`, count times: box pieces are
// written by their codes, so that a test does not take them from the code
// it checks.
inline std::string codes(int code, int count = 1) {
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

// Whether a shown cell (its code, -1 for none, and colours) is what the
// picture's cell says. A blank's foreground cannot be seen, so it counts
// only when blankForegrounds is set.
inline bool cellMatches(const PictureCell& want, int code, int fg, int bg,
                        bool blankForegrounds = false) {
    const bool characterShown =
        want.anyCharacter ? code != ' ' : want.ch != ' ' || blankForegrounds;
    return (want.anyCharacter || code == want.ch) && bg == want.bg &&
           (!characterShown || fg == want.fg);
}
