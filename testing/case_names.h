#pragma once
// Names for the cases of parameterised tests, made from each case's own
// description, so that test listings, ctest and failures say which case it
// is instead of showing its bytes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// A description as a test name, which gtest allows only letters, digits and
// underscores: every run of other characters becomes one underscore.
inline std::string testNameOf(std::string_view description) {
    std::string name;
    for (char c : description) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "unnamed" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that carry their
// description in a `name` field.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return testNameOf(info.param.name);
    }
};

// The same for plain values (a number, a terminal's name): the value as
// gtest prints it.
struct ValueName {
    template <typename Value>
    std::string operator()(const testing::TestParamInfo<Value>& info) const {
        return testNameOf(testing::PrintToString(info.param));
    }
};
