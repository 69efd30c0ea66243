#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zumbrel {

// A field of a saved file that cannot be used: where it is ("balls[2].volume") and what is wrong.
class FieldError : public std::runtime_error {
public:
    FieldError(std::string field, const std::string& problem)
        : std::runtime_error(field + ": " + problem), field_(std::move(field)) {}
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

// Reads the fields of one JSON object by name, each checked for its kind and range; every
// failure names the field by its whole path.
class JsonFields {
public:
    using Json = nlohmann::json;

    JsonFields(const Json& value, std::string path);

    const Json& value(std::string_view key) const;
    std::int64_t integer(std::string_view key, std::int64_t low, std::int64_t high) const;
    bool boolean(std::string_view key) const;
    double real(std::string_view key, double low, double high) const;
    std::string text(std::string_view key, std::size_t maxLength) const;
    // One of the words given, as its position in the list.
    int word(std::string_view key, std::initializer_list<std::string_view> words) const;
    JsonFields object(std::string_view key) const;
    // An array of exactly `size` elements (any size when `size` is 0).
    const Json& array(std::string_view key, std::size_t size = 0) const;

    std::string pathOf(std::string_view key) const;
    std::string pathOf(std::string_view key, std::size_t index) const;
    const std::string& path() const { return path_; }

private:
    const Json& json_;
    std::string path_;
};

// The number as it is written in the file, for messages.
std::string shownValue(const nlohmann::json& value);

} // namespace zumbrel
