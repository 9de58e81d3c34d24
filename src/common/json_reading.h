#pragma once

#include "common/result.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Strict reading of JSON documents into our records, with error texts that name the key or value at fault.
///
/// Paths in messages locate a value in the document as keys and list indices joined the way a reader would write
/// them: "bindings[2].action.type". The root has the empty path.
namespace vortixa::json {

/// Every document we read or write keeps its keys in insertion order.
using Json = nlohmann::ordered_json;

/// Parses JSON text. Unlike a plain parse, a key that occurs twice in one object is an error naming the key, and a
/// number beyond the 64-bit floating-point range is an error naming its key. Never throws.
Result<Json> parse_strict(std::string_view text);

std::string child_path(std::string_view parent, std::string_view key);
std::string element_path(std::string_view parent, std::size_t index);

/// "a string", "a number", "a boolean", "null", "an object", "a list".
std::string_view describe_type(const Json& value);

/// `expected` reads after "expected": "a number", "a list of points".
Error wrong_type_error(std::string_view path, std::string_view expected, const Json& found);
Error missing_key_error(std::string_view key_path);
Error unknown_value_error(std::string_view path, std::string_view value, const std::vector<std::string_view>& accepted);

/// Reads one value of type T. Modules specialize this for their records next to the records' JSON functions.
template <typename T>
struct Reader;

template <typename T>
Result<T> read(const Json& value, const std::string& path) {
    return Reader<T>::read(value, path);
}

template <>
struct Reader<bool> {
    static Result<bool> read(const Json& value, const std::string& path);
};

/// Any JSON number, as a 64-bit float.
template <>
struct Reader<double> {
    static Result<double> read(const Json& value, const std::string& path);
};

template <>
struct Reader<std::string> {
    static Result<std::string> read(const Json& value, const std::string& path);
};

/// A Reader may also offer `read_valid(value)`: the value when it reads without error, else nothing. Lists of
/// such values then build no element path for elements that read cleanly (a path is text, allocated per element),
/// and an element that does not is read again the usual way, so that its error message is the same.
template <typename T>
concept ReadableWithoutPath = requires(const Json& value) {
    { Reader<T>::read_valid(value) } -> std::same_as<std::optional<T>>;
};

template <typename T>
struct Reader<std::vector<T>> {
    static Result<std::vector<T>> read(const Json& value, const std::string& path) {
        if (!value.is_array())
            return wrong_type_error(path, "a list", value);
        std::vector<T> items;
        items.reserve(value.size());
        for (std::size_t index = 0; index < value.size(); ++index) {
            if constexpr (ReadableWithoutPath<T>) {
                if (std::optional<T> item = Reader<T>::read_valid(value[index])) {
                    items.push_back(std::move(*item));
                    continue;
                }
            }
            items.push_back(VORTIXA_TRY(json::read<T>(value[index], element_path(path, index))));
        }
        return items;
    }
};

/// JSON null reads as no value; anything else must read as T.
template <typename T>
struct Reader<std::optional<T>> {
    static Result<std::optional<T>> read(const Json& value, const std::string& path) {
        if (value.is_null())
            return std::optional<T>{};
        return std::optional<T>{VORTIXA_TRY(json::read<T>(value, path))};
    }
};

/// The keys of one JSON object. Keys nobody asks for are ignored.
class ObjectReader {
public:
    /// Fails when `value` is not an object.
    static Result<ObjectReader> open(const Json& value, std::string path);

    const Json* find(std::string_view key) const;
    std::string path_of(std::string_view key) const { return child_path(m_path, key); }

    /// An absent key is an error naming it.
    template <typename T>
    Result<T> required(std::string_view key) const {
        const Json* value = find(key);
        if (!value)
            return missing_key_error(path_of(key));
        return json::read<T>(*value, path_of(key));
    }

    /// An absent key yields `fallback`; a present one must read as T (null only where T is optional).
    template <typename T>
    Result<T> optional(std::string_view key, T fallback) const {
        const Json* value = find(key);
        if (!value)
            return fallback;
        return json::read<T>(*value, path_of(key));
    }

private:
    ObjectReader(const Json& object, std::string path) : m_object(&object), m_path(std::move(path)) {}

    const Json* m_object;
    std::string m_path;
};

template <typename Enum>
struct EnumName {
    std::string_view name;
    Enum value;
};

/// Reads a JSON string that must be one of the names in `table`; any other string is an error listing them.
template <typename Enum, std::size_t N>
Result<Enum> read_enum(const Json& value, const std::string& path, const EnumName<Enum> (&table)[N]) {
    if (!value.is_string())
        return wrong_type_error(path, "a string", value);
    const auto& text = value.get_ref<const std::string&>();
    std::vector<std::string_view> accepted;
    for (const auto& entry : table) {
        if (entry.name == text)
            return entry.value;
        accepted.push_back(entry.name);
    }
    return unknown_value_error(path, text, accepted);
}

/// The name of `value` in `table`. Every enumerator is listed in its table, so a miss is a programming fault.
template <typename Enum, std::size_t N>
std::string_view enum_name(Enum value, const EnumName<Enum> (&table)[N]) {
    for (const auto& entry : table)
        if (entry.value == value)
            return entry.name;
    throw std::logic_error("enumerator without a JSON name");
}

}  // namespace vortixa::json
