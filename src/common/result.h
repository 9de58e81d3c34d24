#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vortixa {

/// What kind of failure an error is, for code that acts on it; the message is for people and is never compared.
enum class ErrorCode {
    Failed,              ///< nothing a caller tells apart: the message says what went wrong
    InvalidArgument,     ///< a page, a file or the user gave something this cannot take
    NotFound,            ///< what was named does not exist
    Conflict,            ///< it would clash with something already there (a trigger, a gesture, a shortcut)
    Unavailable,         ///< a service or device this needs is not there (tray icon, shortcut service, window)
    DisplayUnavailable,  ///< no display to take input from: no stroke can arrive until one appears
    System,              ///< the operating system refused (the message is its own text)
    Storage,             ///< the configuration could not be read or written
    PoisonedLock,        ///< a lock whose holder failed inside it
    ShuttingDown,        ///< the program is ending and no longer takes the work
};

/// An expected failure: a code for callers and one message text, shown to the user or the page unchanged.
struct Error {
    ErrorCode code = ErrorCode::Failed;
    std::string message;
};

/// A value or one error. Expected failures travel as values; exceptions are for programming faults only.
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

inline Error make_error(std::string message) { return Error{ErrorCode::Failed, std::move(message)}; }
inline Error make_error(ErrorCode code, std::string message) { return Error{code, std::move(message)}; }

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
