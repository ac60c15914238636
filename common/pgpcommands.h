// What the library gives PGP, gathered once: the option strings of every
// operation. They go into line 2 of the job file; the launcher puts them, a
// blank and the extra arguments on PGP's command line, with argument zero
// "PGP".
#pragma once

namespace pgpkw::pgp {

inline constexpr char kArgumentZero[] = "PGP";

inline constexpr char kEncrypt[] = "+bat -fea";       // filter, encrypt, ASCII armour
inline constexpr char kSign[] = "+bat -fsta";         // filter, sign, text mode, armour
inline constexpr char kSignEncrypt[] = "+bat -feas";  // filter, encrypt, armour, sign
inline constexpr char kFilter[] = "+bat -f";          // decrypt or verify standard input
inline constexpr char kKeyCheck[] = "+bat -kc";       // check the key ring for a user ID
inline constexpr char kKeyAdd[] = "+bat -ka";         // add the keys of a file to the ring

}  // namespace pgpkw::pgp
