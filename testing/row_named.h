#pragma once
// The row of a table of named rows (the export's or the import's formats)
// by its name, for a test that wants one: there must be one.

#include <cstdlib>
#include <string_view>

template <typename Rows>
const auto& rowNamed(const Rows& rows, std::string_view name) {
    for (const auto& row : rows)
        if (row.name == name) return row;
    std::abort();
}
