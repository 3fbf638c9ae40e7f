// Checksum and framing of sentences.
#include "link/checksum.h"

#include <gtest/gtest.h>

namespace {

struct AddCase {
    std::string input;
    int result;
    std::string output;
};

TEST(ChecksumTable, AddCompletesASentence) {
    const AddCase cases[] = {
        {"$abc*", CHECKSUM_OK, "$abc*60\r\n"},
        {"$RV52,*", CHECKSUM_OK, "$RV52,*2F\r\n"},
        {"$RV52,REQ,2*", CHECKSUM_OK, "$RV52,REQ,2*77\r\n"},
        {"$k*", CHECKSUM_OK, "$k*6B\r\n"}, // digits are upper case
        {"$*", CHECKSUM_OK, "$*00\r\n"},
        {"abc*", CHECKSUM_NO_DOLLAR, "abc*"},
        {"x$abc*", CHECKSUM_NO_DOLLAR, "x$abc*"},
        {"", CHECKSUM_NO_DOLLAR, ""},
        {"$abc", CHECKSUM_NO_STAR, "$abc"},
    };
    for (const AddCase& c : cases) {
        std::string s = c.input;
        EXPECT_EQ(checksumAdd(s), c.result) << c.input;
        EXPECT_EQ(s, c.output) << c.input;
    }
}

struct ControlCase {
    std::string line;
    int result;
    std::uint8_t calculated; // checked when the line is framed
};

TEST(ChecksumTable, ControlChecksAReceivedLine) {
    const ControlCase cases[] = {
        {"$abc*60\r\n", CHECKSUM_OK, 0x60},
        {"$abc*61\r\n", CHECKSUM_MISMATCH, 0x60},
        {"$abc*6\r\n", CHECKSUM_MISMATCH, 0x60}, // one digit only
        {"$abc*", CHECKSUM_MISMATCH, 0x60},      // no digits at all
        {"$k*6B\r\n", CHECKSUM_OK, 0x6B},
        {"$k*6b\r\n", CHECKSUM_MISMATCH, 0x6B}, // lower case is refused
        // A lower-case first digit is off by 0x200, which vanishes in 8 bits:
        // only the digit check refuses it.
        {"$\xA0*A0\r\n", CHECKSUM_OK, 0xA0},
        {"$\xA0*a0\r\n", CHECKSUM_MISMATCH, 0xA0},
        {"x$abc*60\r\n", CHECKSUM_OK, 0x60},              // the first byte never counts
        {"xy$abc*60\r\n", CHECKSUM_MISMATCH, 0x60 ^ 'y'}, // the second does
        {"$RV52,1,2*3*00\r\n", CHECKSUM_MISMATCH, 0x2F ^ '1' ^ ',' ^ '2'},
        {"abc*60\r\n", CHECKSUM_NO_DOLLAR, 0},
        {"abc60\r\n", CHECKSUM_NO_DOLLAR, 0},
        {"$abc60\r\n", CHECKSUM_NO_STAR, 0},
        {"", CHECKSUM_NO_DOLLAR, 0},
    };
    for (const ControlCase& c : cases) {
        std::uint8_t received = 0xEE;
        std::uint8_t calculated = 0xEE;
        EXPECT_EQ(checksumControl(c.line, received, calculated), c.result) << c.line;
        if (c.result == CHECKSUM_OK || c.result == CHECKSUM_MISMATCH) {
            EXPECT_EQ(calculated, c.calculated) << c.line;
        }
        if (c.result == CHECKSUM_OK) {
            EXPECT_EQ(received, calculated) << c.line;
        }
    }
}

TEST(ChecksumTable, CalcSkipsDollarSignsAndStopsAtTheFirstStar) {
    std::uint8_t sum = 0;
    EXPECT_EQ(checksumCalc("$a$bc*11*", sum), CHECKSUM_OK);
    EXPECT_EQ(sum, 0x60);
    EXPECT_EQ(checksumCalc("$abc", sum), CHECKSUM_NO_STAR);
}

TEST(ChecksumTable, EverySentenceItCompletesPassesTheCheck) {
    for (std::string s : {"$RV52,*", "$RV52,REQ,2*", "$RV52,D1,1,T1,2,0x1F,0x02*", "$~}|*"}) {
        ASSERT_EQ(checksumAdd(s), CHECKSUM_OK);
        std::uint8_t received = 0;
        std::uint8_t calculated = 0;
        EXPECT_EQ(checksumControl(s, received, calculated), CHECKSUM_OK) << s;
    }
}

TEST(ChecksumTable, CheckBufferOnlyComparesIndexAndLength) {
    EXPECT_EQ(checkBuffer(0, 5, ','), 0);
    EXPECT_EQ(checkBuffer(4, 5, '*'), 0);
    EXPECT_EQ(checkBuffer(5, 5, ','), 1);
    EXPECT_EQ(checkBuffer(6, 5, 'x'), 1);
    EXPECT_EQ(checkBuffer(0, 0, '\0'), 1);
}

} // namespace
