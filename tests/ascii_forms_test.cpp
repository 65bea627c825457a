// The table of ASCII forms: what it gives and how it is kept (ascii_form_generator_test.cpp holds
// it to its generator).

#include "console/ascii/ascii_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AsciiForms, CharactersGiveTheirAsciiForms) {
    const struct {
        std::uint32_t code;
        const char* form;
    } kCases[] = {
        {0x00E9, "e"},  {0x00DF, "ss"}, {0x00C6, "AE"}, {0x00F8, "o"},   {0x2019, "'"}, {0x201C, "\""},
        {0x201D, "\""}, {0x2013, "-"},  {0x2014, "-"},  {0x2026, "..."}, {0x00A0, " "}, {0x0301, ""},
        {0x1E9E, "SS"}, {0x01FE, "O"},  {0x212B, "A"},  {0xFF21, "A"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        const std::optional<std::string_view> form = FindAsciiForm(c.code);
        ASSERT_TRUE(form.has_value());
        EXPECT_EQ(*form, c.form);
    }
    for (std::uint32_t code : {0x4E2Du, 0x1F600u, 0xFFFDu, 0x0080u, 0x009Bu, 0x03B1u, 0x10FFFFu, 0x0041u}) {
        EXPECT_FALSE(FindAsciiForm(code).has_value()) << code;
    }
}

TEST(AsciiForms, TableIsSortedAndHoldsOnlyPrintableAscii) {
    ASSERT_GT(kAsciiFormCount, 1000);
    for (int i = 0; i < kAsciiFormCount; ++i) {
        const AsciiForm& entry = kAsciiForms[i];
        EXPECT_GE(entry.code, 0x80u);
        if (i > 0) {
            EXPECT_LT(kAsciiForms[i - 1].code, entry.code) << "at " << i;
        }
        for (const char* c = entry.form; *c != '\0'; ++c) {
            EXPECT_TRUE(*c >= 32 && *c <= 126) << "U+" << std::hex << entry.code;
        }
    }
}

// The committed table is what the generator makes of the data installed here.

}  // namespace
