#include "settings/rate_editor.h"

#include <string>

#include "console/colors.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "store/config_file.h"
#include "store/number_forms.h"
#include "store/real.h"

namespace {

// The limits are tested strictly on the value as held, so a rate that has
// drifted a hair through many steps still stops where the user expects:
// 99.986 lets 99.98 take one more cent but not 99.99.
constexpr Real upLimit = 99.986;
constexpr Real downLimit = 0.00999;
constexpr Real pageUpLimit = 99;
constexpr Real pageDownLimit = 0.99;
constexpr Real smallestRate = 0.01;

void showValue(Real value) {
    setBackground(color::black);
    setForeground(color::green);
    setMark(markReverse);  // the field, where there is no colour
    moveCursor(38, 15);
    writeText(fixedForm(value, 5, 2));
}

// One extended key: the step it names, if any, and then the snap to zero,
// which every extended key makes.
void stepRate(Real& value, int scanCode) {
    switch (scanCode) {
        case scan::up:
            if (value < upLimit) value += 0.01;
            break;
        case scan::down:
            if (value > downLimit) value -= 0.01;
            break;
        case scan::pageUp:
            if (value < pageUpLimit) value += 1;
            break;
        case scan::pageDown:
            if (value > pageDownLimit) value -= 1;
            break;
        default: break;
    }
    // A rate left with less than a cent (or a negative one from a hand-edited
    // file) becomes a clean zero.
    if (value < smallestRate) value = 0;
}

}  // namespace

void editRate(RateChoice choice) {
    setForeground(color::yellow);
    setBackground(color::blue);
    // From the menu the cursor stands at (10, 16): this removes its
    // hourly-rate option.
    writeText(std::string(40, ' '));
    moveCursor(14, 17);
    writeText(std::string(10, ' ') + "Use PgUp/PgDn To Change Dollars");
    moveCursor(14, 18);
    writeText(std::string(10, ' ') + "Use Up/Dn Arrows To Change Cents");
    moveCursor(31, 21);
    writeText("<ENTER> When Done");

    RateSettings settings = loadRateSettings();
    Real& value = choice == RateChoice::hourly ? settings.hourlyRate : settings.surchargeRate;

    setBackground(color::black);
    setForeground(color::green);
    setMark(markReverse);
    moveCursor(37, 15);
    writeText("$     ");
    showValue(value);

    for (int key = readKey(); key != keyEnter; key = readKey()) {
        if (key != keyExtended) continue;  // a plain key changes nothing and shows nothing
        stepRate(value, readKey());
        showValue(value);
    }

    saveRate(choice == RateChoice::hourly ? RateField::hourly : RateField::surcharge, value);
}
