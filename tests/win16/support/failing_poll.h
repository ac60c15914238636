// poll(2) as the layer calls it in the test program, which a test can make
// fail: the program's own poll comes first in the lookup of libwin16.so's
// calls, and hands every call on to the C library's unless told to fail.
#pragma once

namespace win16_kernel_test {

// While it lives, every poll fails with `error`.
class FailingPoll {
public:
    explicit FailingPoll(int error);
    ~FailingPoll();
    FailingPoll(const FailingPoll&) = delete;
    FailingPoll& operator=(const FailingPoll&) = delete;
    // How many calls failed so far.
    static unsigned Failures();
};

}  // namespace win16_kernel_test
