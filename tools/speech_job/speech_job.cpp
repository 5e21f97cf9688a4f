// Speaks a text end to end through the speech interface library, as the
// browser does: one speech instance with window-message notifications,
// two lent wave buffers, the text queued; each filled buffer goes to the
// WAV file as it comes back, so the audio is never held whole. The
// phonetic string of the text is printed first.
//
// The language dictionary is the program folder's VOFILE/qd7mlg6.dic (the
// build generates it), else a small test dictionary that reads only kana;
// the voice is VOFILE/voxa01.dic when the build rendered it, else the
// small synthetic test voice (phonemes it has no recording of are silent).
//
// The file appears only when everything went well: it is written beside
// its place and renamed at the end.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/interrupted_files.h"
#include "platform/message_core.h"
#include "platform/scratch_folder.h"
#include "platform/utf8.h"
#include "platform/wav_writer.h"
#include "qd7mts6.h"
#include "test_voice.h"
#include "word_list_dictionary.h"

namespace {

constexpr unsigned kTextId = 1;
constexpr DWORD kBufferSize = 44100;
constexpr double kProgressEvery = 10.0;  // seconds of audio between progress lines

void Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s TEXT OUT.wav\n"
                 "       %s --file TEXT.txt OUT.wav\n"
                 "       %s - OUT.wav          (the text from standard input)\n"
                 "The text is UTF-8; it is spoken into OUT.wav.\n",
                 program, program, program);
}

// The text in code page 932, or nothing with a message that names what
// could not be converted and where.
std::optional<std::string> ToCp932(const std::string& utf8, std::string& why) {
    return kelva::platform::FromUtf8WithFallback(
        utf8, [&](const kelva::platform::Unconvertible& piece) -> std::optional<std::string> {
            const auto line =
                std::to_string(1 + std::count(utf8.begin(), utf8.begin() + piece.offset, '\n'));
            if (piece.code == kelva::platform::kNotUtf8) {
                why = "the text is not valid UTF-8 (line " + line + ", byte " +
                      std::to_string(piece.offset + 1) + ")";
            } else {
                char number[16];
                std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(piece.code));
                why = "the character \"" + std::string(piece.bytes) + "\" (" + number + ", line " +
                      line + ") has no code page 932 form";
            }
            return std::nullopt;
        });
}

// Standard input, whole; nothing with the reason when it cannot be read
// (closed, a folder).
std::optional<std::string> ReadStandardInput(std::string& why) {
    std::string data;
    char block[65536];
    for (;;) {
        const ssize_t n = read(0, block, sizeof block);
        if (n > 0) {
            data.append(block, static_cast<size_t>(n));
        } else if (n == 0) {
            return data;
        } else if (errno != EINTR) {
            why = std::string("the text could not be read from standard input: ") +
                  std::strerror(errno);
            return std::nullopt;
        }
    }
}

bool IsOption(const char* arg) {
    return std::strncmp(arg, "--", 2) == 0;
}

// Where the text comes from and where its speech goes. An option is never
// taken as the text or the output: "--file" takes exactly its two paths,
// and any other word starting with "--" is a usage error (why stays empty).
std::optional<std::string> ReadText(int argc, char** argv, std::string& out, std::string& why) {
    why.clear();
    std::string utf8;
    const bool file = argc >= 2 && std::strcmp(argv[1], "--file") == 0;
    for (int i = file ? 2 : 1; i < argc; ++i)
        if (IsOption(argv[i])) return std::nullopt;
    if (file && argc == 4) {
        std::error_code ec;
        const std::string path = kelva::platform::TryFromUtf8(argv[2]).value_or(argv[2]);
        auto content = kelva::platform::ReadWholeFile(path, ec);
        if (!content) {
            why = std::string("cannot read ") + argv[2] + ": " + ec.message();
            return std::nullopt;
        }
        utf8 = std::move(*content);
        out = argv[3];
    } else if (!file && argc == 3 && std::strcmp(argv[1], "-") == 0) {
        auto input = ReadStandardInput(why);
        if (!input) return std::nullopt;
        utf8 = std::move(*input);
        out = argv[2];
    } else if (!file && argc == 3) {
        utf8 = argv[1];
        out = argv[2];
    } else {
        return std::nullopt;
    }
    return ToCp932(utf8, why);
}

// An output that is there already is replaced only when it is a WAV file:
// a text file or anything else named by mistake is kept.
bool MayWrite(const std::string& path, std::string& why) {
    if (!kelva::platform::StatPath(path)) return true;
    char head[12] = {};
    std::ifstream file(kelva::platform::NativePath(path), std::ios::binary);
    if (file.read(head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WAVE", 4) == 0)
        return true;
    why = "it is there already and is not a WAV file; it is left as it is";
    return false;
}

// The phonetic string of the whole text, converted in this thread step by
// step as the worker will; nothing when a step fails.
std::optional<std::string> PhoneticString(QUVO_HANDLE speech, const std::string& text) {
    std::string phonetic;
    for (size_t at = 0; at < text.size();) {
        QUVO_TEXTBUFFER piece{text.data() + at, static_cast<int>(text.size() - at), 4,
                              QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN};
        QUVO_CONVERTRESULT result{};
        int consumed = 0;
        if (QUVO_convertToPhoneticString(speech, &piece, &result, &consumed) != QUVO_OK)
            return std::nullopt;
        if (result.result) phonetic.append(result.result, static_cast<size_t>(result.length));
        std::free(result.result);
        if (consumed <= 0) break;
        at += static_cast<size_t>(consumed);
    }
    return phonetic;
}

const char* Describe(QUVO_ERROR code) {
    switch (code) {
        case QUVO_ERR_MEMORY:
            return "out of memory";
        case QUVO_ERR_LNG_DICTIONARY:
            return "the language dictionary cannot be used";
        case QUVO_ERR_WAVEDIC_OPEN:
            return "the voice cannot be opened";
        case QUVO_ERR_WAVEDIC_HEADER:
            return "the voice file is not valid";
        case QUVO_ERR_RESOURCE:
            return "a thread or mapping could not be made";
        default:
            return "speech interface error";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string outUtf8, why;
    std::optional<std::string> text = ReadText(argc, argv, outUtf8, why);
    if (!text) {
        if (why.empty()) {
            Usage(argv[0]);
            return 2;
        }
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    const std::string outPath = kelva::platform::TryFromUtf8(outUtf8).value_or(outUtf8);
    if (!MayWrite(outPath, why)) {
        std::fprintf(stderr, "will not write %s: %s\n", outUtf8.c_str(), why.c_str());
        return 2;
    }
    // Stopped by a signal, the job leaves neither its half-written file
    // nor its scratch files; one that was killed outright left its file's
    // replacement, which the next run beside it clears.
    kelva::platform::RemoveRegisteredFilesOnSignal();
    const size_t slash = outPath.rfind('/');
    kelva::platform::RemoveStaleReplacements(
        slash == std::string::npos ? std::string("./") : outPath.substr(0, slash + 1),
        slash == std::string::npos ? outPath : outPath.substr(slash + 1));

    kelva::platform::ScratchFolder folder("speech-job");
    std::string dictionary = kelva::platform::ProgramFolder() + "VOFILE/qd7mlg6.dic";
    if (kelva::platform::PathExists(dictionary)) {
        std::printf("language dictionary: %s\n", dictionary.c_str());
    } else {
        std::printf("language dictionary: the small test dictionary, kana only (no %s)\n",
                    dictionary.c_str());
        auto words = kelva::lgproc::wordlist::Standard();
        words.phrases.push_back({{"お", "オ", 0, 80}, {"早う", "ハヨー", 99, 1}});
        dictionary = folder.Write("qd7mlg6.dic", kelva::lgproc::wordlist::Build(words));
    }
    std::string voice = kelva::platform::ProgramFolder() + "VOFILE/voxa01.dic";
    if (kelva::platform::PathExists(voice)) {
        std::printf("voice: %s\n", voice.c_str());
    } else {
        std::printf("voice: the synthetic test voice (no %s)\n", voice.c_str());
        voice = folder.Write("voxa01.dic", kelva::synthe::TestVoiceBytes());
    }

    // Notifications come to a window of this thread.
    unsigned base = QUVO_MESSAGE_BASE;
    HWND window =
        kelva::platform::CreateWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    QUVO_CREATEPARAM param{};
    param.languageDictionary = dictionary.c_str();
    param.voiceDictionary = voice.c_str();
    param.target.window = window;
    param.notifyMode = QUVO_NOTIFY_WINDOW;
    QUVO_HANDLE speech = nullptr;
    if (QUVO_ERROR code = QUVO_create(&speech, &param)) {
        std::fprintf(stderr, "the speech engine cannot start: %s (0x%X)\n", Describe(code), code);
        return 1;
    }
    // What will be said, in UTF-8 like the text.
    if (auto phonetic = PhoneticString(speech, *text)) {
        std::printf("phonetic string: %s\n",
                    kelva::platform::TryToUtf8(*phonetic).value_or(*phonetic).c_str());
        std::fflush(stdout);
    }
    WAVEFORMATEX* format = nullptr;
    QUVO_getWaveFormat(speech, &format);
    const uint32_t rate = format ? format->nSamplesPerSec : 0;
    const int bits = format ? format->wBitsPerSample : 16;
    QUVO_freeWaveFormat(format);

    // The output is checked before any speech is made.
    kelva::platform::WavStream wav;
    if (!wav.Open(outPath, rate, bits, why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", outUtf8.c_str(), why.c_str());
        QUVO_delete(speech);
        return 1;
    }

    std::vector<char> memory[2] = {std::vector<char>(kBufferSize), std::vector<char>(kBufferSize)};
    QUVO_WAVEBUFFER buffers[2] = {};
    for (int i = 0; i < 2; ++i) {
        buffers[i].data = memory[i].data();
        buffers[i].size = kBufferSize;
        QUVO_addWaveBuffer(speech, &buffers[i]);
    }
    QUVO_TEXTBUFFER queued{text->c_str(), static_cast<int>(text->size()), 4,
                           QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN};
    if (QUVO_ERROR code = QUVO_addTextBuffer(speech, kTextId, &queued)) {
        std::fprintf(stderr, "the text cannot be queued: %s (0x%X)\n", Describe(code), code);
        QUVO_delete(speech);
        return 1;
    }

    int result = 0;
    bool heard = false;  // a sample other than silence
    double nextProgress = kProgressEvery;
    const double bytesPerSecond = rate ? rate * (bits / 8.0) : 1;
    for (bool done = false; !done;) {
        MSG msg;
        if (!kelva::platform::GetMessage(&msg)) break;
        if (msg.message == base + QUVO_NOTIFY_WAVEBUFFER) {
            auto* buffer = reinterpret_cast<QUVO_WAVEBUFFER*>(msg.lParam);
            if (buffer->error) continue;
            const auto* bytes = reinterpret_cast<const uint8_t*>(buffer->data);
            const uint8_t silence = bits == 8 ? 0xFF : 0;  // mu-law codes silence as 0xFF
            for (DWORD i = 0; i < buffer->filled && !heard; ++i) heard = bytes[i] != silence;
            if (!wav.Append({bytes, buffer->filled}, why)) {
                std::fprintf(stderr, "cannot write %s: %s\n", outUtf8.c_str(), why.c_str());
                result = 1;
                break;
            }
            const double seconds = wav.DataBytes() / bytesPerSecond;
            if (seconds >= nextProgress) {
                std::printf("%.0f s of audio, %u%% of the text\n", seconds,
                            static_cast<unsigned>(100.0 * (buffer->offset + buffer->length) /
                                                  std::max<size_t>(text->size(), 1)));
                std::fflush(stdout);
                nextProgress += kProgressEvery;
            }
            QUVO_addWaveBuffer(speech, buffer);
        } else if (msg.message == base + QUVO_NOTIFY_TEXTDONE) {
            done = msg.lParam == static_cast<LPARAM>(kTextId);
        } else if (msg.message == base + QUVO_NOTIFY_ERROR) {
            const auto code = static_cast<QUVO_ERROR>(msg.lParam);
            std::fprintf(stderr, "speaking failed: %s (0x%X)\n", Describe(code), code);
            result = 1;
            break;
        }
    }
    QUVO_delete(speech);
    kelva::platform::DestroyWindow(window);
    if (result) return result;
    if (!heard) {
        std::fprintf(stderr, "the text has nothing to speak: no file was written\n");
        return 1;
    }
    if (!wav.Finish(why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", outUtf8.c_str(), why.c_str());
        return 1;
    }
    std::printf(
        "wrote %s: %llu samples at %u Hz (%.2f s); not played: this job only writes "
        "the file\n",
        outUtf8.c_str(), static_cast<unsigned long long>(wav.DataBytes() / (bits / 8)), rate,
        wav.DataBytes() / bytesPerSecond);
    return 0;
}
