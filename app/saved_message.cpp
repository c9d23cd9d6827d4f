#include "app/saved_message.h"

#include <string>

#include "console/colors.h"
#include "console/screen.h"
#include "console/terminal.h"

int savedMessageColor(int write) {
    // Green from each 600th write, red again from each 1200th.
    return write / 600 % 2 == 1 ? color::lightGreen : color::lightRed;
}

void showSavedMessage() {
    setForeground(color::red);
    setBackground(color::blue);
    moveCursor(20, 18);
    writeText(std::string(41, ' '));
    // 2400 writes in all, shown a batch at a time so that the message stays
    // in view for about a second and a half. No key is awaited meanwhile, so
    // each batch also looks for a Ctrl-C typed while it was in view.
    constexpr int writesPerPause = 40;
    constexpr int pauseMs = 25;
    for (int i = 1; i <= 2400; ++i) {
        moveCursor(26, 18);
        setForeground(savedMessageColor(i));
        writeText("TIME INFORMATION HAS BEEN SAVED");
        if (i % writesPerPause == 0) {
            presentScreen();
            pauseDisplay(pauseMs);
            checkForCtrlBreak();
        }
    }
}
