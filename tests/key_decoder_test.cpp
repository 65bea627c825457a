/*
 * Feeds bytes as a terminal sends them to KeyDecoder and compares the keys that come out. The
 * tables give each case as bursts of bytes with a quiet spell after each, run by DecodeBursts;
 * tests that care about a state halfway use FeedBytes, Feed, Waiting and Timeout themselves. Reset
 * comes first and chooses UTF-8 (true) or the locale's own character set (false); extra sequences
 * and modes are set after it. The later part covers keys sent as CSI u and the terminal's answers
 * to a query, which leave through TakeReply and not as keys. One long run of pseudo-random bytes
 * checks the rules that hold for any input.
 */
#include "console/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "console/console_key.h"
#include "tests/support/decoded_keys.h"
#include "tests/support/fuzz_checks.h"

namespace {

// Octal escapes throughout: a hex escape would swallow a following letter or digit.

const std::vector<DecodeCase>& DecodeCases() {
    // Each row is a name, the bursts and the keys expected from them together. Where a burst ends
    // matters: "\r\n" in one burst is a single Enter, but "\r" and "\n" in two are two Enters. In
    // the same way "\033[D" is Left, while "\033" followed later by "a" is Esc and then a. A UTF-8
    // character is the exception and waits across the gap: "\303" then "\251" gives 0xE9, from the
    // low five bits of the first byte (3) times 64 plus the low six of the second (41), 192 + 41 =
    // 233.
    static const std::vector<DecodeCase> cases = {
        // Single bytes.
        {"printable", {"aZ~ 0"}, {Ordinary('a'), Ordinary('Z'), Ordinary('~'), Ordinary(' '), Ordinary('0')}},
        {"controls",
         {"\177\010\003\t\001\037\013"},
         {kBackspace, kBackspace, Ordinary(3), Ordinary(9), Ordinary(1), Ordinary(31), Ordinary(11)}},
        // Enter as CR, as LF (Ctrl-J, some keypads, and CR turned LF by the driver before the
        // terminal was taken over), and as CR LF from terminals in newline mode.
        {"cr", {"\r"}, {kEnter}},
        {"lf", {"\n"}, {kEnter}},
        {"cr lf in one burst", {"\r\n"}, {kEnter}},
        {"cr cr", {"\r\r"}, {kEnter, kEnter}},
        {"lf lf", {"\n\n"}, {kEnter, kEnter}},
        {"lf cr", {"\n\r"}, {kEnter, kEnter}},
        {"cr lf twice", {"\r\n\r\n"}, {kEnter, kEnter}},
        {"cr then lf after a pause", {"\r", "\n"}, {kEnter, kEnter}},
        {"text between cr and lf", {"\ra\n"}, {kEnter, Ordinary('a'), kEnter}},
        {"typed ahead through the driver",
         {"Jo\naf\n"},
         {Ordinary('J'), Ordinary('o'), kEnter, Ordinary('a'), Ordinary('f'), kEnter}},
        {"keypad enter then lf", {"\033OM\n"}, {kEnter, kEnter}},
        {"cr cutting a sequence, then lf", {"\033[1;\r\n"}, {kEnter}},
        {"nul dropped", {std::string("a\0b", 3)}, {Ordinary('a'), Ordinary('b')}},
        {"break and suspend", {"\034x\032"}, {kBreak, Ordinary('x'), kSuspend}},
        // UTF-8 text: each character one key; a byte that cannot begin or continue one is an
        // invalid character, and a byte that cuts one short is taken afresh.
        {"utf-8 characters of every length",
         {"a\303\251b\342\200\231\360\237\230\200c\302\240"},
         {Ordinary('a'), Character(0xE9), Ordinary('b'), Character(0x2019), Character(0x1F600), Ordinary('c'),
          Character(0xA0)}},
        {"stray bytes, c1 controls among them",
         {"\200\377\233[Dx\217\302\233D"},
         {kInvalid, kInvalid, kInvalid, Ordinary('['), Ordinary('D'), Ordinary('x'), kInvalid, Character(0x9B),
          Ordinary('D')}},
        {"over-long, surrogate and beyond the last plane",
         {"\300\257\340\200\257\355\240\200\364\220\200\200"},
         {kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid,
          kInvalid}},
        {"character cut short by a key, an esc or another character",
         {"\343\201a\342\033[D\303\344\270\255"},
         {kInvalid, Ordinary('a'), kInvalid, kLeft, kInvalid, Character(0x4E2D)}},
        {"character cut short by the break key", {"\360\237\034"}, {kInvalid, kBreak}},
        {"character cut short by a key after a pause", {"\360\237\230", "b"}, {kInvalid, Ordinary('b')}},
        // A lead byte waits for the rest of its character however slow the line.
        {"character across a pause", {"x\303", "\251y"}, {Ordinary('x'), Character(0xE9), Ordinary('y')}},
        {"character byte by byte across pauses", {"\342", "\200", "\231"}, {Character(0x2019)}},
        // Every form of the six keys.
        {"csi letters", {"\033[D\033[C\033[H\033[F"}, {kLeft, kRight, kHome, kEnd}},
        {"tilde forms", {"\033[1~\033[2~\033[3~\033[4~\033[7~\033[8~"}, {kHome, kInsert, kDelete, kEnd, kHome, kEnd}},
        {"ss3 forms", {"\033OD\033OC\033OH\033OF"}, {kLeft, kRight, kHome, kEnd}},
        {"st outside keypad-transmit mode", {"\033[P\033[4h"}, {kDelete, kInsert}},
        {"other editing functions", {"\033[2P\033[4l\033[@\033[L"}, {}},
        {"keypad application mode",
         {"\033OM\033Op\033Oy\033Ok\033On\033OX"},
         {kEnter, Ordinary('0'), Ordinary('9'), Ordinary('+'), Ordinary('.'), Ordinary('=')}},
        // Consumed whole, giving nothing.
        {"other cursor and paging keys", {"\033[A\033[B\033OA\033[5~\033[6~\033[E\033[G"}, {}},
        {"function keys", {"\033OP\033OS\033[15~\033[24~\033[[A\033[[E"}, {}},
        {"modified keys", {"\033[1;5D\033[3;2~\033[1;2H\033O5D\033[1;1C"}, {}},
        {"alt with a letter, digit or space", {"\033x\0331\033 \033a"}, {}},
        {"alt with a control key", {std::string("\033\r\033\177\033\t\033\000", 8)}, {}},
        {"alt with non-ascii text", {"\033\303\251x\033\200y"}, {Ordinary('x'), Ordinary('y')}},
        {"alt before a sequence", {"\033\033[D\033\033OH\033\033[3;5~"}, {}},
        {"unknown csi", {"\033[<0;12;5M\033[?1;2c\033[12;40R\033[200~\033[ q\033[M"}, {}},
        // Mouse reports from a terminal left reporting, even with bytes that look like keys in them.
        {"x10 mouse reports",
         {"a\033[M #!b\033[M\043\177\033c\033[M\340\240\377d"},
         {Ordinary('a'), Ordinary('b'), Ordinary('c'), Ordinary('d')}},
        {"sgr mouse reports",
         {"a\033[<0;12;5Mb\033[<0;12;5mc\033[<64;200;100Md"},
         {Ordinary('a'), Ordinary('b'), Ordinary('c'), Ordinary('d')}},
        {"x10 mouse report cut off by the wait", {"\033[M ", "a"}, {Ordinary('a')}},
        // The 1005 mode: a field past 95 is a two-byte UTF-8 character (column 100 is U+0084).
        {"utf-8 mouse reports",
         {"a\033[M \302\204%b\033[M#\302\204%c\033[M\302\240\337\277\302\200d"},
         {Ordinary('a'), Ordinary('b'), Ordinary('c'), Ordinary('d')}},
        {"x10 mouse reports with a byte that looks like a lead",
         {"a\033[M \302%b\033[M  \302c\033[M\302\302\302\204d"},
         {Ordinary('a'), Ordinary('b'), Ordinary('c'), Ordinary('d')}},
        {"unknown ss3", {"\033Oa\033OZ\033O~"}, {}},
        {"terminal replies", {"\033]11;rgb:0000/0000/0000\007\033P1$r0m\033\\\033_x\033\\\033^y\007"}, {}},
        // Keys among text.
        {"mixed run", {"ab\033[Dc"}, {Ordinary('a'), Ordinary('b'), kLeft, Ordinary('c')}},
        {"mixed forms",
         {"x\033[3~y\033OHz\033[1;5C\r"},
         {Ordinary('x'), kDelete, Ordinary('y'), kHome, Ordinary('z'), kEnter}},
        // The wait after the line goes quiet.
        {"lone esc", {"\033"}, {kEsc}},
        {"esc then a printable later", {"\033", "a"}, {kEsc, Ordinary('a')}},
        {"esc esc then nothing", {"\033\033"}, {kEsc}},
        {"three escs", {"\033\033\033"}, {kEsc}},
        {"esc esc then a letter", {"\033\033q"}, {Ordinary('q')}},
        {"cut-off csi dropped", {"\033[1;", "a"}, {Ordinary('a')}},
        {"cut-off ss3 dropped", {"\033O", "a"}, {Ordinary('a')}},
        {"cut-off string dropped", {"\033Pab", "c"}, {Ordinary('c')}},
        // A sequence cut off by a byte that cannot continue it.
        {"enter inside csi", {"\033[1;\r"}, {kEnter}},
        {"backspace inside ss3", {"\033O\177"}, {kBackspace}},
        {"esc inside csi", {"\033[1;\033[D"}, {kLeft}},
        {"esc inside a string", {"\033]x\033[C"}, {kRight}},
        {"utf-8 inside csi", {"\033[1\303\251x"}, {Character(0xE9), Ordinary('x')}},
        {"break inside csi", {"\033[1\034"}, {kBreak}},
        {"break after esc", {"\033\034"}, {kBreak}},
        {"suspend inside a string", {"\033]ab\032c"}, {kSuspend, Ordinary('c')}},
        // Longer than the decoder keeps: consumed to the end all the same.
        {"over-long csi", {"\033[" + std::string(40, '1') + "Dx"}, {Ordinary('x')}},
        {"over-long string ended by bel", {"\033]" + std::string(100, 'a') + "\007y"}, {Ordinary('y')}},
        {"over-long string ended by esc backslash", {"\033P" + std::string(100, 'a') + "\033\\y"}, {Ordinary('y')}},
    };
    return cases;
}

TEST(KeyDecoderTable, BytesGiveTheirKeys) {
    for (const DecodeCase& decode_case : DecodeCases()) {
        SCOPED_TRACE(decode_case.name);
        // A new decoder for each row, so that nothing left pending by one case can reach the next.
        KeyDecoder decoder;
        decoder.Reset(true);
        EXPECT_EQ(Describe(DecodeBursts(decoder, decode_case.bursts)), Describe(decode_case.keys));
    }
}

// A terminal left in the keypad's application mode that sends its forms for the NumLock-off keys
// and digits with NumLock on (mlterm): the forms are the editing keys, the other keypad keys and
// the cursor keys' own forms as before.
TEST(KeyDecoderKeypadForms, TheNumLockOffFormsAreTheEditingKeys) {
    KeyDecoder decoder;
    decoder.Reset(true);
    decoder.ReadKeypadFormsAsEditingKeys();
    // The first burst gives the six editing keys, where the table above reads "\033Op" as the
    // digit 0 and "\033On" as a full stop. The second holds keypad forms that stand for no editing
    // key, so it gives nothing. The third shows plain digits, Enter, plus, star and the cursor
    // keys' own forms unchanged. In the last, an Esc in front and a modifier number inside each
    // make the Home form mean nothing.
    const std::vector<ConsoleKey> keys =
        DecodeBursts(decoder, {"\033Ow\033Oq\033Ot\033Ov\033Op\033On", "\033Ou\033Ox\033Or\033Oy\033Os",
                               "12.\033OM\033Ok\033Oj\033OH\033OD", "\033\033Ow\033O5w"});
    EXPECT_EQ(Describe(keys), Describe({kHome, kEnd, kLeft, kRight, kInsert, kDelete, Ordinary('1'), Ordinary('2'),
                                        Ordinary('.'), kEnter, Ordinary('+'), Ordinary('*'), kHome, kLeft}));
}

TEST(KeyDecoderState, SequenceSplitAcrossFeedsWaitsThenCompletes) {
    KeyDecoder decoder;
    decoder.Reset(true);
    std::vector<ConsoleKey> keys;
    // FeedBytes does not end the burst, so the unfinished "\033[" stays pending and can be
    // completed by a later call. Waiting is what tells the caller that a timeout is due if no more
    // bytes come.
    FeedBytes(decoder, "a\033[", keys);
    EXPECT_TRUE(decoder.Waiting());
    FeedBytes(decoder, "3", keys);
    EXPECT_TRUE(decoder.Waiting());
    // The '~' completes Delete and the b that follows is an ordinary key again, so nothing is left
    // to wait for.
    FeedBytes(decoder, "~b", keys);
    EXPECT_FALSE(decoder.Waiting());
    EXPECT_EQ(Describe(keys), Describe({Ordinary('a'), kDelete, Ordinary('b')}));
}

TEST(KeyDecoderState, CharacterSplitAcrossReadsIsOneKey) {
    for (const std::string character : {"\303\251", "\342\200\231", "\360\237\230\200"}) {
        // Tries each place the character can be split, from after its first byte to before its
        // last: one place for two bytes, two for three and three for four.
        for (std::size_t cut = 1; cut < character.size(); ++cut) {
            SCOPED_TRACE(cut);
            KeyDecoder decoder;
            decoder.Reset(true);
            std::vector<ConsoleKey> keys;
            FeedBytes(decoder, "a" + character.substr(0, cut), keys);
            // The line goes quiet for longer than any wait: the rest of the character is still awaited.
            EXPECT_FALSE(decoder.Waiting()) << "no wait ends a character";
            ConsoleKey out[kKeyDecoderMaxOutput];
            // The timeout must neither give a key nor throw away the bytes held so far. It is
            // called although Waiting is false, to show that a caller who does so loses nothing.
            EXPECT_EQ(decoder.Timeout(out), 0);
            decoder.LineQuiet();
            FeedBytes(decoder, character.substr(cut) + "b", keys);
            EXPECT_FALSE(decoder.Waiting());
            // Stops the test if the count is wrong, because the checks below index into the keys.
            ASSERT_EQ(keys.size(), 3u);
            EXPECT_EQ(keys[1].kind, ConsoleKeyKind::kCharacter);
            // Together with the next check this shows that a real character came out: it lies
            // beyond ASCII and is not U+FFFD, the Unicode replacement character. The table test
            // checks which characters they are.
            EXPECT_GT(keys[1].code, 0x7Fu);
            EXPECT_NE(keys[1].code, 0xFFFDu);
            EXPECT_EQ(Describe({keys[0], keys[2]}), Describe({Ordinary('a'), Ordinary('b')}));
        }
    }
}

// A byte the locale's character set has no character for (here the C locale's, ASCII alone) is
// a character the decoder cannot name, and never part of a control.
TEST(KeyDecoderState, BytesBeyondAsciiOutsideTheLocalesSetAreEachUnknown) {
    KeyDecoder decoder;
    // With false the bytes go through the C library's decoder for the current locale. A C program
    // starts in the "C" locale until it calls setlocale, so the bytes above 0x7F have no character
    // here.
    decoder.Reset(false);
    EXPECT_EQ(
        Describe(DecodeBursts(decoder, {"a\351\303\251\233Db\033\351c"})),
        Describe({Ordinary('a'), kInvalid, kInvalid, kInvalid, kInvalid, Ordinary('D'), Ordinary('b'), Ordinary('c')}));
}

TEST(KeyDecoderState, CrLfSplitAcrossReadsOfOneBurstIsOneEnter) {
    KeyDecoder decoder;
    decoder.Reset(true);
    std::vector<ConsoleKey> keys;
    // Enter is given as soon as the CR arrives; the decoder only remembers that an LF coming next
    // in the same burst belongs to it.
    FeedBytes(decoder, "a\r", keys);
    EXPECT_FALSE(decoder.Waiting()) << "a CR needs no wait of its own";
    // The leading LF is dropped as the second half of the earlier CR LF. The CR at the end sets up
    // the same memory again, and the Reset below must clear it, so the last LF counts as an Enter
    // of its own.
    FeedBytes(decoder, "\nb\r", keys);
    decoder.Reset(true);  // typeahead thrown away ends the burst too
    FeedBytes(decoder, "\n", keys);
    EXPECT_EQ(Describe(keys), Describe({Ordinary('a'), kEnter, Ordinary('b'), kEnter, kEnter}));
}

TEST(KeyDecoderState, TimeoutWithNothingPendingGivesNothing) {
    KeyDecoder decoder;
    decoder.Reset(true);
    ConsoleKey out[kKeyDecoderMaxOutput];
    EXPECT_FALSE(decoder.Waiting());
    EXPECT_EQ(decoder.Timeout(out), 0);
    std::vector<ConsoleKey> keys;
    FeedBytes(decoder, "\033[D", keys);
    // The arrow was complete when its last byte came, so a late timeout must not turn its Esc into
    // a key as well.
    EXPECT_EQ(decoder.Timeout(out), 0);
    EXPECT_EQ(Describe(keys), Describe({kLeft}));
}

TEST(KeyDecoderExtras, TerminalDescriptionSequencesAddedAtRunTime) {
    // Exactly as long as the decoder takes: two bytes for "\033[", kKeyDecoderMaxSequence - 3
    // digits and the final z. The next string has one digit more and must be refused, so the pair
    // pins the limit from both sides.
    const std::string longest = "\033[" + std::string(kKeyDecoderMaxSequence - 3, '1') + "z";
    // Cut to the decoder's length, this one would read as `longest`.
    const std::string too_long = "\033[" + std::string(kKeyDecoderMaxSequence - 2, '1') + "z";
    KeyDecoder decoder;
    decoder.Reset(true);
    decoder.AddSequence("\033[214z", kKeyHome);  // Sun
    decoder.AddSequence("\033[L", kKeyInsert);   // cons25
    decoder.AddSequence("\033D", kKeyLeft);      // VT52
    // Without this, "\033[4~" is End, as the table of built-in forms shows; a sequence added at
    // run time wins over a built-in one.
    decoder.AddSequence("\033[4~", kKeyDelete);  // overrides the usual End
    decoder.AddSequence(longest.c_str(), kKeyEnd);
    // Not taken: no leading Esc, a lone Esc, too long, or a key the console does not pass on.
    decoder.AddSequence("\177", kKeyDelete);
    decoder.AddSequence("\033", kKeyHome);
    decoder.AddSequence(too_long.c_str(), kKeyHome);
    decoder.AddSequence("\033OP", 59);
    decoder.AddSequence(nullptr, kKeyHome);

    // The accepted sequences give Home, Insert, Left, Delete and End. Then \177 is still
    // Backspace, the over-long sequence and "\033OP" give nothing, and the closing "\033[D" is
    // Left, which shows that the decoder found the end of the swallowed ones and built-in forms
    // still work.
    std::vector<ConsoleKey> keys =
        DecodeBursts(decoder, {"\033[214z\033[L\033D\033[4~" + longest + "\177" + too_long + "\033OP\033[D"});
    EXPECT_EQ(Describe(keys), Describe({kHome, kInsert, kLeft, kDelete, kEnd, kBackspace, kLeft}));
    // Had "\033" been taken as Home, the Esc key would be lost. It needs a burst of its own,
    // because a lone Esc is recognised only when nothing follows it.
    EXPECT_EQ(Describe(DecodeBursts(decoder, {"\033"})), Describe({kEsc}));
}

TEST(KeyDecoderExtras, TableFullIgnoresFurtherSequences) {
    KeyDecoder decoder;
    decoder.Reset(true);
    // Fills the table with distinct sequences, numbered from 300 up, so that the next one finds no
    // room.
    for (int i = 0; i < kKeyDecoderMaxExtraSequences; ++i) {
        const std::string sequence = "\033[" + std::to_string(300 + i) + "z";
        decoder.AddSequence(sequence.c_str(), kKeyHome);
    }
    decoder.AddSequence("\033[999z", kKeyEnd);
    // The entry numbered 315 is the sixteenth, so this also expects room for at least 16. The
    // sequence added when the table was full gives no key, and the earlier ones are not displaced
    // by it.
    std::vector<ConsoleKey> keys = DecodeBursts(decoder, {"\033[300z\033[315z\033[999z"});
    EXPECT_EQ(Describe(keys), Describe({kHome, kHome}));
}

// Bytes drawn mostly from those that build sequences, so that odd mixtures of them get tried,
// and now and then a whole `CSI ... u` key; every key must keep the rule the fuzz target checks.
TEST(KeyDecoderInvariants, ArbitraryBytesGiveOnlyKeysTheConsoleKnows) {
    // Bytes listed more than once, such as Esc, '[' and 'O', are drawn more often, so that
    // sequences get started often enough to be worth testing.
    static const char kSequenceBytes[] =
        "\033\033\033[[OO~;:0123456789DCHFPMuc]\\_^\007\r\177\034\032\000\303\251\377ax";
    // Built with an explicit length because the list contains a NUL, at which a plain conversion
    // would stop; the minus one leaves out the literal's own terminator.
    const std::string alphabet(kSequenceBytes, sizeof kSequenceBytes - 1);
    // Esc, Ctrl-Z, Ctrl-backslash, a Ctrl letter, a keypad key, a release, alternate keys, too large.
    const std::string csi_u_keys[] = {"\033[27u",    "\033[122;5u",  "\033[92;5u",    "\033[99;5u",
                                      "\033[57417u", "\033[99;5:3u", "\033[99:67;5u", "\033[1114112u"};
    KeyDecoder decoder;
    decoder.Reset(true);
    // Puts a sequence added at run time into the mix along with the built-in ones.
    decoder.AddSequence("\033[214z", kKeyHome);
    // A fixed seed makes each run feed the same bytes, so a failure can be repeated.
    std::uint32_t state = 12345;
    ConsoleKey out[kKeyDecoderMaxOutput];
    int keys_seen = 0;
    int csi_u_esc_seen = 0;
    auto check = [&](int count, bool from_timeout, int at, std::uint8_t byte) {
        // A timeout can settle at most one key, while a single byte may settle several, up to the
        // size of the output array. That bound must hold before the loop reads the entries. A
        // failed ASSERT inside a lambda leaves only the lambda; the test itself goes on feeding.
        ASSERT_LE(count, from_timeout ? 1 : kKeyDecoderMaxOutput);
        for (int k = 0; k < count; ++k) {
            // Which keys are allowed depends on how they arose, so the check is told whether a
            // timeout gave them and, if not, which byte was fed last.
            ASSERT_TRUE(IsKeyTheConsoleKnows(out[k], from_timeout, byte))
                << "after byte " << at << ": " << Describe({out[k]});
            // An Esc given while a 'u' is fed came out of a CSI u sequence and not from a timeout.
            // These are counted so that the test can prove it reached that path.
            if (!from_timeout && byte == 'u' && out[k] == kEsc) ++csi_u_esc_seen;
        }
        keys_seen += count;
    };
    auto feed = [&](std::uint8_t byte, int at) { check(decoder.Feed(byte, out), false, at, byte); };
    for (int i = 0; i < 200000; ++i) {
        // A linear congruential generator; unsigned arithmetic wraps, which takes the result
        // modulo 2 to the 32nd.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped. In the
        // first step state becomes 87628868 and pick 342300. That is not a multiple of 97 but is
        // one of 4, so the byte is 342300 >> 4 = 21393 cut to eight bits, 145, a high byte from
        // outside the alphabet.
        const std::uint32_t pick = state >> 8;
        if (pick % 97 == 0) {
            // The whole key is fed byte by byte with no reset before it, so it may also land in
            // the middle of a sequence left unfinished by earlier bytes.
            for (char byte : csi_u_keys[(pick >> 8) % std::size(csi_u_keys)]) feed(static_cast<std::uint8_t>(byte), i);
        } else {
            // One pick in four yields any byte value at all; the others come from the alphabet
            // above.
            feed(pick % 4 == 0 ? static_cast<std::uint8_t>(pick >> 4)
                               : static_cast<std::uint8_t>(alphabet[(pick >> 4) % alphabet.size()]),
                 i);
        }
        // Now and then the line goes quiet, whatever is pending at that moment. Afterwards nothing
        // may still be waiting, or a caller would go on timing out for ever.
        if (pick % 61 == 0) {
            check(decoder.Timeout(out), true, i, 0);
            ASSERT_FALSE(decoder.Waiting());
        }
    }
    // Guards against a run that passes because hardly any key came out and so hardly anything was
    // checked.
    EXPECT_GT(keys_seen, 1000);
    EXPECT_GT(csi_u_esc_seen, 0) << "no CSI u Esc was reached";
}

// ---- Keys from a terminal asked to tell them apart (CSI u), and its answers to the query ----

const std::vector<DecodeCase>& CsiUCases() {
    // The first number is the key's code and the second is 1 plus the modifier bits: shift 1, alt
    // 2, ctrl 4, super 8, hyper 16, meta 32, caps lock 64, num lock 128. So "\033[99;69u" is c
    // with 1 + 4 + 64, ctrl with caps lock on, and gives 99 & 31 = 3. Ctrl-H and Ctrl-M become
    // Backspace and Enter, but Ctrl-J stays code 10 here, although the bare byte 10 is Enter. A
    // number after a colon in the second field is the event, where 3 is a release and gives no
    // key.
    static const std::vector<DecodeCase> cases = {
        {"esc at once, any modifiers",
         {"\033[27u\033[27;2u\033[27;3u\033[27;5u\033[27;1:1u"},
         {kEsc, kEsc, kEsc, kEsc, kEsc}},
        {"ctrl letters are their codes",
         {"\033[99;5u\033[97;5u\033[122;5u\033[104;5u\033[109;5u\033[105;5u\033[106;5u"},
         {Ordinary(3), Ordinary(1), kSuspend, kBackspace, kEnter, Ordinary(9), Ordinary(10)}},
        {"ctrl symbols and digits as terminals map them",
         {"\033[92;5u\033[52;5u\033[91;5u\033[93;5u\033[47;5u\033[56;5u\033[54;5u\033[32;5u\033[50;5u\033[59;5u\033[49;"
          "5u"},
         {kBreak, kBreak, kEsc, Ordinary(29), Ordinary(31), kBackspace, Ordinary(30), Ordinary(';'), Ordinary('1')}},
        {"lock keys change nothing", {"\033[99;69u\033[99;133u\033[99;197u"}, {Ordinary(3), Ordinary(3), Ordinary(3)}},
        {"alt and ctrl+alt mean nothing, but the break key and ctrl-z",
         {"\033[120;3u\033[120;4u\033[99;7u\033[13;3u\033[127;3u\033[9;3u\033[92;7u\033[122;7u\033[91;7u"},
         {kBreak, kSuspend, kEsc}},
        {"ctrl+shift, super, hyper and meta mean nothing",
         {"\033[99;6u\033[99;9u\033[99;13u\033[99;17u\033[99;33u\033[27;9u"},
         {}},
        {"enter, tab and backspace with modifiers",
         {"\033[13;2u\033[13;5u\033[127;2u\033[127;5u\033[9;5u\033[9;2u\033[9;6u"},
         {kEnter, kEnter, kBackspace, kBackspace, Ordinary(9)}},
        {"keypad characters",
         {"\033[57399u\033[57400u\033[57408u\033[57409u\033[57410u\033[57411u\033[57412u\033[57413u\033[57415u\033["
          "57416u"},
         {Ordinary('0'), Ordinary('1'), Ordinary('9'), Ordinary('.'), Ordinary('/'), Ordinary('*'), Ordinary('-'),
          Ordinary('+'), Ordinary('='), Ordinary(',')}},
        {"keypad editing keys and enter",
         {"\033[57414u\033[57417u\033[57418u\033[57423u\033[57424u\033[57425u\033[57426u\033[57414;2u"},
         {kEnter, kLeft, kRight, kHome, kEnd, kInsert, kDelete, kEnter}},
        {"other keypad keys and modified keypad editing keys",
         {"\033[57419u\033[57420u\033[57421u\033[57422u\033[57427u\033[57423;5u\033[57417;2u\033[57411;5u"},
         {}},
        {"press and repeat are keys, release is not",
         {"\033[99;5:1u\033[99;5:2u\033[99;5:3u\033[27;1:3u\033[57417;1:3u"},
         {Ordinary(3), Ordinary(3)}},
        {"alternate keys and text fields",
         {"\033[99:67;5u\033[99::99;5;99u\033[97;;97u"},
         {Ordinary(3), Ordinary(3), Ordinary('a')}},
        {"unknown csi u swallowed",
         {"\033[57376u\033[57428u\033[57441;2u\033[233u\033[233;5u\033[u\033[;5u\033[>1u\033[<u\033[=1;1u\033[1114111u"
          "\033[99999999999999999999;5u\033[1 ;5u\033[ u"},
         {}},
        {"among typed keys",
         {"a\033[99;5ub\033[57400uc\033[27u"},
         {Ordinary('a'), Ordinary(3), Ordinary('b'), Ordinary('1'), Ordinary('c'), kEsc}},
        {"alt before a csi u key", {"\033\033[99;5u\033\033[27u"}, {}},
        {"over-long csi u", {"\033[" + std::string(40, '9') + ";5ux"}, {Ordinary('x')}},
    };
    return cases;
}

// No mode is switched on first: the decoder understands CSI u keys from any terminal, whether or
// not it was asked for them.
TEST(KeyDecoderCsiU, BytesGiveTodaysKeys) {
    for (const DecodeCase& decode_case : CsiUCases()) {
        SCOPED_TRACE(decode_case.name);
        KeyDecoder decoder;
        decoder.Reset(true);
        EXPECT_EQ(Describe(DecodeBursts(decoder, decode_case.bursts)), Describe(decode_case.keys));
    }
}

TEST(KeyDecoderCsiU, EscNeedsNoWait) {
    KeyDecoder decoder;
    decoder.Reset(true);
    std::vector<ConsoleKey> keys;
    // Up to here this is an unfinished sequence like any other, so the usual wait applies. The
    // final u completes it and the Esc key comes out of Feed itself, with no timeout called,
    // unlike a bare "\033", which is known to be the key only after a quiet spell.
    FeedBytes(decoder, "\033[27", keys);
    EXPECT_TRUE(decoder.Waiting());
    FeedBytes(decoder, "u", keys);
    EXPECT_FALSE(decoder.Waiting());
    EXPECT_EQ(Describe(keys), Describe({kEsc}));
}

// A terminal that tells Esc apart sends no lone Esc: a sequence waits for its rest across any
// pause, and an Esc that another Esc follows was sent before the terminal took the request.
TEST(KeyDecoderCsiU, WhereEscIsNeverAloneASequenceWaitsForItsRest) {
    // Without the mode these bursts read differently: "\033" with a pause after it would be Esc
    // and "[D" two typed characters, and "\033\033[C" would be an arrow with Alt and give nothing.
    // With it, the pause changes nothing, and a second Esc proves that the first one was a key by
    // itself.
    const std::vector<DecodeCase> cases = {
        {"an arrow split after its esc", {"abc\033", "[D"}, {Ordinary('a'), Ordinary('b'), Ordinary('c'), kLeft}},
        {"split in its parameters, byte by byte", {"\033", "[", "3", "~"}, {kDelete}},
        {"a csi u key split", {"\033[27", "u"}, {kEsc}},
        {"a lone esc, then the next key's", {"\033", "\033[27u"}, {kEsc, kEsc}},
        {"a lone esc, then an arrow", {"\033\033[C"}, {kEsc, kRight}},
    };
    for (const DecodeCase& decode_case : cases) {
        SCOPED_TRACE(decode_case.name);
        KeyDecoder decoder;
        decoder.Reset(true);
        // Set after Reset, as the other tests do with their settings, so that it applies to the
        // bytes that follow.
        decoder.SetEscapeNeverAlone(true);
        EXPECT_EQ(Describe(DecodeBursts(decoder, decode_case.bursts)), Describe(decode_case.keys));
    }
    KeyDecoder decoder;
    decoder.Reset(true);
    decoder.SetEscapeNeverAlone(true);
    std::vector<ConsoleKey> keys;
    FeedBytes(decoder, "\033", keys);
    // No timeout is asked for, because in this mode the Esc is taken to be the start of something
    // longer.
    EXPECT_FALSE(decoder.Waiting());
    decoder.SetEscapeNeverAlone(false);  // the terminal given back to a suspend
    // The Esc held since before the switch must not be lost. The empty burst adds no bytes and
    // only lets the line go quiet, and under the ordinary rule that makes the pending Esc a key.
    EXPECT_EQ(Describe(DecodeBursts(decoder, {""})), Describe({kEsc}));
}

struct ReplyCase {
    const char* name;
    std::vector<std::string> pieces;  // fed one after another within the wait
    std::vector<ConsoleKey> keys;
    // In the order they were completed, and kept apart from the keys, as an answer must never show
    // up as typing.
    std::vector<TerminalReply> replies;
};

TEST(KeyDecoderCsiU, AnswersAreSwallowedAndReported) {
    constexpr TerminalReply kFlags = TerminalReply::kKeyboardFlags;
    constexpr TerminalReply kAttributes = TerminalReply::kDeviceAttributes;
    // The final letter tells the answers apart: "\033[?" with a number and u reports keyboard
    // flags, and with c the device attributes. The last row shows what is not accepted: no number,
    // a different mark after the bracket, or another final letter; those are swallowed with no
    // reply. An Esc right before an answer is the Esc key, whereas one before an ordinary sequence
    // is read as Alt.
    const std::vector<ReplyCase> cases = {
        {"both, kitty's", {"\033[?0u\033[?62;c"}, {}, {kFlags, kAttributes}},
        {"attributes alone", {"\033[?1;2c"}, {}, {kAttributes}},
        {"a long attributes answer", {"\033[?64;1;2;6;9;15;16;17;18;21;22;28c"}, {}, {kAttributes}},
        {"split across reads, between keys",
         {"ab\033[?", "1", "5uc\033", "[?6", "2;22c", "d"},
         {Ordinary('a'), Ordinary('b'), Ordinary('c'), Ordinary('d')},
         {kFlags, kAttributes}},
        {"split byte by byte", {"\033", "[", "?", "3", "1", "u"}, {}, {kFlags}},
        {"an esc just before them is the esc key", {"\033\033[?1u\033\033[?62c"}, {kEsc, kEsc}, {kFlags, kAttributes}},
        {"not answers", {"\033[?u\033[?c\033[c\033[>0;95;0c\033[?1;2$y\033[?1a\033[?1;2R\033[?1;2h"}, {}, {}},
    };
    for (const ReplyCase& reply_case : cases) {
        SCOPED_TRACE(reply_case.name);
        KeyDecoder decoder;
        decoder.Reset(true);
        std::vector<ConsoleKey> keys;
        std::vector<TerminalReply> replies;
        ConsoleKey out[kKeyDecoderMaxOutput];
        // No timeout is called between pieces, so they stand for separate reads that arrive within
        // the wait; a pause after the piece ending in "\033" would make it the Esc key.
        for (const std::string& piece : reply_case.pieces) {
            for (char byte : piece) {
                Collect(out, decoder.Feed(static_cast<std::uint8_t>(byte), out), keys);
                // Asked after each byte, so that when two answers come in one piece the first is
                // collected before the second is complete.
                const TerminalReply reply = decoder.TakeReply();
                if (reply != TerminalReply::kNone) replies.push_back(reply);
                // Taking a reply clears it, so the same answer is never reported twice.
                EXPECT_EQ(decoder.TakeReply(), TerminalReply::kNone);
            }
        }
        // The answers and keys must be consumed to their last byte; a leftover would be joined to
        // whatever is typed next.
        EXPECT_FALSE(decoder.Waiting());
        EXPECT_EQ(Describe(keys), Describe(reply_case.keys));
        EXPECT_EQ(replies, reply_case.replies);
    }
}

}  // namespace
