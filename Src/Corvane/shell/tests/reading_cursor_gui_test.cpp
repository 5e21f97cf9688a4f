// The reading cursor on the live page, on a virtual display: every page of
// the conformance table read through the view's cursor gives exactly the
// chunks the table lists; a caret put by a real click restarts reading at
// its sentence; the chunk being read is selected on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "reading_table.h"
#include "screenshot.h"
#include "shell/corvane_view.h"
#include "shell/gtk_frame_window.h"
#include "shell/reading_cursor.h"
#include "page_gui_fixture.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "ui/resources.h"
#include "x11_input.h"

namespace kelva::shell::testing {

namespace {

using namespace std::chrono_literals;

constexpr auto kPageWait = 20s;
constexpr int kChunkLimit = 2000;  // a page that never ends is a failure, not a hang

std::string PageUrl(const std::string& name) {
    // Appended piece by piece: g++ 12 sees a false bounds fault in the
    // chained + once this is inlined.
    std::string url = "file://";
    url += KELVA_READING_PAGES_DIR;
    url += "/";
    url += name;
    return url;
}

class ReadingCursorGuiProcessTest : public PageGuiTest {
  protected:
    // Opens the page and waits until it and every frame it reads are
    // complete.
    bool Open(const std::string& name) {
        std::string url = PageUrl(name);
        if (!View()) {
            if (!Start({url})) return false;
        } else {
            int before = View()->GetPageLoadCount();
            View()->Navigate(url);
            if (!ui::PumpUntil([&] { return View()->GetPageLoadCount() > before; }, kPageWait))
                return false;
        }
        CCorvaneView* view = View();
        if (!view || !ui::PumpUntil([&] { return view->GetPageLoadCount() > 0; }, kPageWait))
            return false;
        IPageInterface& page = view->Page();
        size_t seen = 0;
        int steady = 0;
        return ui::PumpUntil(
            [&] {
                std::vector<DocPath> docs = CReadingCursor::ReadingDocuments(page);
                for (const DocPath& d : docs) {
                    auto info = page.GetDocument(d);
                    if (!info || info->readyState != "complete") return false;
                }
                steady = docs.size() == seen ? steady + 1 : 0;
                seen = docs.size();
                return steady >= 3;
            },
            kPageWait);
    }
    web::ScriptValue Run(const std::string& body) { return View()->Web().CallFunction(body, {}); }
    // A real click at a point of the page (its own pixels), as a hand
    // does it: onto the point, a moment, then the button.
    void ClickAt(int px, int py) {
        XInput x;
        ASSERT_TRUE(x.Ok());
        ui::CFrameWnd& wnd =
            *static_cast<GtkFrameWindow&>(app->GetMainFrame()->Window()).GetFrameWnd();
        RECT outer = wnd.GetWindowRect();
        POINT offset = ui::testing::OffsetInTopLevel(View()->Web());
        x.MoveTo(outer.left + offset.x + px, outer.top + offset.y + py);
        ui::PumpUntil([] { return false; }, 150ms);
        x.Click();
        ui::PumpUntil([] { return false; }, 150ms);
    }
    // A click on character index of the page's first text, in its middle
    // or just inside its left edge.
    void ClickOnCharacter(int index, bool leftEdge) {
        web::ScriptValue where = View()->Web().CallFunction(
            "const t = document.body.firstChild; const r = document.createRange();"
            "r.setStart(t, Number(index)); r.setEnd(t, Number(index) + 1);"
            "const b = r.getBoundingClientRect();"
            "const x = left === '1' ? b.left + 2 : b.left + b.width / 2;"
            "return Math.round(x) + ',' + Math.round(b.top + b.height / 2);",
            {{"index", std::to_string(index)}, {"left", leftEdge ? "1" : "0"}});
        ASSERT_TRUE(where.IsString());
        ClickAt(std::atoi(where.text.c_str()),
                std::atoi(where.text.c_str() + where.text.find(',') + 1));
    }

    // Every chunk from here to the end marker, in the table's notation.
    std::vector<std::string> ReadOn(bool restartFirst) {
        CCorvaneView* view = View();
        CReadingCursor& cursor = view->ReadingCursor();
        std::vector<std::string> chunks;
        bool restart = restartFirst;
        for (int i = 0; i < kChunkLimit; ++i) {
            std::string chunk = cursor.GetNextChunk(&view->Page(), restart);
            restart = false;
            if (chunk == CReadingCursor::kEndMarker) return chunks;
            chunks.push_back(ChunkToken(cursor.GetChunkUtf8(), cursor.GetChunkTag() == "A",
                                        cursor.GetParagraphPosition(), cursor.IsParagraphEnd()));
        }
        chunks.push_back("(no end)");
        return chunks;
    }
};

}  // namespace

TEST_F(ReadingCursorGuiProcessTest, EveryConformancePageGivesItsChunks) {
    std::string error;
    std::vector<ReadingCase> cases =
        LoadReadingTable(KELVA_READING_PAGES_DIR "/expected.txt", error);
    ASSERT_FALSE(cases.empty()) << error;
    EXPECT_GE(cases.size(), 30u);
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(Open(c.page));
        CCorvaneView* view = View();
        CReadingCursor& cursor = view->ReadingCursor();
        std::vector<std::string> chunks;
        if (c.how == "restart") {
            // The first chunk, the same again, then on to the end.
            std::string first = cursor.GetNextChunk(&view->Page(), false);
            chunks.push_back(cursor.GetChunkUtf8());
            std::string again = cursor.GetNextChunk(&view->Page(), true);
            EXPECT_EQ(again, first);
            chunks.push_back(cursor.GetChunkUtf8());
            for (const std::string& rest : ReadOn(false)) chunks.push_back(rest);
        } else if (c.how == "caret") {
            // The caret just before the element marked "caret".
            ASSERT_TRUE(Run("const m = document.getElementById('caret');"
                            "const r = document.createRange(); r.setStartBefore(m);"
                            "r.collapse(true); const s = document.getSelection();"
                            "s.removeAllRanges(); s.addRange(r); return true;")
                            .boolean);
            ASSERT_TRUE(cursor.StartAtCaret(&view->Page()));
            chunks = ReadOn(true);
        } else {
            chunks = ReadOn(false);
        }
        EXPECT_EQ(chunks, c.chunks);
    }
}

TEST_F(ReadingCursorGuiProcessTest, TheSpeechGetsProgramTextWithABlankForWhatItCannotSay) {
    ASSERT_TRUE(Open("emoji.html"));
    CCorvaneView* view = View();
    EXPECT_EQ(view->ReadingCursor().GetNextChunk(&view->Page(), false), "絵文字 を含む。");
    EXPECT_EQ(view->ReadingCursor().GetNextChunk(&view->Page(), false), CReadingCursor::kEndMarker);
}

TEST_F(ReadingCursorGuiProcessTest, AClickPutsTheCaretAndReadingRestartsAtItsSentence) {
    ASSERT_TRUE(Open("restart.html"));
    CCorvaneView* view = View();
    // On the second sentence's third character.
    ClickOnCharacter(6, false);
    ASSERT_TRUE(ui::PumpUntil(
        [&] { return Run("return document.getSelection().type === 'Caret';").boolean; }, 5s));
    CReadingCursor& cursor = view->ReadingCursor();
    ASSERT_TRUE(cursor.StartAtCaret(&view->Page()));
    cursor.GetNextChunk(&view->Page(), true);
    EXPECT_EQ(cursor.GetChunkUtf8(),
              "\xE4\xBA\x8C\xE3\x81\xA4\xE7\x9B\xAE\xE3\x80\x82");  // 二つ目。
}

TEST_F(ReadingCursorGuiProcessTest, TheChunkBeingReadIsSelectedOnTheScreen) {
    ASSERT_TRUE(Open("link_in_sentence.html"));
    CCorvaneView* view = View();
    // The reader clicks just before the first character: the page gets the
    // focus and the caret, and reading goes on from there.
    ClickOnCharacter(0, true);
    CReadingCursor& cursor = view->ReadingCursor();
    cursor.GetNextChunk(&view->Page(), false);
    EXPECT_EQ(cursor.GetChunkUtf8(),
              "\xE8\xA9\xB3\xE3\x81\x97\xE3\x81\x8F\xE3\x81\xAF");  // 詳しくは
    cursor.GetNextChunk(&view->Page(), false);
    ASSERT_EQ(cursor.GetChunkTag(), "A");
    // The link's chunk is the selection, and the link has the focus.
    EXPECT_EQ(Run("return document.getSelection().toString();").text,
              "\xE3\x81\x93\xE3\x81\xA1\xE3\x82\x89");  // こちら
    EXPECT_TRUE(Run("return document.activeElement.tagName === 'A';").boolean);
    // The selection's highlight (the theme's blue, not the link's ink)
    // under the three characters of the link; the page draws it a moment
    // after it got the focus.
    auto highlighted = [](const ui::testing::Screenshot& shot) {
        int n = 0;
        for (int y = 0; y < shot.Height(); ++y)
            for (int xx = 0; xx < shot.Width(); ++xx) {
                COLORREF p = shot.Pixel(xx, y);
                int r = GetRValue(p), g = GetGValue(p), b = GetBValue(p);
                if (b > 150 && b - r > 40 && g > 100) ++n;
            }
        return n;
    };
    ui::testing::Screenshot shot;
    auto end = std::chrono::steady_clock::now() + 10s;
    do {
        view->Web().WaitForPaint();
        shot = ui::testing::Screenshot::Of(view->Web());
    } while ((shot.Empty() || highlighted(shot) <= 300) && std::chrono::steady_clock::now() < end);
    ASSERT_FALSE(shot.Empty());
    EXPECT_GT(highlighted(shot), 300);
    if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"))
        shot.SavePng(std::string(dir) + "/reading-cursor-link-chunk.png");
    kelva::testing::TempFolder shots{"shots"};
    std::string path = shots.Path() + "/reading-cursor-link-chunk.png";
    EXPECT_TRUE(shot.SavePng(path));
    if (const char* keep = std::getenv("KELVA_KEEP_SHOTS")) std::rename(path.c_str(), keep);
}

TEST_F(ReadingCursorGuiProcessTest, AfterTheEndReadingStartsAgainAtTheTop) {
    ASSERT_TRUE(Open("sentences.html"));
    CCorvaneView* view = View();
    CReadingCursor& cursor = view->ReadingCursor();
    while (cursor.GetNextChunk(&view->Page(), false) != CReadingCursor::kEndMarker) {
    }
    EXPECT_EQ(cursor.GetChunkTag(), "");
    EXPECT_EQ(cursor.GetNextChunk(&view->Page(), true), "今日は晴れ。");
}

}  // namespace kelva::shell::testing
