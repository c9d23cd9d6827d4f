#pragma once
// A JSON array of objects read an element at a time with simdjson's on
// demand parser, for the import's JSON formats (timewarrior's and Marlek's
// own): the document and its elements checked, the fields of an element
// given to its reader by key, what no reader takes read through so that a
// fault in it is found, and a long array cut between elements and read in
// parts over several cores.

#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/import_text.h"
#include "store/parallel.h"

namespace json = simdjson::ondemand;

// The deepest arrays and objects go, the document's own array the first
// level: the formats need three (an interval's tags), and the fields read
// through are read by a call a level, which must not run out of stack.
inline constexpr int deepestNesting = 32;
// A field of an element: inside the array and the element's object.
inline constexpr int fieldLevel = 3;

// What a message says of a fault the parser found.
std::string jsonProblem(simdjson::error_code error);

// Reads all of a value that the import does not use, so that a fault in it
// is found: the parser checks only what is read. level is the value's own
// nesting, were it an array or an object.
simdjson::error_code readWhole(json::value value, int level);

// A string field's text; false, with problem, when it is of another type or
// does not read.
bool stringField(json::value value, std::string_view key, long at, std::string_view& text,
                 ImportProblem& problem);
// Whether a field is a number; false, with problem, when it is not.
bool numberField(json::value value, std::string_view key, long at, ImportProblem& problem);

// A string of length printable ASCII characters, none a backslash, read
// where it stands in the input: it is its own text, and valid JSON. Any
// other string is left to the parser.
inline bool plainString(json::value& value, std::size_t length, std::string_view& text) {
    const std::string_view token = value.raw_json_token();
    if (token.size() < length + 2 || token[0] != '"' || token[length + 1] != '"') return false;
    for (std::size_t i = 1; i <= length; ++i)
        if (token[i] < ' ' || token[i] > '~' || token[i] == '\\') return false;
    text = token.substr(1, length);
    return true;
}

// Each field of the object of element at whose key is among keys, handed
// to take(field, key, value) (field its place among keys, key its name),
// which gives false with problem; had gains the field's bit, and a field
// given twice is a problem. Every other field is read through.
template <std::size_t count, typename Take>
bool eachField(json::object& object, std::span<const std::string_view, count> keys, long at,
               unsigned& had, ImportProblem& problem, Take&& take) {
    for (auto pair : object) {
        // A key that holds no escape is compared where it stands (the
        // input's padding makes room for the byte past each name); any other
        // is unescaped first, which also checks it. The keys are known while
        // compiling, each comparison of a length known then.
        json::raw_json_string raw;
        if (auto error = pair.key().get(raw)) return failAt(problem, at, jsonProblem(error));
        std::size_t field = 0;
        while (field < count && !raw.unsafe_is_equal(keys[field])) ++field;
        std::string_view key;
        if (field < count) {
            key = keys[field];
        } else {
            if (auto error = pair.unescaped_key().get(key))
                return failAt(problem, at, jsonProblem(error));
            for (std::size_t i = 0; i < count; ++i)
                if (keys[i] == key) field = i;
        }
        json::value value;
        if (auto error = pair.value().get(value)) return failAt(problem, at, jsonProblem(error));
        if (field == count) {
            if (auto error = readWhole(value, fieldLevel))
                return failAt(problem, at, jsonProblem(error));
            continue;
        }
        const unsigned bit = 1u << field;
        if ((had & bit) != 0)
            return failAt(problem, at, "the " + std::string(key) + " field twice");
        had |= bit;
        if (!take(field, key, value)) return false;
    }
    return true;
}

// The array of a document, text with room bytes readable past its end;
// false, with problem, when it is something else. Without room enough for
// the parser's padding, text is copied first.
bool documentArray(json::parser& parser, std::string_view text, std::size_t room,
                   json::document& document, json::array& array, simdjson::padded_string& copy,
                   ImportProblem& problem);
// Nothing may follow the array.
bool documentEnds(json::document& document, ImportProblem& problem);
// An element of the array as the object it must be.
bool elementObject(simdjson::simdjson_result<json::value> item, long at, json::object& object,
                   ImportProblem& problem);

// Reads the JSON array of text, with room bytes readable past its end, an
// element at a time: readElement(object, at, reading, result, problem) for
// each, at counting them from 1, reading what it keeps from one element to
// the next; elements counts them.
template <auto readElement, typename Reading>
bool readArray(std::string_view text, std::size_t room, Reading& reading, ImportedEntries& result,
               ImportProblem& problem, long& elements) {
    json::parser parser;
    json::document document;
    json::array array;
    simdjson::padded_string copy;
    if (!documentArray(parser, text, room, document, array, copy, problem)) return false;
    // Room for as many elements as the text could hold, taken once: the
    // pages not used are never touched.
    result.entries.reserve(text.size() / 50);
    elements = 0;
    for (auto item : array) {
        ++elements;
        json::object object;
        if (!elementObject(item, elements, object, problem)) return false;
        if (!readElement(object, elements, reading, result, problem)) return false;
    }
    return documentEnds(document, problem);
}

// A cut of the array between two elements: the comma that ends one, the
// brace that starts the next.
struct ArrayCut {
    std::size_t comma = 0;
    std::size_t brace = 0;
    char blank = ' ';  // the one before the brace
};

// Places to cut the array of input into about parts parts read apart: at a
// line end between a comma and an opening brace, as `timew export` and
// Marlek's export put each element on a line of its own. A line end is
// never inside a JSON string, but it may be inside an element; a part cut
// there does not read, and the array is then read whole.
std::vector<ArrayCut> arrayCuts(std::string_view input, std::size_t parts);

// A part of the array, read on a core of its own as an array by itself:
// the comma that ends it and the blank before the brace that starts it
// become the brackets of its own array while the parts are read.
struct ArrayPart {
    std::size_t from = 0;  // the input's bytes [from, to)
    std::size_t to = 0;
    ImportedEntries result;
    ImportProblem problem;
    long elements = 0;
    bool read = false;
};

// The parts of input between the cuts, each cut made into the brackets of
// the arrays on either side of it.
std::vector<ArrayPart> cutArray(std::string& input, const std::vector<ArrayCut>& cuts);
// The cuts' bytes back as they were.
void mendArray(std::string& input, const std::vector<ArrayCut>& cuts);
// The parts' entries (and starts, withStarts) moved to their places in
// result, on several cores, each part's own room let go where it was
// filled, when every part read; false, with result emptied, when one did
// not.
bool joinArrayParts(std::vector<ArrayPart>& parts, bool withStarts, ImportedEntries& result);

// The array of input read in parts over several cores where it is long
// enough and cut, else whole, each part with a copy of fresh as what its
// reader keeps; withStarts for a reader that gives startMinutes. Should a
// part not read, the whole array is read from the front, so that the
// problem named is the first, at its place. input is changed while it is
// read, and is as it was after.
template <auto readElement, typename Reading>
bool readArrayOnCores(std::string& input, const Reading& fresh, bool withStarts,
                      ImportedEntries& result, ImportProblem& problem) {
    const std::size_t cores = usableCores();
    const std::size_t parts = std::min(cores, input.size() / (std::size_t{256} << 10));
    const std::vector<ArrayCut> cuts =
        parts > 1 ? arrayCuts(input, parts) : std::vector<ArrayCut>{};
    if (!cuts.empty()) {
        std::vector<ArrayPart> pieces = cutArray(input, cuts);
        const auto readPart = [&](std::size_t index) {
            ArrayPart& part = pieces[index];
            Reading reading = fresh;
            // The parser may read past a part's end, into the next part: only
            // reading goes on while the parts are read.
            part.read = readArray<readElement>(
                std::string_view(input).substr(part.from, part.to - part.from),
                input.capacity() - part.to, reading, part.result, part.problem, part.elements);
        };
        forEachPartBeside(pieces.size(), pieces.size(), readPart, [&](std::size_t helpers) {
            if (helpers == 0) {
                // No thread could start: the parts are read here.
                for (std::size_t i = 0; i < pieces.size(); ++i) readPart(i);
                return;
            }
            // The room for the whole is made while the helpers read.
            // The array was cut at line ends, each element on a line of
            // its own: the lines are about as many as the elements.
            // Each cut took a line end for its bracket.
            const std::size_t lines =
                std::count(input.begin(), input.end(), '\n') + cuts.size() + 1;
            result.entries.resize(lines);
            if (withStarts) result.startMinutes.resize(lines);
        });
        mendArray(input, cuts);
        if (joinArrayParts(pieces, withStarts, result)) return true;
    }
    Reading reading = fresh;
    long elements = 0;
    return readArray<readElement>(input, input.capacity() - input.size(), reading, result, problem,
                                  elements);
}
