/*
 * Opens a JSON text as an array, checks its elements and fields, and reads unused values through
 * to find their faults. A reader calls documentArray, then elementObject for every item, then
 * documentEnds; a fault goes into ImportProblem, at 0 for the document and from 1 for elements. A
 * long input passes through arrayCuts and cutArray, is read in parts and restored by mendArray,
 * and joinArrayParts merges the results.
 */
#include "cli/json_array.h"

#include <iterator>
#include <utility>

std::size_t importPadding() { return simdjson::SIMDJSON_PADDING; }

std::string jsonProblem(simdjson::error_code error) {
    switch (error) {
        case simdjson::TAPE_ERROR: return "not JSON: a comma, colon or bracket missing or astray";
        case simdjson::INCOMPLETE_ARRAY_OR_OBJECT: return "not JSON: an array or object not closed";
        case simdjson::NUMBER_ERROR: return "not JSON: a number that does not read";
        case simdjson::STRING_ERROR:
        case simdjson::UNCLOSED_STRING:
        case simdjson::UNESCAPED_CHARS: return "not JSON: a string that does not read";
        case simdjson::UTF8_ERROR: return "not JSON: text that is not UTF-8";
        case simdjson::T_ATOM_ERROR:
        case simdjson::F_ATOM_ERROR:
        case simdjson::N_ATOM_ERROR:
        case simdjson::INCORRECT_TYPE: return "not JSON: a word that is not true, false or null";
        case simdjson::EMPTY: return "no JSON at all";
        case simdjson::DEPTH_ERROR:
            return "not JSON Marlek reads: arrays and objects nested too deep (more than " +
                   std::to_string(deepestNesting) + " levels)";
        default: return std::string("not JSON: ") + simdjson::error_message(error);
    }
}

// type() judges a value by its first character alone, so every scalar goes on to a getter that
// parses it, and arrays and objects recurse into what they hold.
simdjson::error_code readWhole(json::value value, int level) {
    json::json_type type;
    if (auto error = value.type().get(type)) return error;
    // A field's value starts at level 3, so 30 nested arrays reach level 32 and pass; a 31st would
    // be level 33 and is refused before the recursion enters it.
    if ((type == json::json_type::array || type == json::json_type::object) &&
        level > deepestNesting)
        return simdjson::DEPTH_ERROR;
    switch (type) {
        case json::json_type::array: {
            json::array array;
            if (auto error = value.get_array().get(array)) return error;
            for (auto item : array) {
                json::value inner;
                if (auto error = item.get(inner)) return error;
                if (auto error = readWhole(inner, level + 1)) return error;
            }
            return simdjson::SUCCESS;
        }
        case json::json_type::object: {
            json::object object;
            if (auto error = value.get_object().get(object)) return error;
            for (auto field : object) {
                std::string_view key;
                if (auto error = field.unescaped_key().get(key)) return error;
                json::value inner;
                if (auto error = field.value().get(inner)) return error;
                if (auto error = readWhole(inner, level + 1)) return error;
            }
            return simdjson::SUCCESS;
        }
        case json::json_type::string: return value.get_string().error();
        case json::json_type::number: return value.get_double().error();
        case json::json_type::boolean: return value.get_bool().error();
        case json::json_type::null: {
            bool null = false;
            if (auto error = value.is_null().get(null)) return error;
            // A word that merely begins with n is given the null type too, so false here means a
            // malformed word.
            return null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
        }
    }
    return simdjson::INCORRECT_TYPE;
}

// The type is tested first so that 5 is named as not a string. text is a view that must not
// outlive the parser and its input.
bool stringField(json::value value, std::string_view key, long at, std::string_view& text,
                 ImportProblem& problem) {
    json::json_type type;
    if (auto error = value.type().get(type)) return failAt(problem, at, jsonProblem(error));
    if (type != json::json_type::string) return failAt(problem, at, inField("not a string", key));
    if (auto error = value.get_string().get(text)) return failAt(problem, at, jsonProblem(error));
    return true;
}

bool numberField(json::value value, std::string_view key, long at, ImportProblem& problem) {
    json::json_type type;
    if (auto error = value.type().get(type)) return failAt(problem, at, jsonProblem(error));
    if (type != json::json_type::number) return failAt(problem, at, inField("not a number", key));
    return true;
}

bool documentArray(json::parser& parser, std::string_view text, std::size_t room,
                   json::document& document, json::array& array, simdjson::padded_string& copy,
                   ImportProblem& problem) {
    simdjson::error_code error;
    if (room >= simdjson::SIMDJSON_PADDING) {
        error =
            parser
                .iterate(simdjson::padded_string_view(text.data(), text.size(), text.size() + room))
                .get(document);
    } else {
        // The document goes on pointing into the bytes it parses, so the copy is the caller's and
        // must outlive document and array.
        copy = simdjson::padded_string(text);
        error = parser.iterate(copy).get(document);
    }
    if (error) return failAt(problem, 0, jsonProblem(error));
    json::json_type type;
    if ((error = document.type().get(type))) return failAt(problem, 0, jsonProblem(error));
    if (type != json::json_type::array) return failAt(problem, 0, "not a JSON array");
    if ((error = document.get_array().get(array))) return failAt(problem, 0, jsonProblem(error));
    return true;
}

// Call this once the array has been walked to its end: current_location succeeds while tokens are
// left, and its error at the end is the good case.
bool documentEnds(json::document& document, ImportProblem& problem) {
    const char* at = nullptr;
    if (document.current_location().get(at) == simdjson::SUCCESS)
        return failAt(problem, 0, "more after the JSON array");
    return true;
}

bool elementObject(simdjson::simdjson_result<json::value> item, long at, json::object& object,
                   ImportProblem& problem) {
    json::json_type type;
    // An error carried by item itself comes out here: after two good objects, a stray comma before
    // the closing bracket is reported at element 3.
    if (auto error = item.type().get(type)) return failAt(problem, at, jsonProblem(error));
    if (type != json::json_type::object) return failAt(problem, at, "not an object");
    if (auto error = item.get_object().get(object)) return failAt(problem, at, jsonProblem(error));
    return true;
}

namespace {

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::vector<ArrayCut> arrayCuts(std::string_view input, std::size_t parts) {
    std::vector<ArrayCut> cuts;
    std::size_t after = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        // For 1048576 bytes and 4 parts the searches start at 262144, 524288 and 786432, or at the
        // last cut's brace if that is further on, which keeps the cuts in order.
        std::size_t at = std::max(after, input.size() / parts * k);
        // Without a fitting line end in the next 1 MiB this cut is left out, and one part grows
        // longer. npos is not below limit either, so it ends the loop.
        const std::size_t limit = std::min(input.size(), at + (std::size_t{1} << 20));
        for (; (at = input.find('\n', at)) < limit; ++at) {
            std::size_t comma = at;
            while (comma > after && isJsonBlank(input[comma - 1])) --comma;
            std::size_t brace = at;
            while (brace < input.size() && isJsonBlank(input[brace])) ++brace;
            // With a comma at 11, a newline at 12, two spaces and a brace at 15, the cut is 11 and
            // 15. The newline between them keeps the two bytes that cutArray overwrites, here 11
            // and 14, apart.
            if (comma > after && input[comma - 1] == ',' && brace < input.size() &&
                input[brace] == '{') {
                cuts.push_back({comma - 1, brace, input[brace - 1]});
                after = brace;
                break;
            }
        }
    }
    return cuts;
}

// For a cut at 11 and 15 one part ends before 12 and the next starts at 14. The length of input
// stays the same, so the offsets of later cuts still hold.
std::vector<ArrayPart> cutArray(std::string& input, const std::vector<ArrayCut>& cuts) {
    std::vector<ArrayPart> parts(cuts.size() + 1);
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        parts[i].from = i > 0 ? cuts[i - 1].brace - 1 : 0;
        parts[i].to = i < cuts.size() ? cuts[i].comma + 1 : input.size();
    }
    for (const ArrayCut& cut : cuts) {
        input[cut.comma] = ']';
        input[cut.brace - 1] = '[';
    }
    return parts;
}

// Call it once no part is being read any more, and also when a part failed, since the whole input
// is then read again.
void mendArray(std::string& input, const std::vector<ArrayCut>& cuts) {
    // Only blanks stood before each brace.
    for (const ArrayCut& cut : cuts) {
        input[cut.comma] = ',';
        input[cut.brace - 1] = cut.blank;
    }
}

bool joinArrayParts(std::vector<ArrayPart>& parts, bool withStarts, ImportedEntries& result) {
    bool read = true;
    std::vector<std::size_t> firsts;  // each part's first place in the whole
    std::size_t total = 0;
    long elements = 0;
    for (const ArrayPart& part : parts) {
        read = read && part.read;
        firsts.push_back(total);
        // These places count elements within a part: place 3 in a part that follows 100 elements
        // becomes 103. Entries are totalled separately.
        for (long at : part.result.stillOpen) result.stillOpen.push_back(elements + at);
        total += part.result.entries.size();
        elements += part.elements;
    }
    // readArrayOnCores next reads the whole array into this same result, so nothing from the parts
    // may stay.
    if (!read) {
        result = ImportedEntries{};
        return false;
    }
    // Any size set beforehand came from counting lines; this makes it exact. It must precede the
    // parallel moves, as resizing could move the storage they write to.
    result.entries.resize(total);
    if (withStarts) result.startMinutes.resize(total);
    forEachPart(parts.size(), parts.size(), [&](std::size_t index) {
        ImportedEntries& part = parts[index].result;
        const auto first = static_cast<std::ptrdiff_t>(firsts[index]);
        std::move(part.entries.begin(), part.entries.end(), result.entries.begin() + first);
        std::copy(part.startMinutes.begin(), part.startMinutes.end(),
                  result.startMinutes.begin() + first);
        std::vector<LogEntry>().swap(part.entries);
        std::vector<long long>().swap(part.startMinutes);
    });
    return true;
}
