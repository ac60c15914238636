// Reading one profile file many times in a row: a program that looks up a
// run of keys (the library's start-up reads eleven) has the file read and
// parsed once for the run instead of once per key.
#pragma once

#include "windows.h"

namespace win16 {

// While it lives, GetPrivateProfileString calls for `file` (named as those
// calls name it) answer from the file as it was when the object was made;
// every other file is read afresh as always. Once it has gone, edits show at
// once again. One such object at a time; a second one replaces the first.
class ProfileKeptParsed {
public:
    explicit ProfileKeptParsed(LPCSTR file) { Keep(file); }
    ProfileKeptParsed(const ProfileKeptParsed&) = delete;
    ProfileKeptParsed& operator=(const ProfileKeptParsed&) = delete;
    ~ProfileKeptParsed() { Forget(); }

private:
    WIN16_CXX_API static void Keep(LPCSTR file);
    WIN16_CXX_API static void Forget();
};

}  // namespace win16
