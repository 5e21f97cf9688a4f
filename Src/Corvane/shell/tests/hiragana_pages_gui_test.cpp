// Pages with readings on a virtual display: Kelva on real-looking
// Japanese pages with hiragana display switched on from the menu bar, at
// several grades and forms, with the readings checked in the page and on
// the screen; and pages that try to get in the way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/tests/test_pki.h"
#include "page_gui_fixture.h"
#include "platform/cp932.h"
#include "screenshot.h"
#include "shell/after_load.h"
#include "shell/hiragana_client.h"
#include "shell/shell_ids.h"
#include "ui/message_loop.h"

namespace kelva::shell::testing {

namespace {

using namespace std::chrono_literals;
namespace testpki = foundation::testpki;

constexpr auto kConvertedLoadWait = 60s;

std::string U8(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

// A news article: 学校 is a first-year word; 漢 third, 報 fifth; 避難 and
// 憂鬱 are above every school year.
const char8_t kNews[] = u8R"(<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8">
<title>台風と避難の情報</title>
<style>body{font-family:sans-serif;font-size:22px;margin:16px;background:#fff;color:#000}
h1{font-size:28px}</style></head><body>
<h1>台風十号、今夜にも上陸へ</h1>
<p id="first">学校は休み。避難の情報に注意してください。</p>
<p>気象庁によると、台風は強い勢力を保ったまま北上し、各地で記録的な大雨となるおそれがあります。
川の近くや山のふもとに住む人は、早めに安全な場所へ移動してください。</p>
<p>市の防災担当者は「漢字の読めない子どもにも分かるよう、放送で繰り返し呼びかける」と話しました。
長引く雨で憂鬱な気分になる人も多いようです。</p>
<p><a href="#more">くわしい情報はこちら</a></p>
</body></html>)";

// A school notice whose writer already gave some readings.
const char8_t kNotice[] = u8R"(<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8">
<title>学校だより</title>
<style>body{font-family:sans-serif;font-size:22px;margin:16px;background:#fff;color:#000}</style>
</head><body>
<h2><ruby>保護者<rt>ほごしゃ</rt></ruby>の皆様へ</h2>
<p>来週の<ruby>遠足<rt>えんそく</rt></ruby>は、雨天の場合は延期します。</p>
<p>持ち物：弁当、水筒、雨具、ハンカチ。集合は午前八時に校庭です。</p>
</body></html>)";

// A page of two frames (same origin: frames of another origin are left
// alone), filled by the page itself once the frameset has loaded.
const char8_t kFrameset[] = u8R"HTML(<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8">
<title>市の案内</title><script>
function fill() {
  const style = "<style>body{font-size:20px;background:#fff;font-family:sans-serif}</style>";
  frames[0].document.body.innerHTML = style +
      "<p>目次</p><ul><li>市役所の案内</li><li>図書館の利用</li><li>病院の情報</li></ul>";
  frames[1].document.body.innerHTML = style +
      "<h2>図書館の利用について</h2><p>図書館は毎週月曜日が休館日です。" +
      "貸出の手続きには利用者カードが必要です。</p>";
}
</script></head>
<frameset cols="35%,65%" onload="fill()"><frame name="menu"><frame name="main"></frameset>
</html>)HTML";

class HiraganaPagesGuiProcessTest : public PageGuiTest {
  protected:
    void SetUp() override {
        PageGuiTest::SetUp();
        AppServices& services = GetAppServices();
        services.initHiraganaConverter = [](const std::string& program, const std::string& user) {
            return InitHiraganaConverter(program, user) == 1;
        };
        services.termHiraganaConverter = [] { TermHiraganaConverter(); };
    }
    bool StartOn(const std::string& url) {
        if (!Start({url})) return false;
        return WaitLoads(1);
    }
    bool WaitLoads(int n) {
        CCorvaneView* view = View();
        return view && ui::PumpUntil([&] { return view->GetPageLoadCount() >= n; }, kConvertedLoadWait);
    }
    void Command(UINT id) {
        platform::SendMessage(app->GetMainFrame()->Handle(), WM_COMMAND, id, 0);
    }
    static void SetOptions(const char* level, const char* form) {
        auto& h = GetCorvaneApp().GetOptions().m_hiragana;
        h.m_level = level;
        h.m_form = form;
    }
    std::string Script(const std::string& body) {
        web::ScriptValue v = View()->Web().CallFunction(body, {});
        return v.IsString() ? v.text : std::string();
    }
    // The words of the document (a frame by index) that carry a reading.
    std::string RubyWords(int frame = -1) {
        std::string doc = frame < 0 ? "document" : "window.frames[" + std::to_string(frame) + "].document";
        return Script("const d = " + doc +
                      "; return Array.from(d.querySelectorAll('ruby')).map(r => {"
                      " const b = r.querySelector('rb'); return b ? b.textContent :"
                      " r.firstChild.textContent; }).join('|');");
    }
    // Switches hiragana display on from the menu bar and waits for the
    // after-load pass that converts the shown page.
    void HiraganaOn() {
        const int loads = View()->GetPageLoadCount();
        Command(ID_MENU_HIRAGANA);
        ASSERT_TRUE(WaitLoads(loads + 1));
    }
    ui::testing::Screenshot Shot() {
        View()->Web().WaitForPaint();
        return ui::testing::Screenshot::Of(View()->Web());
    }
    static void Keep(const ui::testing::Screenshot& shot, const std::string& name) {
        if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR")) {
            EXPECT_TRUE(shot.SavePng(std::string(dir) + "/" + name));
        }
    }
    // The box of the first n characters of the text node that starts with
    // text, or of the first RT element; "left top right bottom".
    RECT Box(const std::string& script) {
        std::string text = Script(script);
        int l = 0, t = 0, r = 0, b = 0;
        if (std::sscanf(text.c_str(), "%d %d %d %d", &l, &t, &r, &b) != 4)
            ADD_FAILURE() << "no box: " << text;
        return RECT{l, t, r, b};
    }
    RECT TextBox(const char8_t* text, int length) {
        return Box(U8(u8R"(const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let n; (n = w.nextNode());) {
  const at = n.data.indexOf(")") + U8(text) + U8(u8R"(");
  if (at < 0) continue;
  const r = document.createRange(); r.setStart(n, at); r.setEnd(n, at + )") +
                   std::to_string(length) + U8(u8R"();
  const b = r.getBoundingClientRect();
  return [b.left, b.top, b.right, b.bottom].map(Math.round).join(" ");
}
return "";)"));
    }

};

}  // namespace

TEST_F(HiraganaPagesGuiProcessTest, ANewsPageShowsReadingsAboveExactlyTheKanjiAboveTheGrade) {
    const std::string url = Page("news.html", U8(kNews));
    ASSERT_TRUE(StartOn(url));
    EXPECT_EQ(RubyWords(), "");
    const ui::testing::Screenshot off = Shot();
    Keep(off, "hiragana-news-off.png");

    SetOptions("小学３年", "ふりがな");
    HiraganaOn();
    // Third year: 漢 and 字 are read, so only the higher words get readings.
    const std::string words = RubyWords();
    EXPECT_NE(words.find(U8(u8"避難")), std::string::npos) << words;
    EXPECT_NE(words.find(U8(u8"憂鬱")), std::string::npos) << words;
    EXPECT_EQ(words.find(U8(u8"学校")), std::string::npos) << words;
    EXPECT_EQ(words.find(U8(u8"漢字")), std::string::npos) << words;
    EXPECT_EQ(words.find(U8(u8"大雨")), std::string::npos) << words;
    // The title is written in hiragana where it is above the grade.
    EXPECT_EQ(View()->GetPageTitle(), platform::FromUtf8(U8(u8"台風とひなんのじょうほう")));

    // On the screen: ink in the reading above 避難, none above 学校 on the
    // same line.
    RECT reading = Box(
        "const b = document.querySelector('#first rt').getBoundingClientRect();"
        "return [b.left, b.top, b.right, b.bottom].map(Math.round).join(' ');");
    RECT school = TextBox(u8"学校", 2);
    ASSERT_GT(reading.bottom - reading.top, 4);
    // On a busy machine the window can still show the page as it was drawn
    // before the readings for a while after the page drew the new one: look
    // again until 学校, which the readings moved down, has moved on the
    // screen too.
    auto moved = [&](const ui::testing::Screenshot& now) {
        int changed = 0;
        for (int y = school.top; y < school.bottom; ++y)
            for (int x = school.left; x < school.right; ++x)
                changed += now.Pixel(x, y) != off.Pixel(x, y);
        return changed > 20;
    };
    ui::testing::Screenshot shot = Shot();
    ui::PumpUntil(
        [&] {
            if (moved(shot)) return true;
            shot = Shot();
            return false;
        },
        5s);
    ASSERT_FALSE(shot.Empty());
    Keep(shot, "hiragana-news-grade3.png");
    EXPECT_GT(shot.CountNotNear(reading, RGB(255, 255, 255), 60), 20);
    RECT above{school.left, reading.top, school.right, school.top - 1};
    ASSERT_GT(above.bottom - above.top, 4);
    EXPECT_EQ(shot.CountNotNear(above, RGB(255, 255, 255), 60), 0);

    // The options' grade and form take effect on the shown page at once:
    // the page is read again and converted anew.
    struct Step {
        const char* level;
        const char* form;
        const char* file;
    };
    for (const Step& s : {Step{"小学１年", "ふりがな", "hiragana-news-grade1.png"},
                          Step{"小学６年", "ふりがな", "hiragana-news-grade6.png"},
                          Step{"小学３年", "ひらがなのみ", "hiragana-news-hiragana-only.png"}}) {
        SCOPED_TRACE(s.file);
        SetOptions(s.level, s.form);
        const int loads = View()->GetPageLoadCount();
        platform::SendMessage(app->GetMainFrame()->Handle(), UWM_APPLY_SETTINGS, kReloadPage, 0);
        ASSERT_TRUE(WaitLoads(loads + 1));
        Keep(Shot(), s.file);
        const std::string now = RubyWords();
        if (std::string(s.file) == "hiragana-news-grade1.png") {
            EXPECT_NE(now.find(U8(u8"漢字")), std::string::npos) << now;
            EXPECT_EQ(now.find(U8(u8"学校")), std::string::npos) << now;
        } else if (std::string(s.file) == "hiragana-news-grade6.png") {
            EXPECT_NE(now.find(U8(u8"避難")), std::string::npos) << now;
            EXPECT_EQ(now.find(U8(u8"情報")), std::string::npos) << now;  // fifth year
        } else {
            EXPECT_EQ(now, "");
            EXPECT_NE(Script("return document.body.textContent;").find(U8(u8"ひなん")),
                      std::string::npos);
        }
    }

    // Off again from the menu bar: the page as it was written.
    const int loads = View()->GetPageLoadCount();
    Command(ID_MENU_HIRAGANA);
    ASSERT_TRUE(WaitLoads(loads + 1));
    EXPECT_NE(Script("return document.body.textContent;").find(U8(u8"避難")), std::string::npos);
    EXPECT_EQ(Script("return document.body.innerHTML;").find(U8(u8"HIRAGANA CONVERTED")),
              std::string::npos);
}

TEST_F(HiraganaPagesGuiProcessTest, ANoticeWithItsOwnReadingsAndAFramedPageAreConvertedWhole) {
    const std::string frames = Page("frames.html", U8(kFrameset));
    const std::string notice = Page("notice.html", U8(kNotice));
    ASSERT_TRUE(StartOn(notice));
    SetOptions("小学３年", "ふりがな");
    HiraganaOn();
    const std::string words = RubyWords();
    // The writer's readings stay as they were, once each; the rest of the
    // page gets its own.
    EXPECT_EQ(Script("return document.querySelectorAll('rt').length > 2 ? 'more' : 'few';"), "more");
    EXPECT_NE(words.find(U8(u8"保護者")), std::string::npos) << words;
    EXPECT_EQ(View()->Web().CallFunction(
                  U8(u8"return (document.body.textContent.match(/ほごしゃ/g) || []).length;"), {})
                  .number,
              1);
    Keep(Shot(), "hiragana-notice-grade3.png");

    // A framed page: both frames converted, the frameset's title too.
    const int loads = View()->GetPageLoadCount();
    View()->Navigate(frames);
    ASSERT_TRUE(WaitLoads(loads + 1));
    ASSERT_TRUE(ui::PumpUntil([&] { return RubyWords(1) != ""; }, 10s));
    EXPECT_NE(RubyWords(0).find(U8(u8"案内")), std::string::npos) << RubyWords(0);
    EXPECT_EQ(RubyWords(0).find(U8(u8"病院")), std::string::npos) << RubyWords(0);  // third year
    EXPECT_NE(RubyWords(1).find(U8(u8"貸出")), std::string::npos) << RubyWords(1);
    EXPECT_EQ(View()->GetPageTitle(), platform::FromUtf8(U8(u8"市のあんない")));
    Keep(Shot(), "hiragana-frames-grade3.png");
}

TEST_F(HiraganaPagesGuiProcessTest, PagesThatGetInTheWayNeitherCrashNorStallTheProgram) {
    // A manifest that does not decode, and one signed by an authority the
    // program does not trust.
    testpki::Party authority = testpki::MakeAuthority("Not Trusted Root");
    testpki::Party signer = testpki::MakeSigner(
        authority, {{"C", "JP"}, {"CN", "Administrator"}, {"emailAddress", "a@example.jp"}});
    const std::string broken = Page(
        "broken.html", "<html><body><span id=\"KelvaInformation\"><!-- Kelva data 1.0\nMIAG*CSq\n--></span>"
                       "<p>manifest</p></body></html>");
    const std::string content = "Action=UpdateDictionary\r\nBaseURL=https://x.example/\r\n"
                                "CurrentURL=file:///\r\nNavigateURL=https://x.example/\r\n";
    const std::string foreign = Page(
        "foreign.html", "<html><body><span id=\"KelvaInformation\"><!-- Kelva data 1.0\n" +
                            testpki::Base64Lines(testpki::Sign(signer, content)) +
                            "\n--></span></body></html>");
    // A page that rewrites itself for ever.
    const std::string restless = Page("restless.html", U8(u8R"(<html><head><meta charset="utf-8">
<script>
let n = 0;
setInterval(() => { document.body.insertAdjacentHTML("beforeend", "<p>追加" + (++n) + "回目の漢字</p>"); }, 15);
</script></head><body><p>変わり続ける頁</p></body></html>)"));
    // A 2 MB page.
    std::string big = U8(u8"<html><head><meta charset=\"utf-8\"><title>長い頁</title></head><body>");
    const std::string paragraph =
        U8(u8"<p>国語の授業で漢字の読み方を学びました。放課後は図書館で複雑な歴史の本を読みます。</p>\n");
    while (big.size() < 2 * 1024 * 1024) big += paragraph;
    big += "</body></html>";
    const std::string large = Page("large.html", big);

    ASSERT_TRUE(StartOn(broken));
    SetOptions("小学３年", "ふりがな");
    HiraganaOn();
    EXPECT_NE(ErrorLog().find("HTMM_00000004"), std::string::npos) << ErrorLog();

    for (const std::string& url : {foreign, restless}) {
        const int loads = View()->GetPageLoadCount();
        View()->Navigate(url);
        ASSERT_TRUE(WaitLoads(loads + 1)) << url;
    }
    EXPECT_NE(ErrorLog().find(platform::FromUtf8(U8(u8"改竄を検出しました。(Sign)"))),
              std::string::npos)
        << ErrorLog();
    // The restless page keeps changing; the program keeps answering, and
    // its body was converted once.
    ui::PumpUntil([] { return false; }, 1s);
    EXPECT_EQ(View()->Web().CallFunction(
                  "return document.body.innerHTML.split('HIRAGANA CONVERTED').length - 1;", {})
                  .number,
              1);

    const auto before = std::chrono::steady_clock::now();
    const int loads = View()->GetPageLoadCount();
    View()->Navigate(large);
    ASSERT_TRUE(WaitLoads(loads + 1));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    std::printf("2 MB page: %.2f s from the address to the converted page\n", seconds);
    EXPECT_NE(Script("return document.body.innerHTML.slice(-200);").find("HIRAGANA CONVERTED"),
              std::string::npos);
    EXPECT_GT(View()->Web().CallFunction("return document.querySelectorAll('ruby').length;", {}).number,
              10000);
}

}  // namespace kelva::shell::testing
