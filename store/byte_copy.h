#pragma once
// A file's bytes copied to their places in another: a rewrite that keeps
// most lines as they stand copies them as bytes, only the lines it changes
// written anew.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bytes [from, to) of the source, to go at `at` in the target.
struct ByteSpan {
    std::int64_t at = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// The file a copy reads or writes: its descriptor, its name as the program
// names it and its name on disk, for the message of a failure.
struct CopyEnd {
    int fd = -1;
    std::string_view name;
    std::string path;
};

// Copies every span from source to target, in order, through one buffer of
// 1 MiB, as cat copies. A failed read ends the program naming the source (one
// cut short behind the reader too, as error 100), a failed write naming the
// target.
void copySpans(const std::vector<ByteSpan>& spans, const CopyEnd& source, const CopyEnd& target);
