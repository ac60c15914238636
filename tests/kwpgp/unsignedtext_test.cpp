// Counting the input that lies outside its PGP blocks, whole and in pieces.
#include "unsignedtext.h"

#include <gtest/gtest.h>

namespace pgpkw::kwpgp {
namespace {

// The block runs on past the inner BEGIN PGP SIGNATURE line to END PGP SIGNATURE. The line feed at
// its end lets a row append text that starts on a line of its own.
const std::string kSigned = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\nMeet me.\n"
                            "-----BEGIN PGP SIGNATURE-----\n\nabc=\n-----END PGP SIGNATURE-----\n";
const std::string kMessage = "-----BEGIN PGP MESSAGE-----\n\nabc=\n-----END PGP MESSAGE-----\n";

TEST(UnsignedText, CountsTheBytesOfTheLinesOutsideTheBlocks)
{
    // Blank lines count nothing and other lines count with their line feed: "From: Bob" makes 10,
    // the empty line after it 0, "-- " 4 and "Bob" 4.
    const struct {
        const char* name;
        std::string input;
        std::size_t outside;
    } cases[] = {
        {"the block alone", kSigned, 0},
        {"blank lines around", "\n \t\r\n" + kSigned + "\r\n\n", 0},
        {"a line in front", "Hi\n" + kSigned, 3},
        {"a line behind, no line feed", kSigned + "\nand more", 8},
        {"an encrypted block", "From: Bob\n\n" + kMessage + "-- \nBob\n", 10 + 4 + 4},
        {"between two blocks", kSigned + "and\n" + kSigned, 4},
        {"a dash-escaped end inside", "-----BEGIN PGP SIGNED MESSAGE-----\n\n- -----END PGP SIGNATURE-----\nx\n", 0},
        {"a block without end", "x\n-----BEGIN PGP MESSAGE-----\n\nabc\n", 2},
        {"a key block is no signed text", "-----BEGIN PGP PUBLIC KEY BLOCK-----\n", 37},
        {"a marker inside a line", " -----BEGIN PGP MESSAGE-----\n", 29},
        {"nothing", "", 0},
    };
    for (const auto& row : cases) {
        UnsignedText whole;
        whole.Feed(row.input);
        // No call ends the input, so a last line without a line feed must count by now, as the 8
        // bytes of "and more" do.
        EXPECT_EQ(whole.Bytes(), row.outside) << row.name;
        // Fed byte by byte, as pieces may break anywhere.
        UnsignedText pieces;
        // The view points at the loop's own copy of the byte, so Feed must not hold on to it after
        // it returns.
        for (char byte : row.input)
            pieces.Feed(std::string_view(&byte, 1));
        EXPECT_EQ(pieces.Bytes(), row.outside) << row.name;
    }
}

}  // namespace
}  // namespace pgpkw::kwpgp
