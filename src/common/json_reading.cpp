#include "common/json_reading.h"

#include <algorithm>
#include <iterator>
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
// Objects keep their keys in insertion order. A container's members are gathered in its frame and the container is
// built once, when it closes: growing the document's own object storage in place would copy every member, with
// its whole subtree, each time the storage grew (its keys are const, so they are copied rather than moved).
// Frames are kept for reuse at their depth, so the gathering storage keeps its capacity from one container to the
// next and each container is allocated once at its final size: a configuration holds tens of thousands of small
// point objects, and allocating was the larger part of loading it.
class StrictDocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t& value) { return add(Json(std::move(value))); }

    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& key) {
        Frame& frame = m_frames[m_depth - 1];
        if (frame.has_key(key))
            return fail("duplicate key " + in_quotes(child_path(frame_path(m_depth), key)));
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
            return make_error(ErrorCode::InvalidArgument, m_error ? *m_error : "invalid JSON text");
        return std::move(m_root);
    }

private:
    // Objects up to this many keys look for a repeated key by scanning their keys; larger ones keep a hash set,
    // so that a huge object costs linear time.
    static constexpr std::size_t kScannedKeys = 16;

    struct Frame {
        bool is_array = false;
        std::vector<Json> items;                            // of a list
        std::vector<std::pair<std::string, Json>> members;  // of an object, in order
        std::unordered_set<std::string> keys;               // of an object beyond kScannedKeys keys
        std::string pending_key;

        // Keeps the lists' capacity for the next container at this depth, but not a key set's buckets: clearing a
        // set walks all of them, and one huge object must not slow down every small one after it.
        void clear() {
            items.clear();
            members.clear();
            if (!keys.empty())
                keys = {};
            pending_key.clear();
        }

        bool has_key(const std::string& key) {
            if (members.size() < kScannedKeys) {
                return std::any_of(members.begin(), members.end(),
                                   [&](const auto& member) { return member.first == key; });
            }
            if (keys.empty()) {
                for (const auto& member : members)
                    keys.insert(member.first);
            }
            return !keys.insert(key).second;
        }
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
            if (parent.is_array)
                path = element_path(path, parent.items.size());
            else
                path = child_path(path, parent.pending_key);
        }
        return path;
    }

    std::string pending_value_path() const {
        if (m_depth == 0)
            return {};
        const Frame& top = m_frames[m_depth - 1];
        std::string parent = frame_path(m_depth);
        return top.is_array ? element_path(parent, top.items.size()) : child_path(parent, top.pending_key);
    }

    bool add(Json value) {
        if (m_depth == 0) {
            m_root = std::move(value);
            return true;
        }
        Frame& top = m_frames[m_depth - 1];
        if (top.is_array)
            top.items.push_back(std::move(value));
        else
            top.members.emplace_back(std::move(top.pending_key), std::move(value));
        return true;
    }

    bool open(bool is_array) {
        if (m_depth == m_frames.size())
            m_frames.emplace_back();
        m_frames[m_depth++].is_array = is_array;
        return true;
    }

    bool close() {
        Frame& frame = m_frames[m_depth - 1];
        Json container;
        if (frame.is_array) {
            container = Json::array();
            auto& items = container.get_ref<Json::array_t&>();
            items.reserve(frame.items.size());
            std::move(frame.items.begin(), frame.items.end(), std::back_inserter(items));
        } else {
            container = Json::object();
            auto& members = container.get_ref<Json::object_t&>();
            members.reserve(frame.members.size());
            // The keys are known to be distinct, so append directly instead of the map's linear search for each.
            for (auto& [key, value] : frame.members)
                members.Container::emplace_back(std::move(key), std::move(value));
        }
        frame.clear();
        --m_depth;
        return add(std::move(container));
    }

    Json m_root;
    std::vector<Frame> m_frames;  // the first m_depth are open, the rest wait for reuse
    std::size_t m_depth = 0;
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
        return make_error(ErrorCode::InvalidArgument, error.what());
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
    return make_error(ErrorCode::InvalidArgument, std::move(message));
}

Error missing_key_error(std::string_view key_path) {
    return make_error(ErrorCode::InvalidArgument, "missing key " + in_quotes(key_path));
}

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
    return make_error(ErrorCode::InvalidArgument, std::move(message));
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
