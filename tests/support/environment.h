// Environment variables of the test process set or removed for as long as
// the object lives; the old values come back afterwards. Programs that the
// test starts inherit them.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace pgpkw::test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    // One variable: set to `value`, or removed for nullopt.
    ScopedEnvironment(const std::string& name, const std::optional<std::string>& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

private:
    void Save(const std::string& name);

    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace pgpkw::test
