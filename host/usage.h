// kwhost's usage errors in the user's words: CLI11's texts ("A subcommand is
// required" for an unknown option, "IN is required") say what the parser
// missed, not what the user typed wrong or what to do.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace kwhost {

// The one-line message for `error`, which `app` threw: "kwhost: ", the
// command when one was given, what is wrong, and where the usage is told.
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error);

}  // namespace kwhost
