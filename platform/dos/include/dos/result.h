// The result of one DOS call: a value, or the error number (an errno value)
// that the call failed with. The launcher prints that number's text in its
// messages, as the DOS run-time printed its current error number.
#pragma once

#include <cerrno>

namespace pgpkw::dos {

struct Error {
    int number;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(value) {}
    Result(Error error) : m_error(error.number) {}

    bool Ok() const { return m_error == 0; }
    T Value() const { return m_value; }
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

}  // namespace pgpkw::dos
