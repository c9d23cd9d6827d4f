#pragma once
// The exponent form of a real as a string, for the tests and fuzz targets
// that compare it as text; the program puts it straight into its lines.

#include <string>

#include "store/number_forms.h"

inline std::string exponentForm(Real value) {
    std::string text;
    appendExponentForm(text, value);
    return text;
}
