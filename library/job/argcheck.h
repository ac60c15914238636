// What may go into a job file and onto PGP's command line. Texts from a mail
// (recipients, user IDs) and the paths of a job are looked at before anything
// runs: the launcher takes each job line up to its line end and splits the
// extra arguments at blanks and double quotes, so a control character or a
// double quote could make more job lines or more PGP arguments out of one
// text, and a text that begins with '-' or '+' would be one of PGP's options.
#pragma once

#include "win16/windows.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>

namespace pgpkw {

enum class TextRule {
    Path,      // no control character
    Argument,  // one PGP argument: no control character, no double quote,
               // no '-' or '+' in front
};

struct CheckedText {
    const char* field;  // names the text in the box, e.g. "Recipient"
    const char* text;   // null counts as empty
    TextRule rule;
};

// The box text that says why `checked` may not be used; none when it may.
std::optional<std::string> TextProblem(const CheckedText& checked);

// True when every text may be used. Otherwise the first problem is shown in a
// box owned by `owner` ("PGP Interface", MB_OK | MB_ICONEXCLAMATION) and
// nothing may run.
bool AcceptTexts(std::span<const CheckedText> texts, HWND owner);
bool AcceptTexts(std::initializer_list<CheckedText> texts, HWND owner);

// The paths that every job holds besides its own: the PGP program, and the
// temp directory in which its capture and key files are made (checked with
// `tempRule`, Argument when a temp file's path goes onto PGP's command line).
CheckedText PgpPathText(const char* pgpPath);
CheckedText TempDirectoryText(const char* tempDirectory, TextRule tempRule = TextRule::Path);

}  // namespace pgpkw
