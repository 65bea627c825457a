// The key decoder in a locale's own character set (BIG5, GB18030, Shift_JIS, ISO 8859-1), read by
// the C library's decoder for it: each locale is built for the test with localedef, which takes
// seconds, and skipped where its sources are not installed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "console/keys/key_decoder.h"
#include "tests/support/built_locales.h"
#include "tests/support/decoded_keys.h"

namespace {

// Octal escapes throughout: a hex escape would swallow a following letter or digit.

// LC_CTYPE set to a locale built for the test, and put back at the end with LOCPATH.
class ScopedCharacterSet {
public:
    ScopedCharacterSet(const BuiltLocales& locales, const std::string& name)
        : previous_locale_(std::setlocale(LC_CTYPE, nullptr)) {
        if (const char* path = getenv("LOCPATH"); path != nullptr) previous_path_ = path;
        setenv("LOCPATH", locales.Path().c_str(), 1);
        in_force_ = std::setlocale(LC_CTYPE, name.c_str()) != nullptr;
    }
    ~ScopedCharacterSet() {
        std::setlocale(LC_CTYPE, previous_locale_.c_str());
        if (previous_path_) {
            setenv("LOCPATH", previous_path_->c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    ScopedCharacterSet(const ScopedCharacterSet&) = delete;
    ScopedCharacterSet& operator=(const ScopedCharacterSet&) = delete;
    bool InForce() const { return in_force_; }

private:
    std::string previous_locale_;
    std::optional<std::string> previous_path_;
    bool in_force_ = false;
};

void ExpectDecodedInLocale(const char* name, const char* source, const char* charmap,
                           const std::vector<DecodeCase>& cases) {
    BuiltLocales locales;
    if (!locales.Build(name, source, charmap)) GTEST_SKIP() << locales.Missing();
    const ScopedCharacterSet character_set(locales, name);
    ASSERT_TRUE(character_set.InForce()) << name;
    for (const DecodeCase& decode_case : cases) {
        SCOPED_TRACE(decode_case.name);
        KeyDecoder decoder;
        decoder.Reset(false);
        EXPECT_EQ(Describe(DecodeBursts(decoder, decode_case.bursts)), Describe(decode_case.keys));
    }
}

// Trail bytes in the ASCII range are part of their character, however slowly it comes; a byte
// that cannot continue one ends it as an invalid character and is taken afresh.
TEST(KeyDecoderLocale, Big5CharactersAreOneKeyEach) {
    ExpectDecodedInLocale(
        "zh_TW.BIG5", "zh_TW", "BIG5",
        {
            {"trail bytes that are backslashes",
             {"a\263\134\245\134b"},
             {Ordinary('a'), Character(0x8A31), Character(0x529F), Ordinary('b')}},
            {"split across a pause", {"\263", "\134!"}, {Character(0x8A31), Ordinary('!')}},
            {"a form with an ascii one", {"\241\111"}, {Character(0xFF01)}},
            {"cut short by enter, a sequence and the break key",
             {"\263\r\263\033[D\263\034"},
             {kInvalid, kEnter, kInvalid, kLeft, kInvalid, kBreak}},
            {"cut short by another character", {"\263\377\245\134"}, {kInvalid, kInvalid, Character(0x529F)}},
            {"after alt", {"\033\263\134y"}, {Ordinary('y')}},
        });
}

TEST(KeyDecoderLocale, Gb18030CharactersAreOneKeyEach) {
    ExpectDecodedInLocale("zh_CN.GB18030", "zh_CN", "GB18030",
                          {
                              {"four-byte forms whose second and fourth bytes are digits",
                               {"a\224\071\374\066\201\060\277\060b"},
                               {Ordinary('a'), Character(0x1F600), Character(0x318), Ordinary('b')}},
                              {"byte by byte across pauses", {"\224", "\071", "\374", "\066"}, {Character(0x1F600)}},
                              {"two-byte forms", {"\250\246\243\241"}, {Character(0xE9), Character(0xFF01)}},
                              {"bytes no character starts with", {"\200\377x"}, {kInvalid, kInvalid, Ordinary('x')}},
                          });
}

TEST(KeyDecoderLocale, ShiftJisCharactersAreOneKeyEach) {
    ExpectDecodedInLocale("ja_JP.SJIS", "ja_JP", "SHIFT_JIS",
                          {
                              {"a trail backslash, a lone backslash, a single-byte katakana",
                               {"\225\134\134\261"},
                               {Character(0x8868), Ordinary('\\'), Character(0xFF71)}},
                              {"a form with an ascii one", {"\201\111"}, {Character(0xFF01)}},
                          });
}

TEST(KeyDecoderLocale, SingleByteSetsNameEachByte) {
    ExpectDecodedInLocale("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1",
                          {{"letters", {"\351\337x"}, {Character(0xE9), Character(0xDF), Ordinary('x')}}});
}

}  // namespace
