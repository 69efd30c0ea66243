/*
 * Reads named members of a parsed JSON object as checked C++ values. Each typed getter fetches its
 * member through value(), which throws when the key is absent, then tests the kind and limits, and
 * throws a FieldError whose path comes from pathOf(). Nested objects get a reader of their own
 * with a longer path, so a failure deep in a file still names its full place. A reader keeps only
 * a reference to the JSON, which must outlive it and its nested readers.
 */
#include "scene/json_fields.h"

#include <cmath>

namespace zumbrel {

namespace {

std::string range(std::int64_t low, std::int64_t high) {
    return "from " + std::to_string(low) + " to " + std::to_string(high);
}

} // namespace

std::string shownValue(const nlohmann::json& value) {
    // Containers are named, not printed: a deeply nested one would be printed by recursion.
    if (value.is_array()) {
        return "a list";
    }
    if (value.is_object()) {
        return "an object";
    }
    constexpr std::size_t longest = 40;
    // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
    // throw here, and the field's error would be lost.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > longest) {
        text = text.substr(0, longest) + "...";
    }
    return text;
}

JsonFields::JsonFields(const Json& value, std::string path) : json_(value), path_(std::move(path)) {
    // The check reads path_, since the parameter has been moved from. An empty path stands for the
    // root object.
    if (!json_.is_object()) {
        throw FieldError(path_.empty() ? "the file" : path_,
                         "must be a JSON object, not " + shownValue(json_));
    }
}

std::string JsonFields::pathOf(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

std::string JsonFields::pathOf(std::string_view key, std::size_t index) const {
    return pathOf(key) + "[" + std::to_string(index) + "]";
}

const JsonFields::Json& JsonFields::value(std::string_view key) const {
    const auto found = json_.find(key);
    if (found == json_.end()) {
        throw FieldError(pathOf(key), "missing");
    }
    return *found;
}

std::int64_t JsonFields::integer(std::string_view key, std::int64_t low, std::int64_t high) const {
    const Json& found = value(key);
    const auto problem = [&] {
        return FieldError(pathOf(key), "must be a whole number " + range(low, high) + ", not " +
                                           shownValue(found));
    };
    // The parser stores non-negative whole numbers as unsigned, so this case comes first: a value
    // above the int64 maximum would turn negative if fetched as signed. The limits are compared as
    // unsigned only when they are not negative; with low = -5 a cast would make a huge bound and
    // refuse 3.
    if (found.is_number_unsigned()) {
        const auto number = found.get<std::uint64_t>();
        if (high < 0 || number > static_cast<std::uint64_t>(high) ||
            (low > 0 && number < static_cast<std::uint64_t>(low))) {
            throw problem();
        }
        return static_cast<std::int64_t>(number);
    }
    // A number with a fraction or exponent, even 3.0, is stored as floating point and refused
    // here.
    if (!found.is_number_integer()) {
        throw problem();
    }
    const auto number = found.get<std::int64_t>();
    if (number < low || number > high) {
        throw problem();
    }
    return number;
}

bool JsonFields::boolean(std::string_view key) const {
    const Json& found = value(key);
    if (!found.is_boolean()) {
        throw FieldError(pathOf(key), "must be true or false, not " + shownValue(found));
    }
    return found.get<bool>();
}

double JsonFields::real(std::string_view key, double low, double high) const {
    const Json& found = value(key);
    // Whole numbers pass too. NaN needs the isfinite test, as it would slip through both
    // comparisons.
    if (!found.is_number() || !std::isfinite(found.get<double>()) || found.get<double>() < low ||
        found.get<double>() > high) {
        throw FieldError(pathOf(key), "must be a number from " + shownValue(low) + " to " +
                                          shownValue(high) + ", not " + shownValue(found));
    }
    return found.get<double>();
}

std::string JsonFields::text(std::string_view key, std::size_t maxLength) const {
    const Json& found = value(key);
    if (!found.is_string()) {
        throw FieldError(pathOf(key), "must be text, not " + shownValue(found));
    }
    const auto& text = found.get_ref<const std::string&>();
    if (text.size() > maxLength) {
        throw FieldError(pathOf(key), "is longer than " + std::to_string(maxLength) + " bytes");
    }
    return text;
}

// The result depends on the order of `words`: with {"on", "off"}, "off" gives 1. A value that is
// not a string matches nothing and reaches the throw with the full list of choices.
int JsonFields::word(std::string_view key, std::initializer_list<std::string_view> words) const {
    const Json& found = value(key);
    int position = 0;
    std::string choices;
    for (const std::string_view word : words) {
        if (found.is_string() && found.get_ref<const std::string&>() == word) {
            return position;
        }
        choices += (position == 0 ? "\"" : ", \"") + std::string(word) + "\"";
        ++position;
    }
    throw FieldError(pathOf(key), "must be one of " + choices + ", not " + shownValue(found));
}

// The nested constructor does the check that the member is an object.
JsonFields JsonFields::object(std::string_view key) const {
    return JsonFields(value(key), pathOf(key));
}

const JsonFields::Json& JsonFields::array(std::string_view key, std::size_t size) const {
    const Json& found = value(key);
    if (!found.is_array()) {
        throw FieldError(pathOf(key), "must be a list, not " + shownValue(found));
    }
    if (size != 0 && found.size() != size) {
        throw FieldError(pathOf(key), "must hold " + std::to_string(size) + " entries, not " +
                                          std::to_string(found.size()));
    }
    return found;
}

} // namespace zumbrel
