// Outside text reaches messages quoted, escaped and bounded: a name of many
// lines, a terminal escape code or a huge field gives one short line.
#include <gtest/gtest.h>

#include "records/MapFiles.h"
#include "records/Names.h"
#include "records/Packing.h"
#include "records/Quote.h"
#include "tests/TestSupport.h"
#include "tests/records/RecordsTestSupport.h"

using namespace vimblo;

TEST(Quote, EscapesEveryByteOutsidePrintableAsciiAndCutsLongText) {
    using namespace std::string_literals;
    struct Case {
        std::string text, quoted;
    } cases[] = {
        {"stone.bmp", "\"stone.bmp\""},
        {"", "\"\""},
        {"two\nlines\r\tx", "\"two\\nlines\\r\\tx\""},
        {"\x1b[2J clear", "\"\\x1b[2J clear\""},
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        {"nul\0byte"s, "\"nul\\x00byte\""},
        {"w\xe9t\x7f", "\"w\\xe9t\\x7f\""},
        {std::string(kMaxQuotedBytes, 'a'), "\"" + std::string(kMaxQuotedBytes, 'a') + "\""},
        {std::string(10 << 20, 'b'),
         "\"" + std::string(kMaxQuotedBytes, 'b') + "...\" (10485760 bytes)"},
        // The cut counts bytes of the text, before escaping.
        {std::string(100, '\n'), "\"" +
                                     [] {
                                         std::string s;
                                         for (size_t i = 0; i < kMaxQuotedBytes; ++i)
                                             s += "\\n";
                                         return s;
                                     }() +
                                     "...\" (100 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(Quote(c.text), c.quoted);
    }
}

TEST(Quote, OneLineEscapesOnlyControlBytes) {
    EXPECT_EQ(OneLine("a/b c\xc3\xa1.vcm: \"x\""), "a/b c\xc3\xa1.vcm: \"x\"");
    EXPECT_EQ(OneLine("a\nb\x1b\x7f"), "a\\x0ab\\x1b\\x7f");
}

TEST(Quote, ANameOfManyLinesInAMapGivesAOneLineError) {
    // Seven lines and an escape code, with a separator so the reader refuses it.
    std::string name = "l1\nl2\nl3\nl4\nl5\nl6\n\x1b[2J/l7";
    const std::vector<uint8_t> bytes = test::RawCompiledMap(name);
    std::string err = ErrorOf([&] { ParseCompiledMap(bytes.data(), bytes.size(), "m.vcm"); });
    EXPECT_NE(err.find("path separator"), std::string::npos) << err;
    EXPECT_NE(err.find(Quote(name)), std::string::npos) << err;
    EXPECT_EQ(err, OneLine(err)) << "no control byte in the message";
}
