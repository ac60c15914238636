// Text helpers: cleaning for an edit control, edit-box preparation of a
// file's text, quoting, and heap text buffers.
#include "text/text.h"
#include "text/textbuffer.h"
#include "library/support/library_fixture.h"
#include "win16/testctl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pgpkw {
namespace {

// Runs the text helpers on buffers cut to the room they may use and compares the results in a
// readable form, so that a stray control byte shows up in a failure message. The cleaning,
// edit-text and quoting helpers work in place and return the buffer they were given, which the
// tables check together with the bytes around the text. Edit-text preparation first makes line
// ends uniform and then has the effect of the cleaning, so its tables expect the same removals.
// The last tests follow heap text buffers through sizing, failed allocation, release and moves.
std::string Visible(const std::string& text)
{
    std::string out;
    // Taking the bytes as unsigned prints 0x80 as <128>; as a signed char it would be negative and
    // print as a negative number.
    for (unsigned char c : text) {
        if (c == '\r')
            out += "<CR>";
        else if (c == '\n')
            out += "<LF>";
        else if (c < 0x20 || c >= 0x7F)
            out += "<" + std::to_string(c) + ">";
        else
            out += static_cast<char>(c);
    }
    return out;
}

struct StripCase {
    const char* name;
    // A std::string carries its own length, so rows can hold NUL bytes in the middle of the text.
    std::string input;
    std::string expected;
};

// Cleans the row's text in a buffer with a sentinel behind its terminator,
// which the cleaning must not touch.
void ExpectStripped(const StripCase& row)
{
    SCOPED_TRACE(row.name);
    std::vector<char> buffer(row.input.begin(), row.input.end());
    buffer.push_back('\0');
    // The end of the text is kept as an offset because the insertion below may move the vector's
    // storage and leave iterators invalid.
    const auto guarded = static_cast<std::ptrdiff_t>(buffer.size());
    buffer.insert(buffer.end(), 8, '#');
    char* result = StripControlChars(buffer.data());
    EXPECT_EQ(result, buffer.data());
    // Comparison goes up to the new terminator; bytes of the old text left behind it do not
    // matter.
    EXPECT_EQ(Visible(buffer.data()), Visible(row.expected));
    EXPECT_EQ(std::string(buffer.begin() + guarded, buffer.end()), "########") << "wrote past the text's terminator";
}

TEST(StripControlChars, Table)
{
    // Only a CR directly followed by an LF counts as a line end. Such pairs stay at the start and
    // in the middle and go at the end, so a text made of one pair becomes empty while the same
    // pair before abc is kept.
    const StripCase cases[] = {
        {"tab and trailing line end", "a\tb\r\n\r\nc\r\n", "ab\r\n\r\nc"},
        {"one CR LF pair", "\r\n", ""},
        {"pair at the start of a text that goes on", "\r\nabc", "\r\nabc"},
        {"bytes that are no UTF-8 go", "\x80x\xff", "x"},
        {"DEL goes",
         "a\x7f"
         "b",
         "ab"},
        {"lone LF and lone CR go", "a\nb\rc", "abc"},
        {"LF CR is no pair", "a\n\rb", "ab"},
        {"CR before a pair goes", "a\r\r\nb", "a\r\nb"},
        {"every trailing line end", "a\r\n\r\n\r\n", "a"},
        {"form feed and escape",
         "\x0c"
         "a\x1b"
         "b",
         "ab"},
        {"only control characters", "\t\r\n\x01", ""},
        {"empty", "", ""},
        {"pairs inside stay", "x\r\ny\r\nz", "x\r\ny\r\nz"},
    };
    for (const StripCase& row : cases)
        ExpectStripped(row);
}

// Text is UTF-8 here: what is a control character on this platform goes as
// the C0 controls do, valid UTF-8 stays.
TEST(StripControlChars, Utf8Table)
{
    // Pairs are recognized in the input but trimmed by the result. In the last row removing the
    // bad byte brings CR and LF together, yet both still go; a pair followed only by a removed
    // bidi control counts as trailing. A broken sequence loses its own bytes only, so the z that
    // interrupts one survives. The limits are exact: F4 8F BF BF is U+10FFFF and stays, F4 90 80
    // 80 is one above and goes.
    const StripCase cases[] = {
        {"Juergen and Cyrillic stay", "J\xc3\xbcrgen \xd0\x90lice \xe2\x82\xac \xf0\x9f\x94\x91",
         "J\xc3\xbcrgen \xd0\x90lice \xe2\x82\xac \xf0\x9f\x94\x91"},
        {"right-to-left override",
         "Alice \xe2\x80\xae"
         "evil",
         "Alice evil"},
        {"every embedding and override",
         "a\xe2\x80\xaa"
         "b\xe2\x80\xab"
         "c\xe2\x80\xac"
         "d\xe2\x80\xad"
         "e\xe2\x80\xae"
         "f",
         "abcdef"},
        {"isolates",
         "a\xe2\x81\xa6"
         "b\xe2\x81\xa7"
         "c\xe2\x81\xa8"
         "d\xe2\x81\xa9"
         "e",
         "abcde"},
        {"marks",
         "a\xe2\x80\x8e"
         "b\xe2\x80\x8f"
         "c\xd8\x9c"
         "d",
         "abcd"},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c",
         "abc"},
        {"C1 controls as UTF-8",
         "a\xc2\x80"
         "b\xc2\x9b[31mc\xc2\x9f"
         "d",
         "ab[31mcd"},
        {"the first characters past C1 stay", "\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},
        {"raw C1 bytes",
         "a\x85"
         "b\x9b"
         "c",
         "abc"},
        {"Latin-1 is no UTF-8", "J\xfcrgen", "Jrgen"},
        {"a lone continuation byte",
         "a\xbf"
         "b",
         "ab"},
        {"a sequence cut short by the end", "ab\xe2\x80", "ab"},
        {"a sequence broken by ASCII", "a\xe2\x80zb", "azb"},
        {"overlong forms",
         "a\xc0\xaf"
         "b\xe0\x80\xaf"
         "c\xf0\x80\x80\xaf"
         "d",
         "abcd"},
        {"surrogates",
         "a\xed\xa0\x80"
         "b",
         "ab"},
        {"beyond U+10FFFF",
         "a\xf4\x90\x80\x80"
         "b\xf5\x80\x80\x80"
         "c",
         "abc"},
        {"the largest code point stays", "a\xf4\x8f\xbf\xbf", "a\xf4\x8f\xbf\xbf"},
        {"a pair behind a bidi control at the end goes", "a\r\n\xe2\x80\xae", "a"},
        {"a pair before kept UTF-8 stays", "a\r\n\xe2\x80\xae\xd0\x90", "a\r\n\xd0\x90"},
        {"a CR and an invalid byte are no pair", "a\r\x80\nb", "ab"},
    };
    for (const StripCase& row : cases)
        ExpectStripped(row);
}

// PGP's messages, as the report and the key box load them.
TEST(PrepareEditText, RemovesWhatReordersOrBreaksTheScreen)
{
    // Only the control bytes go, so the 2J behind each of them stays as plain text. The pieces are
    // separate literals because the digit 2 would otherwise continue the hex escape.
    const std::string text = "gpg: Good signature from \"Alice \xe2\x80\xae<gro.elpmaxe@ecila>\" [unknown]\n"
                             "gpg: \xc2\x9b"
                             "2J\x9b"
                             "2J J\xc3\xbcrgen \xd0\x90\n";
    // The nonzero fill makes sure the terminator in the result was written by the call and was not
    // there by chance.
    std::vector<char> buffer(2 * text.size() + 1, '\x55');
    std::memcpy(buffer.data(), text.data(), text.size());
    PrepareEditText(buffer.data(), text.size());
    EXPECT_EQ(
        Visible(buffer.data()),
        Visible(
            "gpg: Good signature from \"Alice <gro.elpmaxe@ecila>\" [unknown]\r\ngpg: 2J2J J\xc3\xbcrgen \xd0\x90"));
}

TEST(StripControlChars, LongTextIsOnePass)
{
    // 200000 tabs between two letters: every tab goes.
    std::string text = "a" + std::string(200000, '\t') + "b";
    // Closing the gap for each tab separately would move about 200000 * 200000 / 2 bytes, some 20
    // billion, so the kept bytes should be copied down once.
    StripControlChars(text.data());
    // The string object still counts its old length, so the result has to be read as a C string up
    // to the new terminator.
    EXPECT_STREQ(text.c_str(), "ab");
}

TEST(PrepareEditText, Table)
{
    // Three LFs are the tightest case: they grow to six bytes plus a terminator, exactly 2 * 3 +
    // 1, before the trailing pairs are removed again.
    const StripCase cases[] = {
        {"LF line ends", "a\nb\n", "a\r\nb"},
        {"CR LF line ends unchanged", "a\r\nb\r\n", "a\r\nb"},
        {"LF first", "\nx", "\r\nx"},
        {"mixed", "a\n\r\nb", "a\r\n\r\nb"},
        {"only LFs, the longest growth", "\n\n\n", ""},
        {"LFs before text", "\n\n\nx", "\r\n\r\n\r\nx"},
        {"CR alone still goes", "a\rb\n", "ab"},
        {"tabs go", "a\tb\nc", "ab\r\nc"},
        // PGP's messages echo a sender's bytes: a NUL among them goes as
        // every control character does, and hides nothing behind it.
        {"a NUL goes", std::string("a\0b\nc\0", 6), "ab\r\nc"},
        {"NULs before a line end", std::string("a\0\0\nb", 5), "a\r\nb"},
        {"empty", "", ""},
    };
    for (const StripCase& row : cases) {
        // Exactly the room the contract promises, no more: ASan sees an overrun.
        std::vector<char> buffer(2 * row.input.size() + 1, '\x55');
        // No terminator is copied: the length argument alone marks the end, which is also what
        // lets NUL bytes inside the text be removed and not end it.
        std::memcpy(buffer.data(), row.input.data(), row.input.size());
        char* result = PrepareEditText(buffer.data(), row.input.size());
        EXPECT_EQ(result, buffer.data()) << row.name;
        EXPECT_EQ(Visible(buffer.data()), Visible(row.expected)) << row.name;
    }
}

TEST(QuoteIfSpaced, Table)
{
    // A blank anywhere is the only trigger. Quotes already present are not looked at, so a quoted
    // name with a blank gets a second pair.
    const StripCase cases[] = {
        {"one word", "word", "word"},        {"first and last name", "First Last", "\"First Last\""},
        {"tab is no blank", "a\tb", "a\tb"}, {"already quoted is quoted again", "\"a b\"", "\"\"a b\"\""},
        {"a lone blank", " ", "\" \""},      {"empty", "", ""},
    };
    for (const StripCase& row : cases) {
        // Two more bytes than the text and its terminator, then a sentinel.
        std::vector<char> buffer(row.input.size() + 4, '#');
        // For First Last the buffer has 14 bytes: ten characters, two quotes, the terminator and
        // the sentinel in the last place.
        std::memcpy(buffer.data(), row.input.c_str(), row.input.size() + 1);
        EXPECT_EQ(QuoteIfSpaced(buffer.data()), buffer.data()) << row.name;
        EXPECT_EQ(std::string(buffer.data()), row.expected) << row.name;
        EXPECT_EQ(buffer.back(), '#') << row.name << ": wrote past the room for two quotes";
    }
    // A null pointer is accepted and handed back.
    EXPECT_EQ(QuoteIfSpaced(nullptr), nullptr);
}

class TextBufferTest : public test::LibraryFixture {};

TEST_F(TextBufferTest, SizeIsTheLargerOfMinimumAndText)
{
    struct Case {
        std::size_t minimum;
        const char* text;
        std::size_t size;
    };
    const std::string big(39999, 'k');
    // The text counts with its terminator, so abc needs 4 and beats a minimum of 2, and the empty
    // text still needs 1. A null text adds nothing. Cut to 16 bits, 70000 would come out as 4464.
    const Case cases[] = {
        {10, "abc", 10},
        {2, "abc", 4},
        {5, nullptr, 5},
        {4, "abc", 4},
        {0, "", 1},
        // Not cut to 16 bits: a 40000-byte key block loads whole.
        {100, big.c_str(), 40000},
        {70000, nullptr, 70000},
    };
    for (const Case& row : cases) {
        TextBuffer buffer = MakeTextBuffer(row.minimum, row.text);
        ASSERT_NE(buffer.data, nullptr) << row.minimum;
        EXPECT_EQ(buffer.size, row.size) << "minimum " << row.minimum;
        if (row.text != nullptr) {
            EXPECT_STREQ(buffer.data, row.text);
        }
        // This overwrites the terminator as well, so it has to come after the text comparison.
        std::memset(buffer.data, 'z', buffer.size);  // the whole block is usable
        ReleaseTextBuffer(buffer);
        // Release clears both fields, so the object no longer points to the freed block.
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.size, 0u);
    }
}

TEST_F(TextBufferTest, FailedAllocationGivesNoDataAndSizeZero)
{
    // The figure acts as a size limit: requests of 2000 and 1501 bytes fail below, while 999 still
    // succeeds.
    win16::test::FailHeapAllocations(1000);
    TextBuffer failed = MakeTextBuffer(2000, "abc");
    EXPECT_EQ(failed.data, nullptr);
    EXPECT_EQ(failed.size, 0u);
    // The minimum is 0 here, so the size that fails comes from the text: 1500 characters and the
    // terminator.
    TextBuffer fromText = MakeTextBuffer(0, std::string(1500, 'x').c_str());
    EXPECT_EQ(fromText.data, nullptr);
    TextBuffer small = MakeTextBuffer(999, nullptr);
    EXPECT_NE(small.data, nullptr);
    EXPECT_EQ(small.size, 999u);
}

TEST_F(TextBufferTest, MovedBufferIsReleasedOnce)
{
    TextBuffer first = MakeTextBuffer(16, "moved");
    // The address is kept to show that a move hands over the block itself and does not copy the
    // text into a new one.
    char* block = first.data;
    TextBuffer second = std::move(first);
    // The source must give up its pointer; otherwise two objects would release the same block.
    EXPECT_EQ(first.data, nullptr);
    EXPECT_EQ(second.data, block);
    TextBuffer third = MakeTextBuffer(8, nullptr);
    // The target already owns a block of its own here, so the assignment has to replace that one
    // before it holds the moved one.
    third = std::move(second);
    EXPECT_EQ(third.data, block);
    EXPECT_STREQ(third.data, "moved");
}

}  // namespace
}  // namespace pgpkw
