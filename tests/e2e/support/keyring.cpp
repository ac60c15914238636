// The test program's GnuPG home and its keys.
#include "keyring.h"

#include "process.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

constexpr char kBob[] = "Bob Test <bob@example.org>";
constexpr char kCarol[] = "Carol Test <carol@example.org>";

// No key lookup over the network; every key counts as valid, so that PGP's
// verdict depends on the signature alone. The agent keeps no pass phrase, so
// a wrong one is refused even right after the right one was given; and it
// protects keys with the fewest hash rounds, as this ring is thrown away
// (the default rounds cost seconds per key and per pass phrase).
constexpr char kGpgConf[] = "pinentry-mode loopback\ntrust-model always\nno-auto-key-locate\n";
constexpr char kAgentConf[] = "allow-loopback-pinentry\ndefault-cache-ttl 0\nmax-cache-ttl 0\ns2k-count 65536\n";

// Scans every process's command line for the pass phrase that PGP gets in
// PGPPASS, and notes each hit (process and program, never the pass phrase)
// in $KWTEST_SCAN_LOG, then runs the real pgp. It runs while kwhost and the
// launcher wait for it, so their command lines are certain to be seen.
// Only the processes of the test program that set KWTEST_ROOT_PID count:
// another program on the machine may show the same throwaway pass phrase
// (a terminal test typing it through tmux), which says nothing about ours.
constexpr char kWatchScript[] = R"(#!/bin/bash
ours() {
  local pid=$1 stat
  while [ "$pid" -gt 1 ]; do
    [ "$pid" = "$KWTEST_ROOT_PID" ] && return 0
    read -r stat 2>/dev/null < "/proc/$pid/stat" || return 1
    stat=${stat##*) }
    set -- $stat
    pid=$2
  done
  return 1
}
if [ -n "${PGPPASS:-}" ] && [ -n "${KWTEST_SCAN_LOG:-}" ] && [ -n "${KWTEST_ROOT_PID:-}" ]; then
  for cmdline in /proc/[0-9]*/cmdline; do
    mapfile -d '' -t args 2>/dev/null < "$cmdline" || continue
    for arg in "${args[@]}"; do
      if [[ "$arg" == *"$PGPPASS"* ]]; then
        pid=${cmdline%/cmdline}
        ours "${pid#/proc/}" && printf 'hit %s %s\n' "$pid" "${args[0]}" >> "$KWTEST_SCAN_LOG"
        break
      fi
    done
  done
  printf 'scanned\n' >> "$KWTEST_SCAN_LOG"
fi
exec -a PGP @PGP@ "$@"
)";

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

KeyRing::KeyRing() {
    m_pgp = FindOnPath("pgp");
    if (m_pgp.empty())
        throw std::runtime_error("the end-to-end tests need the real pgp (Debian's pgpgpg; scripts/setup installs it)");
    m_root = MakeScratchDirectory("kwe2e-ring");
    m_home = m_root + "/gnupg";
    try {
        MakeKeys();
    } catch (...) {
        Remove();
        throw;
    }
    m_watchingPgp = m_root + "/pgp-watch";
    WriteFile(m_watchingPgp, Replace(kWatchScript, "@PGP@", m_pgp), 0755);
}

KeyRing::~KeyRing() {
    Remove();
}

void KeyRing::MakeKeys() {
    std::filesystem::create_directory(m_home);
    std::filesystem::permissions(m_home, std::filesystem::perms::owner_all);
    WriteFile(m_home + "/gpg.conf", kGpgConf, 0600);
    WriteFile(m_home + "/gpg-agent.conf", kAgentConf, 0600);

    GenerateKey(kAlice, kAlicePassphrase, "sign,cert");
    Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--quick-add-key", Fingerprint(kAlice), "cv25519",
         "encr", "never"},
        std::string(kAlicePassphrase) + "\n");

    GenerateKey(kBob, "", "sign");
    m_bobSigned = Gpg({"--local-user", kBob, "--clearsign"}, "A word from Bob.\n");
    m_bobToAlice = Gpg({"--local-user", kBob, "--recipient", kAlice, "--armor", "--sign", "--encrypt"},
                       "A secret word from Bob.\n");
    DeleteKey(kBob);

    GenerateKey(kCarol, "", "sign");
    m_carolKey = Gpg({"--armor", "--export", kCarol});
    DeleteKey(kCarol);
}

// The agent that gpg started for this home goes with it.
void KeyRing::Remove() {
    RunProcess({{FindOnPath("gpgconf"), "--kill", "gpg-agent"}, {"GNUPGHOME=" + m_home, "PATH=/usr/bin:/bin"}, {}, {}});
    RemoveTree(m_root);
}

std::string KeyRing::Gpg(const std::vector<std::string>& arguments, const std::string& input) const {
    ProcessRequest request;
    request.argv = {FindOnPath("gpg"), "--batch", "--yes"};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.environment = {"GNUPGHOME=" + m_home, "PATH=/usr/bin:/bin", "LC_ALL=C"};
    request.input = input;
    ProcessResult result = RunProcess(request);
    if (result.exitCode != 0)
        throw std::runtime_error("gpg " + arguments.back() + " failed: " + result.err);
    return result.out;
}

std::string KeyRing::Fingerprint(const std::string& userId) const {
    std::istringstream lines(Gpg({"--with-colons", "--list-keys", userId}));
    for (std::string line; std::getline(lines, line);) {
        // fpr:::::::::FINGERPRINT: the tenth field.
        if (line.rfind("fpr:", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 10 && std::getline(fields, field, ':'); ++i) {
        }
        return field;
    }
    throw std::runtime_error("no fingerprint for " + userId);
}

void KeyRing::GenerateKey(const std::string& userId, const std::string& passphrase, const std::string& usage) const {
    Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--quick-gen-key", userId, "ed25519", usage, "never"},
        passphrase + "\n");
}

bool KeyRing::HasPublicKey(const std::string& userId) const {
    ProcessRequest request;
    request.argv = {FindOnPath("gpg"), "--batch", "--list-keys", userId};
    request.environment = {"GNUPGHOME=" + m_home, "PATH=/usr/bin:/bin", "LC_ALL=C"};
    return RunProcess(request).exitCode == 0;
}

void KeyRing::DeleteKey(const std::string& userId) const {
    Gpg({"--delete-secret-and-public-key", Fingerprint(userId)});
}

const KeyRing& SharedKeyRing() {
    // Its agent is stopped and its home removed when the test program ends.
    static const KeyRing ring;
    return ring;
}

}  // namespace e2e
