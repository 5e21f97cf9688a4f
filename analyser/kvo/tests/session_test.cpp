/*
 * Tests the life of a session and what it offers: creation, analysis, morph attributes,
 * parameters, part-of-speech queries and the user dictionary. Sessions made by
 * kvo_create_on_initdata share one counted kernel, while those made on another profile have their
 * own kernel and stay out of the count. That count outlives a test, so a session left undestroyed
 * would make the next creation take its kernel and ignore the files it was given. The tests
 * therefore destroy what they create, by hand or through the fixture, and several check that the
 * count is back at zero.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kvo_fixture.h"
#include "pavo/dict_ops.h"
#include "pavo_fixture.h"
#include "platform/byte_order.h"
#include "qelanlz.h"

namespace kelva::kvo {
namespace {

using pavo::testing::Sjis;
using testing::Analyse;
using testing::Folder;
using testing::SharedSession;

// The part-of-speech table's formatted name of major and minor.
std::string Formatted(const char8_t* major, const char8_t* minor) {
    char out[32];
    // Width and precision count bytes, so 名詞, 4 bytes in Shift_JIS, is padded with 4 spaces. The
    // result is 8 + 1 + 14 + 1 = 24 bytes and fits with its terminator.
    std::snprintf(out, sizeof out, "%-8.8s %-14.14s ", Sjis(major).c_str(), Sjis(minor).c_str());
    return out;
}

// The count goes 1, 2, 1, 0 and then starts again with other files, which shows both that the
// kernel is shared and that the last destruction really ends it.
TEST(SessionTest, SharedKernelLivesAsLongAsItsSessions) {
    Folder first;
    kvo_initdata init = first.Init();
    kvo_session a = nullptr, b = nullptr, c = nullptr;
    ASSERT_EQ(kvo_create_on_initdata(&a, &init), 0);
    EXPECT_EQ(SharedCount(), 1);
    // A second creation takes the open kernel and ignores its own data.
    kvo_initdata ignored{const_cast<char*>("/nowhere/x.prf"), const_cast<char*>("x.idx"), nullptr};
    ASSERT_EQ(kvo_create_on_initdata(&b, &ignored), 0);
    EXPECT_EQ(SharedCount(), 2);
    EXPECT_EQ(a->kernel, b->kernel);
    // The session that opened the kernel goes first; the other must still be able to analyse with
    // it.
    EXPECT_EQ(kvo_destroy(a), 0);
    EXPECT_EQ(SharedCount(), 1);
    EXPECT_EQ(Analyse(b, u8"東京に行く"), Sjis(u8"東京/73 に/55 行/118 く/119"));
    EXPECT_EQ(kvo_destroy(b), 0);
    EXPECT_EQ(SharedCount(), 0);

    // The next creation opens a fresh kernel from its own data: here a user
    // dictionary that knows 猫町.
    pavo::testing::KernelFiles files = pavo::testing::SampleKernelFiles();
    files.userWords = {{Sjis(u8"猫町"), 7, 12, 92, 73, 0, "", {}}};
    Folder second(files);
    kvo_initdata init2 = second.Init("user.idx");
    ASSERT_EQ(kvo_create_on_initdata(&c, &init2), 0);
    EXPECT_EQ(SharedCount(), 1);
    // The sample dictionary alone leaves 猫町 unknown, with code 222, so 73 shows that the second
    // folder's user dictionary was opened.
    EXPECT_EQ(Analyse(c, u8"猫町"), Sjis(u8"猫町/73"));
    EXPECT_EQ(kvo_destroy(c), 0);
    EXPECT_EQ(SharedCount(), 0);
}

TEST(SessionTest, PrivateSessionDestroyedWhileSharedOnesLive) {
    Folder folder;
    kvo_initdata init = folder.Init();
    kvo_session shared1 = nullptr, shared2 = nullptr, own = nullptr;
    ASSERT_EQ(kvo_create_on_initdata(&shared1, &init), 0);
    // Created between the two shared sessions, so that an ordering mistake in the count would
    // show. The count below is 2, not 3.
    ASSERT_EQ(kvo_create_on_another_profile(&own, folder.profile.c_str()), 0);
    ASSERT_EQ(kvo_create_on_initdata(&shared2, &init), 0);
    EXPECT_NE(own->kernel, shared1->kernel);
    EXPECT_EQ(SharedCount(), 2);
    const std::string expected = Sjis(u8"京都/73 、/95 東京/73 。/95");
    EXPECT_EQ(Analyse(own, u8"京都、東京。"), expected);
    // Has to release the private kernel alone: the count stays, and both shared sessions give the
    // same words as before.
    EXPECT_EQ(kvo_destroy(own), 0);
    EXPECT_EQ(SharedCount(), 2);
    EXPECT_EQ(Analyse(shared1, u8"京都、東京。"), expected);
    EXPECT_EQ(Analyse(shared2, u8"京都、東京。"), expected);
    EXPECT_EQ(kvo_destroy(shared1), 0);
    EXPECT_EQ(kvo_destroy(shared2), 0);
    EXPECT_EQ(SharedCount(), 0);
}

TEST(SessionTest, FailedCreationsHandOutNothingAndKeepNoShare) {
    Folder folder;
    kvo_initdata init = folder.Init();
    // A value other than null, so the null checked below must have been written by the failing
    // call.
    kvo_session s = reinterpret_cast<kvo_session>(1);
    // A failure after the kernel step gives the share back: the first
    // creation's kernel is destroyed again, a later one's count restored.
    const SentenceStep noMemory = [](kvo_session) { return KVO_MEMORY; };
    EXPECT_EQ(CreateShared(&s, &init, noMemory), KVO_CREATE_MEMORY);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(SharedCount(), 0);
    kvo_session live = nullptr;
    ASSERT_EQ(kvo_create_on_initdata(&live, &init), 0);
    // With a live session the failed creation takes a second share and gives it back, so 1 remains
    // and live can still be destroyed normally.
    EXPECT_EQ(CreateShared(&s, &init, noMemory), KVO_CREATE_MEMORY);
    EXPECT_EQ(SharedCount(), 1);
    EXPECT_EQ(kvo_destroy(live), 0);
    EXPECT_EQ(SharedCount(), 0);

    kvo_initdata noProfile{nullptr, const_cast<char*>("zivadav.idx"), nullptr};
    EXPECT_EQ(kvo_create_on_initdata(&s, &noProfile), KVO_CREATE_INITDATA);
    kvo_initdata noLists{folder.profile.data(), nullptr, nullptr};
    EXPECT_EQ(kvo_create_on_initdata(&s, &noLists), KVO_CREATE_INITDATA);
    // A name of 65 characters is refused for the name itself, with its own code.
    EXPECT_EQ(kvo_create(&s, std::string(65, 'a').c_str()), KVO_CREATE_NAME);
    // The built-in profile name is not found here: the kernel's code 2.
    EXPECT_EQ(kvo_create(&s, nullptr), KVO_CAT_CREATE | 2);
    // A dictionary list that opens nothing: code 3, and no share kept.
    kvo_initdata missing{folder.profile.data(), const_cast<char*>("missing.idx"), nullptr};
    EXPECT_EQ(kvo_create_on_initdata(&s, &missing), KVO_CAT_CREATE | 3);
    EXPECT_EQ(s, nullptr);
    // Covers the whole row of failures above: had one of them kept a share, the count would not be
    // zero.
    EXPECT_EQ(SharedCount(), 0);
}

TEST(SessionTest, TextsTheAnalysisTakesAndRefuses) {
    SharedSession shared;
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    // One code stands for text that is too long, has an odd byte or holds single-byte characters;
    // a caller cannot tell these apart by the status.
    const int refused = KVO_CAT_ANALYSIS | KVO_LATTICE | KVO_TOO_LONG;  // 0x2302
    std::string long255, long256;
    // 255 double-byte characters are the longest text accepted here, and 256 the shortest refused
    // for its length.
    for (int i = 0; i < 255; ++i) long255 += Sjis(u8"あ");
    long256 = long255 + Sjis(u8"あ");
    // Takes the text by value, because an analysis may write into the buffer it is given.
    auto status = [&](std::string text, int maximum = 1024) {
        text.push_back('\0');
        // The invalid start value shows that a refused analysis sets the caller's list to null.
        kvo_morph list = reinterpret_cast<kvo_morph>(1);
        int r = kvo_analyze_string(s, text.data(), maximum, &list);
        if (r) {
            EXPECT_EQ(list, nullptr);
        }
        return r;
    };
    struct Case {
        // A byte string, since several cases are sequences that could not be written as converted
        // UTF-8 text.
        std::string text;
        int status;
    } cases[] = {
        {long255, 0},
        {long256, refused},
        {Sjis(u8"東京") + "\x93", refused},            // a lone lead byte
        {"abc", refused},                              // single-byte characters
        {Sjis(u8"東") + "a" + Sjis(u8"京"), refused},  // one inside the text
        {"\xFD\x40\xFF\xFF", 0},                       // codes beyond the tables
        {"\xB1\xB2", 0},                               // half-width kana read as a pair
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(status(c.text), c.status);
    }
    // The last case, the empty text, succeeded, so this code comes from an earlier one; a success
    // does not reset it.
    EXPECT_EQ(kvo_get_error_code(s), refused);  // the last failure stays
    EXPECT_EQ(status(Sjis(u8"東京"), -1), refused);

    // A maximum cuts the caller's text with a terminator; an odd one cuts a
    // character in two and is refused.
    std::string text = Sjis(u8"東京に行く。") + '\0';
    kvo_morph list = nullptr;
    EXPECT_EQ(kvo_analyze_string(s, text.data(), 4, &list), 0);
    // The maximum is in bytes: 4 keeps two characters, and c_str() ends at the terminator written
    // behind them.
    EXPECT_EQ(std::string(text.c_str()), Sjis(u8"東京"));
    // 5 bytes would keep 東京 and the first half of に.
    EXPECT_EQ(Analyse(s, u8"東京に行く", 5), "status " + std::to_string(refused));
    // A final line feed goes, from the caller's buffer too.
    text = Sjis(u8"東京") + "\n" + '\0';
    EXPECT_EQ(kvo_analyze_string(s, text.data(), 100, &list), 0);
    // 4 bytes of text, the line feed and the terminator make 6, so index 4 is where the line feed
    // stood.
    EXPECT_EQ(text.size(), 6u);
    EXPECT_EQ(text[4], '\0');
    EXPECT_EQ(Analyse(s, u8"東京\n"), Sjis(u8"東京/73"));
}

// The text is chosen to give three kinds of morph: a word with homonyms and application data, a
// plain particle, and a word missing from the dictionaries.
TEST(SessionTest, MorphAttributes) {
    pavo::testing::KernelFiles files = pavo::testing::SampleKernelFiles();
    files.words.push_back({Sjis(u8"猫町"), 7, 12, 92, 73, pavo::ENTRY_HOMONYM, "AB", {"x"}});
    SharedSession shared(files);
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    std::string text = Sjis(u8"猫町でガラパゴス") + '\0';
    kvo_morph list = nullptr, m = nullptr;
    ASSERT_EQ(kvo_analyze_string(s, text.data(), 100, &list), 0);
    kvo_get_first_morph(s, list, &m);
    struct Seen {
        std::string lex;
        int at, pos, unknown, hom, wrong, id;
        unsigned char lc, rc, sc;
        std::vector<unsigned char> app;
    };
    std::vector<Seen> seen;
    for (; m; kvo_get_next_morph_list(s, m, &m)) {
        Seen x{};
        char lex[512];
        int length = 0;
        // Filled with 0xEE at the start, so that the zero lengths expected for the other two
        // morphs have to be written.
        unsigned char app[300] = {0xEE, 0xEE};
        EXPECT_EQ(kvo_morph_lex(s, m, lex, &length), 0);
        x.lex = lex;
        kvo_morph_in_input(s, m, &x.at);
        kvo_morph_pos_code(s, m, &x.pos);
        kvo_morph_unregistered_morph(s, m, &x.unknown);
        kvo_morph_hom(s, m, &x.hom);
        kvo_morph_wrong_morph(s, m, &x.wrong);
        kvo_morph_dict_id(s, m, &x.id);
        kvo_morph_adjacent_code(s, m, &x.lc, &x.rc, &x.sc);
        EXPECT_EQ(kvo_morph_application_data(s, m, app), 0);
        // Two header bytes come first, and the first of them gives the number of data bytes: "AB"
        // is kept as 2, 0, 'A', 'B'. At most 2 + 255 bytes are copied, which the 300 hold.
        x.app.assign(app, app + 2 + app[0]);
        seen.push_back(x);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].lex, Sjis(u8"猫町"));
    EXPECT_EQ(seen[0].at, 0);
    EXPECT_EQ(seen[0].pos, 73);
    EXPECT_EQ(seen[0].hom, 1);
    EXPECT_EQ(seen[0].wrong, 0);
    EXPECT_EQ(seen[0].id, 0);
    EXPECT_EQ(seen[0].lc, 7);
    EXPECT_EQ(seen[0].rc, 12);
    EXPECT_EQ(seen[0].sc, 92);
    EXPECT_EQ(seen[0].app, (std::vector<unsigned char>{2, 0, 'A', 'B'}));
    {
        int id = 0;
        uint32_t position = 0;
        // The exported handle is cast to the kernel's node, to read the dictionary entry behind 猫町
        // and from it the homonym list.
        pavo::pvl_morph_get_dict_entry(*reinterpret_cast<pavo::pvl_morph_node*>(list)->morph, &id,
                                       &position);
        char items[16];
        EXPECT_EQ(pavo::pvl_entry_get_list_text(s->kernel, id, position, items, sizeof items), 1);
        EXPECT_STREQ(items, "x");
    }
    EXPECT_EQ(seen[1].lex, Sjis(u8"で"));
    // Positions are in bytes: 猫町 takes 4, so で is at 4 and the next morph at 6.
    EXPECT_EQ(seen[1].at, 4);
    EXPECT_EQ(seen[1].app, (std::vector<unsigned char>{0, 0}));
    EXPECT_EQ(seen[2].lex, Sjis(u8"ガラパゴス"));
    EXPECT_EQ(seen[2].at, 6);
    EXPECT_EQ(seen[2].unknown, 1);
    // No dictionary holds the word, so the id is -1; 0 would name the system dictionary.
    EXPECT_EQ(seen[2].id, -1);
    EXPECT_EQ(seen[2].pos, 222);
    EXPECT_EQ(seen[2].app, (std::vector<unsigned char>{0, 0}));

    // Switches reach the kernel: with slot 0 cut, 猫町 is unknown.
    kvo_set_cutdict(s, shared.folder.dir.File("zivadav.idx").c_str());
    EXPECT_EQ(Analyse(s, u8"猫町"), Sjis(u8"猫町/222"));
    // Undoes the switch in the same session, so the word is known again without reopening
    // anything.
    kvo_free_cutdict(s);
    EXPECT_EQ(Analyse(s, u8"猫町"), Sjis(u8"猫町/73"));
    // 0 is a valid id, so the -1 checked below must come from the call.
    int id = 0;
    kvo_get_dict_id(s, "nothing.idx", &id);
    EXPECT_EQ(id, -1);
}

// The same connection table is used under two profiles. The first refuses 京都 alone, the second
// accepts it through its retry setting, so the difference can only come from that line of the
// profile.
TEST(SessionTest, RetriesNoPathAndSearchMethods) {
    // Nothing may end the sentence after 京都 unless every connection is
    // allowed; the default retry does not allow it.
    pavo::testing::KernelFiles files = pavo::testing::SampleKernelFiles();
    files.sct = "31 12 0\n31 1 0\n";
    Folder strict(files);
    kvo_session s = nullptr;
    ASSERT_EQ(kvo_create_on_another_profile(&s, strict.profile.c_str()), 0);
    const int noPath = KVO_CAT_ANALYSIS | pavo::PVL_E_NO_PATH;
    EXPECT_EQ(Analyse(s, u8"京都"), "status " + std::to_string(noPath));
    EXPECT_EQ(kvo_get_error_code(s), noPath);
    // Other texts still have a path with this table, and the failure before does not disturb the
    // session.
    EXPECT_EQ(Analyse(s, u8"京都に行く"), Sjis(u8"京都/73 に/55 行/118 く/119"));
    // An unknown search method is refused before anything is done.
    std::string text = Sjis(u8"東京") + '\0';
    // One method above the known ones and one below zero, so both ends of the check are tried.
    EXPECT_EQ(kvo_analyze_zivadav(s, text.data(), 5, 1), KVO_CAT_ANALYSIS | pavo::PVL_E_METHOD);
    EXPECT_EQ(kvo_analyze_zivadav(s, text.data(), -1, 1), KVO_CAT_ANALYSIS | pavo::PVL_E_METHOD);
    // Method 0 prints the words, one a line, without the sentence ends.
    text = Sjis(u8"東京に行く") + '\0';
    ::testing::internal::CaptureStdout();
    int printed = kvo_analyze_zivadav(s, text.data(), 0, 1);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, 0);
    // The line starts with the word's three connection codes, each in a fixed width, then the
    // formatted part of speech and the surface.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "  7  12  92 " + Formatted(u8"名詞", u8"地域") + " " + Sjis(u8"東京") + "\n");
    // One line each for 東京, に, 行 and く; a line for a sentence end would raise the count.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
    EXPECT_EQ(kvo_destroy(s), 0);

    // Written from the same files as the strict folder, with one more line in the profile.
    Folder relaxed(files, u8"再解析方法: 2\n");
    ASSERT_EQ(kvo_create_on_another_profile(&s, relaxed.profile.c_str()), 0);
    EXPECT_EQ(Analyse(s, u8"京都"), Sjis(u8"京都/73"));
    EXPECT_EQ(kvo_destroy(s), 0);
}

TEST(SessionTest, SentenceLayerParametersAndTables) {
    {
        // The extra line goes into the profile, and the session reads it on creation. 300 does not
        // fit in a byte, and 300 - 256 leaves 44.
        Folder folder(pavo::testing::SampleKernelFiles(), u8"同音異義語展開コスト: 300\n");
        kvo_initdata init = folder.Init();
        kvo_session s = nullptr;
        ASSERT_EQ(kvo_create_on_initdata(&s, &init), 0);
        // An assertion, because the block is dereferenced on the next line.
        ASSERT_NE(s->tparam, nullptr);
        const SentenceParams& p = *s->tparam;
        EXPECT_EQ(p.homonym_cost, 44);  // the low byte of 300
        EXPECT_EQ(p.split_katakana_length, 8);
        EXPECT_EQ(p.kanji_word_length, 2);
        EXPECT_EQ(p.pos_class[96], 2);
        EXPECT_EQ(p.pos_class[97], 3);
        // 222, the code given to unknown words, is in class 1 like a noun, so an unknown word is
        // grouped as one. The codes 0 and 223 fall in class 4.
        EXPECT_EQ(p.pos_class[222], 1);
        EXPECT_EQ(p.pos_class[0], 4);
        EXPECT_EQ(p.pos_class[223], 4);
        // The tables beside the profile are in use.
        std::vector<std::string> entries;
        // The tables must have been loaded with the session, because p.tables is passed on as it
        // stands.
        EXPECT_EQ(generate_variants(Sjis(u8"ヴァイオリンを寄付"), 7, 31, p.tables, entries), 0);
        // Every rule's variant is spelled both ways in katakana.
        std::string all;
        for (const std::string& e : entries) all += e;
        // Each entry starts with the number of its rule. 寄附 of rule 3 appears once with ヴァイオリン and
        // once with バイオリン, while rule 0 is that katakana change itself and so appears once. The
        // entries are joined, so their order is checked too.
        EXPECT_EQ(all, Sjis(u8"0:バイオリンを寄付 2:ヴァイオリンお寄付 2:バイオリンお寄付 "
                            u8"3:ヴァイオリンを寄附 3:バイオリンを寄附 "
                            u8"10:ヴァアオリンを寄付 10:バアオリンを寄付 "));
        // Only 0 and 1 are accepted here; the calls that follow show that the refused value does
        // no harm to the switch.
        EXPECT_EQ(kvo_not_refer_famed(s, 2), 0x2103);
        // "Not refer": 1 leaves famed words out of proofreading, 0 takes them.
        EXPECT_EQ(kvo_not_refer_famed(s, 1), 0);
        EXPECT_EQ(s->refer_famed, 0);
        EXPECT_EQ(kvo_not_refer_famed(s, 0), 0);
        EXPECT_EQ(s->refer_famed, 1);
        // Unlike the code of a refused analysis, the 0x2103 from above is not what remains after
        // the calls that succeeded.
        EXPECT_EQ(kvo_get_error_code(s), 0);
        EXPECT_EQ(kvo_destroy(s), 0);
    }
    {
        // A session that does not expand still analyses.
        Folder folder(pavo::testing::SampleKernelFiles(), u8"展開処理禁止: yes\n");
        kvo_session s = nullptr;
        ASSERT_EQ(kvo_create_on_another_profile(&s, folder.profile.c_str()), 0);
        // A null block is how the session records that it does not expand. The calls that need the
        // block answer with KVO_NO_EXPANSION, and plain analysis goes on without it.
        EXPECT_EQ(s->tparam, nullptr);
        std::string text = Sjis(u8"東京") + '\0';
        kvo_correction_rec* corrections = nullptr;
        EXPECT_EQ(kvo_correct_string(s, text.data(), 100, &corrections), KVO_NO_EXPANSION);
        EXPECT_EQ(kvo_analyze_zivadav_with_tenkai(s, text.data(), 0, 1), KVO_NO_EXPANSION);
        EXPECT_EQ(Analyse(s, u8"東京"), Sjis(u8"東京/73"));
        EXPECT_EQ(kvo_destroy(s), 0);
    }
    {
        // A missing variant table fails the creation after the kernel step;
        // its share of the kernel goes with it.
        Folder folder(pavo::testing::SampleKernelFiles(), u8"漢字同一化規則: none\n");
        kvo_initdata init = folder.Init();
        kvo_session s = nullptr;
        EXPECT_EQ(kvo_create_on_initdata(&s, &init), KVO_CAT_CREATE | 0x300 | VARIANT_OPEN);
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(SharedCount(), 0);
        // A private creation runs through the same step and has to report the same code.
        EXPECT_EQ(kvo_create_on_another_profile(&s, folder.profile.c_str()),
                  KVO_CAT_CREATE | 0x300 | VARIANT_OPEN);
    }
}

TEST(SessionTest, PartOfSpeechQueries) {
    SharedSession shared;
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(kvo_pos_code_max(s), 223);
    const std::string noun = Sjis(u8"名詞"), place = Sjis(u8"地域"), verb = Sjis(u8"動詞");
    EXPECT_EQ(kvo_pos_code(s, noun.c_str(), nullptr, 0, 0), 57);
    // The last two arguments bound the search. From 58 on the next noun is 69; with an end of 60
    // there is none, as the 0 further down shows, and an end of 0 sets no limit.
    EXPECT_EQ(kvo_pos_code(s, noun.c_str(), "*", 58, 0), 69);
    // The full-width asterisk in Shift_JIS has to work as the ASCII one does.
    EXPECT_EQ(kvo_pos_code(s, noun.c_str(), Sjis(u8"＊").c_str(), 58, 0), 69);
    EXPECT_EQ(kvo_pos_code(s, noun.c_str(), place.c_str(), 0, 0), 73);
    // Both names exist but not as a pair, which gives 0 and sets the session's error code. A null
    // major name is a bad argument and returns -1 instead.
    EXPECT_EQ(kvo_pos_code(s, verb.c_str(), place.c_str(), 0, 0), 0);
    EXPECT_EQ(kvo_get_error_code(s), -1);
    EXPECT_EQ(kvo_pos_code(s, noun.c_str(), nullptr, 58, 60), 0);
    EXPECT_EQ(kvo_pos_code(s, nullptr, nullptr, 0, 0), -1);
    const char *major = nullptr, *minor = nullptr, *formatted = nullptr;
    EXPECT_EQ(kvo_pos_name(s, 73, &major, &minor), 0);
    EXPECT_EQ(std::string(major) + minor, noun + place);
    EXPECT_EQ(kvo_pos_name(s, 1024, &major, &minor), -1);
    // The pointers still held the names of 73, so a refused code must clear them rather than leave
    // old names behind.
    EXPECT_EQ(major, nullptr);
    EXPECT_EQ(minor, nullptr);
    // 3 lies within the range of codes but has no name, and is refused like a code outside it.
    EXPECT_EQ(kvo_pos_name(s, 3, &major, &minor), -1);
    EXPECT_EQ(kvo_pos_formatted_string(s, 73, &formatted), 0);
    EXPECT_EQ(std::string(formatted), Formatted(u8"名詞", u8"地域"));
    EXPECT_EQ(kvo_pos_formatted_string(s, -1, &formatted), -1);
    EXPECT_EQ(formatted, nullptr);
}

}  // namespace
}  // namespace kelva::kvo

namespace kelva::kvo {
namespace {
using pavo::testing::Sjis;
using testing::Analyse;
using testing::SharedSession;

TEST(SessionTest, EmptyUserDictionaryCreatedAndReloaded) {
    SharedSession shared;
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    kelva::testing::TempFolder dir("kvo");
    const std::string index = dir.File("u.idx");
    EXPECT_EQ(kvo_dict_create_empty_usrdic(index.c_str()), 0);
    // One call writes two files; the data file takes its name from the index.
    EXPECT_TRUE(std::ifstream(dir.File("u.dic")).good());
    // The new dictionary opens as the session's user dictionary and the
    // analysis is as before.
    EXPECT_EQ(kvo_reload_usrdict(s, index.c_str()), 0);
    int id = -1;
    EXPECT_EQ(kvo_get_dict_id(s, index.c_str(), &id), 0);
    // The user dictionary comes after the system dictionary, whose id is 0.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(pavo::pvl_get_user_dict_id(s->kernel), 1);
    EXPECT_EQ(Analyse(s, u8"東京に行く"), Sjis(u8"東京/73 に/55 行/118 く/119"));

    // A folder that cannot be written, a name too short for a data file.
    const int failed = KVO_CAT_EMPTY_DICT | pavo::DICT_OP_BUILD;
    EXPECT_EQ(kvo_dict_create_empty_usrdic(dir.File("none/u.idx").c_str()), failed);
    EXPECT_EQ(kvo_dict_create_empty_usrdic("ab"), failed);
    EXPECT_EQ(kvo_dict_create_empty_usrdic(nullptr), failed);
}

}  // namespace
}  // namespace kelva::kvo

namespace kelva::kvo {
namespace {
using pavo::testing::Sjis;
using testing::Analyse;
using testing::SharedSession;

// The index's binary record of a word: lengths, key, the five codes and
// the entry body.
std::string Entry(const std::string& key, uint8_t lc, uint8_t rc, uint8_t sc, uint8_t pos,
                  const std::string& app) {
    // The five codes come first in the data, the last of them zero, and the application data
    // follows in the entry body.
    std::string data{char(lc), char(rc), char(sc), char(pos), char(0)};
    data += pavo::testing::EntryBody(app, {});
    std::string r;
    // The total covers the whole record: 5 is the two bytes of this length, one for the key's
    // length and two for the data's. A 4-byte key with 20 bytes of data would give 29.
    kelva::platform::AppendLe16(r, uint16_t(key.size() + data.size() + 5));
    // The key's length has one byte, so a key may have at most 255.
    r.push_back(char(key.size()));
    r += key;
    kelva::platform::AppendLe16(r, uint16_t(data.size()));
    return r + data;
}

TEST(SessionTest, DumpDuringALiveSessionThenAnalyseAndAddAWord) {
    pavo::testing::KernelFiles files = pavo::testing::SampleKernelFiles();
    // The fixture names a user dictionary only when there are user words. Without this entry the
    // session would have none to add to.
    files.userWords = {{Sjis(u8"学園"), 1, 1, 81, 57, 0, "", {}}};
    SharedSession shared(files);
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Analyse(s, u8"猫町"), Sjis(u8"猫町/222"));

    // A temporary kernel on the system dictionary dumps it and goes.
    const std::string dump = shared.folder.dir.File("zivadav.bin");
    // The steps depend on each other: the lists are set before the dictionaries are opened, and
    // the handle is taken only after that. The session's own kernel stays open on the same files
    // meanwhile.
    pavo::pvlp temp = nullptr;
    ASSERT_EQ(pavo::pvl_create(&temp), 0);
    pavo::pvl_set_dict_list(temp, shared.folder.dir.File("zivadav.idx").c_str());
    pavo::pvl_set_user_dict_list(temp, "");
    ASSERT_EQ(pavo::pvl_open_dicts(temp), 0);
    EXPECT_EQ(pavo::dictwrap_dump(pavo::dict_handle(temp->core, 0), dump.c_str()), 0);
    EXPECT_EQ(pavo::pvl_destroy(temp), 0);
    std::ifstream in(dump, std::ios::binary);
    std::string dumped((std::istreambuf_iterator<char>(in)), {});
    // The dump is binary but holds the words in plain Shift_JIS, so a search for the bytes is
    // enough.
    EXPECT_NE(dumped.find(Sjis(u8"東京")), std::string::npos);
    // Here the dump runs on the live session's kernel, and a target that cannot be created must
    // leave that kernel usable.
    EXPECT_EQ(pavo::dictwrap_dump(pavo::dict_handle(s->kernel->core, 0),
                                  shared.folder.dir.File("none/x.bin").c_str()),
              pavo::DICT_OP_DUMP_CREATE);

    // The session goes on, and a word added to its user dictionary is
    // found by the next analysis and by a lookup.
    EXPECT_EQ(Analyse(s, u8"東京に行く"), Sjis(u8"東京/73 に/55 行/118 く/119"));
    const int user = pavo::pvl_get_user_dict_id(s->kernel);
    ASSERT_EQ(user, 1);
    tp* trie = pavo::dict_handle(s->kernel->core, user);
    const std::string word = Sjis(u8"猫町");
    const std::string entry = Entry(word, 7, 12, 92, 73, "XY");
    // A word without a record is refused and nothing is stored; the next add of the same word
    // succeeds instead of being a duplicate.
    EXPECT_EQ(pavo::dictwrap_add(trie, word.c_str(), nullptr), pavo::DICT_OP_NO_ENTRY);
    EXPECT_EQ(pavo::dictwrap_add(trie, word.c_str(), entry.data()), 0);
    EXPECT_EQ(pavo::dictwrap_add(trie, word.c_str(), entry.data()), pavo::DICT_OP_DUPLICATE);
    // The same session found this word unknown at the start, so the addition took effect without a
    // reload.
    EXPECT_EQ(Analyse(s, u8"猫町"), Sjis(u8"猫町/73"));
    std::vector<pavo::DictMatch> hits;
    EXPECT_EQ(pavo::dictwrap_match(s->kernel->core, trie, word.c_str(), user, hits), 0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].text, word);
    EXPECT_EQ(hits[0].dict_id, 1);
    EXPECT_EQ(std::vector<int>(hits[0].info, hits[0].info + 5),
              (std::vector<int>{7, 12, 92, 73, 0}));
    unsigned char app[300] = {};
    EXPECT_EQ(
        pavo::entry_get_application_data(s->kernel->core, user, hits[0].entry, app, sizeof app), 5);
    // The data starts behind the two header bytes, as in the exported form.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(app) + 2, 2), "XY");
    // Prefixes of a text, in search order; no hit is no failure.
    EXPECT_EQ(pavo::dictwrap_match_prefixes(s->kernel->core, pavo::dict_handle(s->kernel->core, 0),
                                            Sjis(u8"京都に").c_str(), 0, hits),
              0);
    // に is a known word too, but it does not start the text, so 京都 is the only hit. The vector
    // held 猫町 before, so the call replaces its content.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].text, Sjis(u8"京都"));
    EXPECT_EQ(pavo::dictwrap_match(s->kernel->core, trie, Sjis(u8"犬").c_str(), user, hits), 0);
    EXPECT_TRUE(hits.empty());

    // Deletion takes the record as well as the word. The second attempt finds nothing, and the
    // last analysis is back to the result from before the addition.
    EXPECT_EQ(pavo::dictwrap_delete(trie, word.c_str(), entry.data()), 0);
    EXPECT_EQ(pavo::dictwrap_delete(trie, word.c_str(), entry.data()), pavo::DICT_OP_NOT_FOUND);
    EXPECT_EQ(Analyse(s, u8"猫町"), Sjis(u8"猫町/222"));
}

}  // namespace
}  // namespace kelva::kvo
