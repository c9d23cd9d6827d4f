#pragma once
// The main screen as the user should see it: the banner frame and its
// texts, the prompt with the blank entry field, the legend, and the month
// total on row 18 when total is not empty ("  19.20", the 7 columns after
// the "$"). The credit lines' wording is free; their place and colour are
// not.

#include <string>
#include <string_view>

#include "testing/screen_picture.h"

inline ScreenPicture mainScreenPicture(std::string_view total = "") {
    ScreenPicture e = screenPicture(' ', 7, 1);
    paint(e, 20, 3, codes(201) + codes(205, 39) + codes(187), 4, 0);
    paint(e, 20, 4, codes(186) + std::string(39, ' ') + codes(186), 4, 0);
    paint(e, 20, 5, codes(186), 4, 0);
    paint(e, 21, 5, std::string(16, ' ') + "Marlek" + std::string(17, ' '), 14, 0);
    paint(e, 60, 5, codes(186), 4, 0);
    paint(e, 20, 6, codes(186), 4, 0);
    paint(e, 21, 6, "              Version 2.1              ", 14, 0);
    paint(e, 60, 6, codes(186), 4, 0);
    paint(e, 20, 7, codes(186) + std::string(39, ' ') + codes(186), 4, 0);
    paint(e, 20, 8, codes(200) + codes(205, 39) + codes(188), 4, 0);
    paintAnyCharacters(e, 21, 10, 39, 15, 1);
    paintAnyCharacters(e, 33, 11, 15, 15, 1);
    paint(e, 23, 16, " ENTER TIME ON LINE : ", 14, 1);
    paint(e, 45, 16, "     ", 14, 0);
    paint(e, 50, 16, " (HH:MM)", 14, 1);
    if (!total.empty()) {
        paint(e, 16, 18, "       TOTAL COST FOR THIS MONTH : ", 14, 1);
        paint(e, 51, 18, "$" + std::string(total), 2, 0);
    }
    paint(e, 18, 21, "   <F1> To View       <F2> To Edit Defaults", 14, 1);
    paint(e, 18, 23, "                <ENTER> To Exit", 14, 1);
    return e;
}
