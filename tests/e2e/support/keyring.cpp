// The test program's GnuPG home and its keys.
#include "keyring.h"

#include "pgpprograms.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

namespace e2e {

namespace {

constexpr char kBob[] = "Bob Test <bob@example.org>";
constexpr char kCarol[] = "Carol Test <carol@example.org>";

// No key lookup over the network; every key counts as valid, so that PGP's
// verdict depends on the signature alone; pgpgpg needs loopback mode for the
// pass phrase that it hands to GnuPG.
constexpr char kGpgConf[] = "pinentry-mode loopback\ntrust-model always\nno-auto-key-locate\n";

// Scans every process's command line for the pass phrase that PGP gets on
// the PGPPASSFD pipe (which it reads, and hands on to pgp on a pipe of its
// own) or in PGPPASS, and notes each hit (process and program, never the pass
// phrase) in $KWTEST_SCAN_LOG, then runs the PGP under test. It runs while kwhost
// and the launcher wait for it, so their command lines are certain to be seen.
// Only the processes of the test program that set KWTEST_ROOT_PID count:
// another program on the machine may show the same throwaway pass phrase
// (a terminal test typing it through tmux), which says nothing about ours.
constexpr char kWatchScript[] = R"(#!/bin/bash
pass=${PGPPASS:-}
if [ -n "${PGPPASSFD:-}" ]; then
  IFS= read -r pass <&"$PGPPASSFD"
  exec 3< <(printf '%s\n' "$pass")
  export PGPPASSFD=3
fi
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
if [ -n "$pass" ] && [ -n "${KWTEST_SCAN_LOG:-}" ] && [ -n "${KWTEST_ROOT_PID:-}" ]; then
  PGPPASS=$pass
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

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

KeyRing::KeyRing() : m_home("kwe2e-ring", kGpgConf)
{
    m_pgp = TestedPgpPath();
    MakeKeys();
    m_watchingPgp = m_home.Root() + "/pgp-watch";
    pgpkw::test::WriteFile(m_watchingPgp, Replace(kWatchScript, "@PGP@", m_pgp), 0755);
}

void KeyRing::MakeKeys()
{
    m_home.GenerateKey(kAlice, kAlicePassphrase, "sign,cert");
    Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--quick-add-key", m_home.Fingerprint(kAlice),
         "cv25519", "encr", "never"},
        std::string(kAlicePassphrase) + "\n");

    m_home.GenerateKey(kBob, "", "sign");
    m_bobSigned = Gpg({"--local-user", kBob, "--clearsign"}, "A word from Bob.\n");
    m_bobToAlice = Gpg({"--local-user", kBob, "--recipient", kAlice, "--armor", "--sign", "--encrypt"},
                       "A secret word from Bob.\n");
    DeleteKey(kBob);

    m_home.GenerateKey(kCarol, "", "sign");
    m_carolKey = Gpg({"--armor", "--export", kCarol});
    DeleteKey(kCarol);
}

std::string KeyRing::Gpg(const std::vector<std::string>& arguments, const std::string& input) const
{
    return m_home.Gpg(arguments, input);
}

bool KeyRing::HasPublicKey(const std::string& userId) const
{
    return m_home.HasPublicKey(userId);
}

void KeyRing::DeleteKey(const std::string& userId) const
{
    m_home.DeleteKey(userId);
}

const KeyRing& SharedKeyRing()
{
    // Its agent is stopped and its home removed when the test program ends.
    static const KeyRing ring;
    return ring;
}

}  // namespace e2e
