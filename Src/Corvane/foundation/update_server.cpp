/*
 * Downloads a signed version file, compares it with the program's own version and level and, if it
 * is newer and the user agrees, leaves input for the support tool and starts it. CheckForUpdate is
 * a chain of conditions, cheapest first, and the first that fails ends the check with false. It
 * reaches the network only through m_services.get; HttpGet is the libcurl form of that service,
 * with KeepBody collecting the body. The time of the last offer lives outside the objects, so all
 * instances in the process share it. SetBaseURL has to come before the check, since an empty base
 * URL is refused.
 */
#include "foundation/update_server.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "foundation/logs.h"
#include "foundation/name_value_map.h"
#include "platform/file_io.h"

namespace kelva::foundation {

namespace {

constexpr size_t kVersionFileLimit = 10240;
constexpr char kVersionFile[] = "version.sigs";
constexpr char kParameterFile[] = "Temp/Kelvasupport.dat";

// When the last version was offered in this run of the program.
std::optional<std::time_t>& LastOffer() {
    static std::optional<std::time_t> last;
    return last;
}

// The leading decimal number, as atol reads it.
long LeadingNumber(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

// libcurl's write callback, called once per piece received. Returning fewer bytes than were
// delivered makes libcurl stop with CURLE_WRITE_ERROR, which HttpGet accepts once the body is
// full. With 10,000 bytes held and 1,000 arriving, room is 240: those 240 are appended and 0 is
// returned.
size_t KeepBody(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<std::string*>(out);
    const size_t n = size * count;
    const size_t room = kVersionFileLimit - std::min(kVersionFileLimit, body->size());
    body->append(data, std::min(n, room));
    // Whatever lies beyond the limit is not read.
    return body->size() >= kVersionFileLimit ? 0 : n;
}

}  // namespace

CUpdateServer::CUpdateServer(Services services) : m_services(std::move(services)) {}

void CUpdateServer::ForgetLastOfferForTests() {
    LastOffer().reset();
}

// The status stays 0 unless the transfer ended well or was cut at the limit, so a connection lost
// halfway is not taken for an answer even if a 200 had arrived.
VersionAnswer CUpdateServer::HttpGet(const std::string& host, const std::string& object) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    VersionAnswer answer;
    CURL* h = curl_easy_init();
    if (!h) return answer;
    const std::string url = "http://" + host + object;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    // Redirects are not followed: a 301 comes back as status 301, which CheckForUpdate refuses
    // like everything but 200.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Kelva/1.40");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    // Together these two give up when less than 1 byte per second arrives for 30 seconds. There is
    // no limit on the total time, so a slow but steady download may finish.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // A body cut off at the limit is what was asked for.
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && answer.body.size() >= kVersionFileLimit))
        answer.status = int(status);
    curl_easy_cleanup(h);
    return answer;
}

bool CUpdateServer::CheckForUpdate(int32_t hiraganaFlag) {
    const std::string& base = m_baseUrl;
    // This one value turns the check off without a log entry; other unusable URLs are logged as
    // errors.
    if (base == "javascript:void()") return false;
    if (base.compare(0, 7, "http://") != 0) {
        LogError("DOMN_00000001",
                 ("BaseURL \"" + base + "\" は、\"http://\" で始まる必要があります。").c_str());
        return false;
    }
    const size_t slash = base.find('/', 7);
    if (slash == std::string::npos || base.back() != '/') {
        LogError("DOMN_00000002",
                 ("BaseURL \"" + base + "\" は、\"/\" で終わる必要があります。").c_str());
        return false;
    }
    const std::string host = base.substr(7, slash - 7);
    const std::string object = base.substr(slash) + kVersionFile;
    if (!m_services.isUserAdministrator()) return false;
    const std::time_t now = m_services.now();
    // Only an offer starts the 86,400 seconds. A failed download or an answer that is not newer
    // leaves LastOffer alone, so the next call asks the server again.
    if (LastOffer() && now < *LastOffer() + 24 * 60 * 60) return false;

    LogInfo("DOMN_20000001", ("ファイル(" + host + object + ")を取得します。").c_str());
    VersionAnswer answer = m_services.get(host, object);
    if (answer.status != 200) {
        LogWarning("DOMN_10000003",
                   ("URL " + host + object + " の取得がエラーになりました。(HTTP_STATUS: " +
                    std::to_string(answer.status) + ", Version)")
                       .c_str());
        return false;
    }
    // HttpGet keeps to the limit by itself, but m_services.get may be another function.
    if (answer.body.size() > kVersionFileLimit) answer.body.resize(kVersionFileLimit);
    std::unique_ptr<CSignedMessage> verifier = m_services.makeVerifier();
    // The signature is checked before anything is parsed, and the values below come from the
    // verifier's message, not from the raw body.
    if (!verifier->VerifyAdministratorMessage(reinterpret_cast<const BYTE*>(answer.body.data()),
                                              static_cast<DWORD>(answer.body.size()))) {
        LogError("DOMN_00000010", (host + object + " の署名の検証に失敗しました。").c_str());
        return false;
    }
    CNameValueMap values;
    values.Parse(reinterpret_cast<const char*>(verifier->GetMessage()), verifier->GetMessageSize());
    // The order matters: found[i] holds the value of keys[i], and the code below uses fixed
    // indexes, such as found[5] for NavigateURL.
    const char* const keys[6] = {"Version", "Level", "DownloadDir", "Size", "MD5", "NavigateURL"};
    std::string found[6];
    for (int i = 0; i < 6; ++i) {
        const std::string* value = values.GetValue(keys[i]);
        // Values end at a line end, so none can add keys to the tool's file.
        if (!value || value->empty()) {
            LogError("DOMN_00000013",
                     ("version ファイルの内容が不正です。(" + host + object + ")").c_str());
            return false;
        }
        found[i] = *value;
    }
    const long version = LeadingNumber(found[0]);
    const long level = LeadingNumber(found[1]);
    // Level counts only when the versions are equal. Against the program's 1 and 40, version 1
    // level 41 and version 2 level 0 are newer, while version 1 level 40 is not. Text without a
    // leading number reads as 0.
    if (!(version > kProgramVersion || (version == kProgramVersion && level > kProgramLevel)))
        return false;
    // Set before the question, so a No, or a failure in a later step, also holds back the next
    // offer for a day.
    LastOffer() = now;
    if (!m_services.askUser(hiraganaFlag)) return false;
    if (!m_services.writeNavigateFile(found[5])) {
        LogError("DOMN_00000017", "Navigate.dat の書き込みに失敗しました。");
        return false;
    }
    const std::string path = m_services.userDataFolder() + kParameterFile;
    // Something other than a regular file at this path is refused before the replacement; if no
    // status is returned, the write goes ahead.
    if (auto status = platform::StatPath(path); status && !status->isRegular) {
        LogError("DOMN_00000015", ("Kelva ダウンロードツールの入力ファイル " + path +
                                   " の対象がディスクではありません。")
                                      .c_str());
        return false;
    }
    const std::string parameters = "[ActionParameter]\nAction=VersionUp\nDownloadDir=" + found[2] +
                                   "\nSize=" + found[3] + "\nMD5=" + found[4] + "\n";
    std::error_code ec;
    if (!platform::ReplaceFile(path, parameters, ec)) {
        LogError("DOMN_00000014", ("Kelva ダウンロードツールの入力ファイル " + path +
                                   " が作成できませんでした。(" + std::to_string(ec.value()) + ")")
                                      .c_str());
        return false;
    }
    // Started last, because the parameter file has to be complete by the time the tool runs.
    if (!m_services.startSupportTool()) {
        LogError("DOMN_00000018", "ダウンロードツールの起動に失敗しました。");
        return false;
    }
    LogInfo("DOMN_20000002", "バージョンアップのためにダウンロードツールを起動します。");
    return true;
}

}  // namespace kelva::foundation
