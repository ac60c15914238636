// Scoped changes to the test process's environment.
#include "support/environment.h"

#include <cstdlib>

namespace pgpkw::test {

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        Set(name, *value);
    else
        Unset(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value)
{
    Save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name)
{
    Save(name);
    ::unsetenv(name.c_str());
}

// Only the first change of a name keeps the value to put back.
void ScopedEnvironment::Save(const std::string& name)
{
    if (m_saved.count(name))
        return;
    const char* value = std::getenv(name.c_str());
    m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace pgpkw::test
