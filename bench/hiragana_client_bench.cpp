// The program's conversion client with the staged library and the
// generated dictionaries: 1,000 short labels through the program's own
// text conversion (in memory), and a 2 MB page body through the page
// conversion with its shelter for characters code page 932 lacks. Best of
// REPS runs.
//   taskset -c 7 build/bench/hiragana_client_bench build/dist [REPS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/corvane_app.h"
#include "shell/hiragana_client.h"
#include "testing/test_support.h"

using namespace kelva;

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: hiragana_client_bench DIST [REPS]\n");
        return 2;
    }
    const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    kelva::testing::TempFolder user("bench");
    if (shell::InitHiraganaConverter(std::string(argv[1]) + "/", user.Path() + "/") != 1) {
        std::fprintf(stderr, "the conversion library did not start\n");
        return 1;
    }
    auto& options = shell::GetCorvaneApp().GetOptions().m_hiragana;
    options.m_level = "小学３年";
    options.m_form = "ふりがな";
    shell::EnableUiHiragana(1);
    const char* labels[] = {"ファイルを開く", "印刷の設定", "文字の大きさ", "読み上げを止める",
                            "お気に入りに追加"};
    double labelsBest = 1e9, pageBest = 1e9;
    std::string page = reinterpret_cast<const char*>(u8"<html><body>");
    const std::string paragraph = reinterpret_cast<const char*>(
        u8"<p>国語の授業で漢字の読み方を学びました。放課後は図書館で複雑な歴史の本を読みます。😀</p>\n");
    while (page.size() < 2 * 1024 * 1024) page += paragraph;
    size_t out = 0;
    for (int r = 0; r < reps; ++r) {
        auto start = std::chrono::steady_clock::now();
        std::string text;
        for (int i = 0; i < 1000; ++i) shell::ConvertUiText(labels[i % 5], text, 1, 1);
        labelsBest = std::min(labelsBest, Seconds(start));
        start = std::chrono::steady_clock::now();
        std::string converted;
        shell::HiraganaConvertBstr(page, converted, 1);
        pageBest = std::min(pageBest, Seconds(start));
        out = converted.size();
    }
    std::printf("1,000 labels: %.3f s, %.3f ms a label\n", labelsBest, labelsBest);
    std::printf("page body %zu bytes in, %zu out: %.3f s, %.2f MB/s\n", page.size(), out, pageBest,
                page.size() / pageBest / 1e6);
    shell::TermHiraganaConverter();
    return 0;
}
