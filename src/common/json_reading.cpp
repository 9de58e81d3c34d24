#include "common/json_reading.h"

#include <unordered_set>

namespace vortixa::json {
namespace {

std::string in_quotes(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

// Builds the document while parsing so that repeated keys, which a plain parse silently collapses, can be reported.
// Objects keep their keys in insertion order; uniqueness is checked with a hash set per open object, so a huge
// object costs linear time.
class StrictDocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return add(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return add(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)) != nullptr; }
    bool string(string_t& value) { return add(Json(std::move(value))) != nullptr; }
    bool binary(binary_t& value) { return add(Json(std::move(value))) != nullptr; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& key) {
        Frame& frame = m_frames.back();
        if (!frame.keys.insert(key).second)
            return fail("duplicate key " + in_quotes(child_path(frame_path(m_frames.size()), key)));
        frame.pending_key = std::move(key);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        // The library prefixes its messages with "[json.exception.parse_error.101] "; the reader needs only the text.
        std::string_view message = error.what();
        if (auto end = message.find("] "); message.starts_with("[json.exception.") && end != std::string_view::npos)
            message.remove_prefix(end + 2);
        std::string text(message);
        // A number beyond the 64-bit range is reported without its place; name the key it belongs to.
        std::string path = pending_value_path();
        if (dynamic_cast<const nlohmann::detail::out_of_range*>(&error) && !path.empty())
            text += " at " + in_quotes(path);
        return fail(std::move(text));
    }

    Result<Json> finish(bool parsed) {
        if (!parsed || m_error)
            return make_error(m_error ? *m_error : "invalid JSON text");
        return std::move(m_root);
    }

private:
    struct Frame {
        Json* container;
        std::unordered_set<std::string> keys;
        std::string pending_key;
        std::size_t next_index = 0;
    };

    bool fail(std::string message) {
        if (!m_error)
            m_error = std::move(message);
        return false;
    }

    // Path of the container opened by frame `count - 1`, built only when a message needs it: keeping a path per
    // frame would cost quadratic memory on deeply nested input.
    std::string frame_path(std::size_t count) const {
        std::string path;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const Frame& parent = m_frames[i];
            if (parent.container->is_array())
                path = element_path(path, parent.next_index - 1);
            else
                path = child_path(path, parent.pending_key);
        }
        return path;
    }

    std::string pending_value_path() const {
        if (m_frames.empty())
            return {};
        const Frame& top = m_frames.back();
        std::string parent = frame_path(m_frames.size());
        return top.container->is_array() ? element_path(parent, top.next_index) : child_path(parent, top.pending_key);
    }

    Json* add(Json value) {
        if (m_frames.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Frame& top = m_frames.back();
        if (top.container->is_array()) {
            auto& array = top.container->get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            ++top.next_index;
            return &array.back();
        }
        // The key is known to be new, so append directly instead of the map's linear search for an existing key.
        auto& object = top.container->get_ref<Json::object_t&>();
        object.Container::emplace_back(top.pending_key, std::move(value));
        return &object.back().second;
    }

    bool open(Json container) {
        Json* added = add(std::move(container));
        m_frames.push_back(Frame{added, {}, {}, 0});
        return true;
    }

    bool close() {
        m_frames.pop_back();
        return true;
    }

    Json m_root;
    std::vector<Frame> m_frames;
    std::optional<std::string> m_error;
};

}  // namespace

Result<Json> parse_strict(std::string_view text) {
    StrictDocumentBuilder builder;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& error) {
        // The SAX parser reports through parse_error; anything thrown here is a resource failure such as bad_alloc.
        return make_error(error.what());
    }
    return builder.finish(parsed);
}

std::string child_path(std::string_view parent, std::string_view key) {
    std::string path(parent);
    if (!path.empty())
        path += '.';
    path += key;
    return path;
}

std::string element_path(std::string_view parent, std::size_t index) {
    std::string path(parent);
    path += '[';
    path += std::to_string(index);
    path += ']';
    return path;
}

std::string_view describe_type(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: break;
    }
    return "an invalid value";
}

Error wrong_type_error(std::string_view path, std::string_view expected, const Json& found) {
    std::string message = path.empty() ? std::string("the value") : in_quotes(path);
    message += " must be ";
    message += expected;
    message += ", found ";
    message += describe_type(found);
    return make_error(std::move(message));
}

Error missing_key_error(std::string_view key_path) { return make_error("missing key " + in_quotes(key_path)); }

Error unknown_value_error(std::string_view path, std::string_view value,
                          const std::vector<std::string_view>& accepted) {
    std::string message = "unknown value " + in_quotes(value);
    if (!path.empty())
        message += " for " + in_quotes(path);
    message += ": expected one of ";
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        if (i > 0)
            message += ", ";
        message += in_quotes(accepted[i]);
    }
    return make_error(std::move(message));
}

Result<bool> Reader<bool>::read(const Json& value, const std::string& path) {
    if (!value.is_boolean())
        return wrong_type_error(path, "a boolean", value);
    return value.get<bool>();
}

Result<double> Reader<double>::read(const Json& value, const std::string& path) {
    if (!value.is_number())
        return wrong_type_error(path, "a number", value);
    return value.get<double>();
}

Result<std::string> Reader<std::string>::read(const Json& value, const std::string& path) {
    if (!value.is_string())
        return wrong_type_error(path, "a string", value);
    return value.get<std::string>();
}

Result<ObjectReader> ObjectReader::open(const Json& value, std::string path) {
    if (!value.is_object())
        return wrong_type_error(path, "an object", value);
    return ObjectReader(value, std::move(path));
}

const Json* ObjectReader::find(std::string_view key) const {
    auto it = m_object->find(std::string(key));
    return it == m_object->end() ? nullptr : &*it;
}

}  // namespace vortixa::json
