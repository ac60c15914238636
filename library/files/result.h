// The result of a call that can fail with an error number (an errno value):
// a value, or the number. Inside the library a call that can only succeed or
// fail answers a bool (true: it succeeded), one with several outcomes an enum
// class, one that may have no answer a std::optional, and one that fails with
// an error number this Result. The exports turn them into their 16-bit
// integers, and only there.
#pragma once

#include <utility>

namespace pgpkw {

struct Error {
    int number;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(error.number) {}

    bool Ok() const { return m_error == 0; }
    const T& Value() const { return m_value; }
    int ErrorNumber() const { return m_error; }

private:
    T m_value{};
    int m_error = 0;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(error.number) {}

    bool Ok() const { return m_error == 0; }
    int ErrorNumber() const { return m_error; }

private:
    int m_error = 0;
};

}  // namespace pgpkw
