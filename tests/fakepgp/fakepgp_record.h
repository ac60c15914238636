// The record that fakepgp appends to the file named by FAKEPGP_RECORD, one
// per run, and its parser for tests.
//
// A record is a run of lines, each a key, one blank and a value:
//   record                    the start
//   argv0 <text>              argument zero
//   arg <text>                each further argument, in order
//   cwd <text>                the current directory
//   env <NAME=value>          each environment entry, in order
//   handles <n> <n> ...       the open descriptors at start, ascending
//   sigint <default|ignored|handled>
//   catfile <bytes>           FAKEPGP_CAT_FILE's content, when it could be read
//   passfd <text>             the first line on PGPPASSFD's descriptor, when set
//   end                       the end; a record without it is not complete
// Values are escaped: a backslash as "\\", every byte below 0x20 and 0x7F
// as "\xHH".
#pragma once

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fakepgp {

struct Record {
    std::string argumentZero;
    std::vector<std::string> arguments;
    std::string currentDirectory;
    std::map<std::string, std::string> environment;
    std::vector<int> openHandles;
    std::string interrupt;
    std::optional<std::string> catFile;
    std::optional<std::string> passFd;

    std::optional<std::string> Env(const std::string& name) const
    {
        auto found = environment.find(name);
        if (found == environment.end())
            return std::nullopt;
        return found->second;
    }
};

inline std::string EscapeRecordValue(const std::string& value)
{
    std::string escaped;
    for (unsigned char c : value) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            escaped += hex;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

// Undoes EscapeRecordValue. fakepgp's texts use the same escapes, and also
// \n, \r and \t.
inline std::string Unescape(const std::string& value)
{
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        char c = value[++i];
        if (c == 'x' && i + 2 < value.size() && isHex(value[i + 1]) && isHex(value[i + 2])) {
            text += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
    }
    return text;
}

// Every complete record in the file, oldest first; none when it is missing.
inline std::vector<Record> ReadRecords(const std::string& path)
{
    std::vector<Record> records;
    std::optional<Record> current;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        std::size_t blank = line.find(' ');
        std::string key = line.substr(0, blank);
        std::string value = blank == std::string::npos ? std::string() : Unescape(line.substr(blank + 1));
        if (key == "record") {
            current = Record{};
        } else if (!current) {
            continue;
        } else if (key == "argv0") {
            current->argumentZero = value;
        } else if (key == "arg") {
            current->arguments.push_back(value);
        } else if (key == "cwd") {
            current->currentDirectory = value;
        } else if (key == "env") {
            std::size_t equals = value.find('=');
            current->environment[value.substr(0, equals)] =
                equals == std::string::npos ? std::string() : value.substr(equals + 1);
        } else if (key == "handles") {
            std::istringstream numbers(value);
            for (int handle; numbers >> handle;)
                current->openHandles.push_back(handle);
        } else if (key == "sigint") {
            current->interrupt = value;
        } else if (key == "catfile") {
            current->catFile = value;
        } else if (key == "passfd") {
            current->passFd = value;
        } else if (key == "end") {
            records.push_back(std::move(*current));
            current.reset();
        }
    }
    return records;
}

}  // namespace fakepgp
