/*
 * Swaps a process-wide environment variable and puts it back, so scopes on one variable must nest.
 */
#include "support/scoped_environment.h"

#include <cstdlib>

namespace vortixa::testing {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const char* value) : m_name(name) {
    if (const char* previous = std::getenv(name))
        m_previous = previous;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    if (m_previous)
        setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

}  // namespace vortixa::testing
