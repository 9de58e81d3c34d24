#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vortixa {

/// An expected failure: one message text, shown to the user or the page unchanged.
struct Error {
    std::string message;
};

/// A value or one error text. Expected failures travel as values; exceptions are for programming faults only.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(m_state); }
    Error&& release_error() { return std::get<1>(std::move(m_state)); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    void value() const {}

    const Error& error() const { return m_error; }
    Error&& release_error() { return std::move(m_error); }

private:
    Error m_error;
    bool m_failed = false;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace vortixa

/// Evaluates a Result expression; on failure returns its error from the enclosing function, otherwise yields the
/// value (for Result<void>, nothing).
#define VORTIXA_TRY(expression)                     \
    ({                                              \
        auto _vortixa_result = (expression);        \
        if (!_vortixa_result.has_value())           \
            return _vortixa_result.release_error(); \
        std::move(_vortixa_result).value();         \
    })
