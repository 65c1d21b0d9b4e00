/*
 * Sends HTTP requests through libcurl and either gathers the reply body into a string (send) or
 * streams it into a file (download). Both go through perform. perform first checks the address
 * with checkedAddress, then sets up a fresh easy handle whose body, header and progress callbacks
 * all share one Transfer; that Transfer counts bytes against the limit and records why a write
 * stopped. performStoppably then drives the handle on a private multi handle, so a stop request
 * ends the wait at once. When a transfer fails, the state left in the Transfer and the token
 * decides which error is thrown, in a fixed order of precedence.
 */
#include "Support/CurlHttpClient.hpp"

#include "Support/AtomicFile.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace quorla {
namespace {

// The four-iterator std::equal also compares lengths, so texts of different length are never
// equal; each byte is lowered with std::tolower first.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Strips spaces, tabs, CR and LF from both ends, so " text/html\r\n" becomes "text/html"; an empty
// or all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// call_once runs curl_global_init on the first request only, even when several threads start
// requests at the same moment.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
// Owns a string that libcurl allocated and releases it with curl_free at scope end; while text is
// null, as for a part the address lacks, view() is empty.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
    std::string_view view() const { return text ? std::string_view(text) : std::string_view(); }
};

// The parts of an address the checks and the error texts need.
struct Address {
    bool loopback = false;
    // Kept, like the query, only so that transportMessage can tell whether libcurl's error text
    // repeats it.
    std::string path;
    std::string query;
};

Address checkedAddress(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw HttpError(HttpError::Kind::refusedAddress, "The request address is not valid.");
    CurlText scheme, host, path, query;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host.text, 0);
    curl_url_get(parsed.get(), CURLUPART_PATH, &path.text, 0);
    curl_url_get(parsed.get(), CURLUPART_QUERY, &query.text, 0);
    Address address;
    address.loopback = host.view() == "127.0.0.1";
    address.path = std::string(path.view());
    address.query = std::string(query.view());
    const bool secure = equalsIgnoringCase(scheme.view(), "https");
    const bool plainLoopback = equalsIgnoringCase(scheme.view(), "http") && address.loopback;
    if (!secure && !plainLoopback)
        throw HttpError(HttpError::Kind::refusedAddress, "Only https addresses are allowed.");
    return address;
}

// The file a download streams into, written through its descriptor so that each write's failure and its reason
// reach the caller.
struct DownloadFile {
    // A reference: a DownloadFile must not outlive the path it was built from; download builds it
    // from its own destination argument.
    const std::filesystem::path& path;
    // Reset to -1 whenever it is closed, so the clean-up in download never closes it twice.
    int fd = -1;
    // Set by receiveBody from writeAll's result; perform reports it only when the transfer then
    // fails.
    int error = 0; // why a write failed

    // What the user is told when the system's `reason` stopped the file from being `what` ("created", "written").
    std::string failure(const char* what, int reason) const {
        return "The download file \u201c" + path.string() + "\u201d cannot be " + what + " (" +
               std::generic_category().message(reason) + ")";
    }
};

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
    // Copied from maximumBytes. With the default of 0, any body chunk that is not empty already
    // goes over it.
    std::size_t limit = 0;
    std::size_t received = 0;
    bool overLimit = false;
    // Exactly one of body and file is set: send passes a body string, download passes a file.
    std::string* body = nullptr;
    DownloadFile* file = nullptr;
    std::vector<HttpHeader>* headers = nullptr;
    // Polled by reportProgress and by the wait loop in performStoppably.
    CancellationToken token;
};

// Returning fewer bytes than offered makes libcurl abort the transfer; overLimit or file->error
// records the reason for perform. Comparing with the room left, rather than adding to received,
// cannot overflow, because received never exceeds limit. Example: limit 100, received 90, a chunk
// of 20 is more than the 10 left, so it is refused and nothing of it is stored.
size_t receiveBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (length > transfer.limit - transfer.received) {
        transfer.overLimit = true;
        return 0;
    }
    transfer.received += length;
    if (transfer.file) {
        if (const int error = writeAll(transfer.file->fd, data, length)) {
            transfer.file->error = error;
            return 0;
        }
    } else {
        transfer.body->append(data, length);
    }
    return length;
}

size_t receiveHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    const std::string_view line = trimmed(std::string_view(data, length));
    // A status line starts the headers of a new reply (after a redirect or an interim 100).
    if (line.starts_with("HTTP/")) {
        transfer.headers->clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer.headers->push_back(
            {std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1)))});
    }
    return length;
}

// A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which perform turns into
// CancellationError.
int reportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->token.stop_requested() ? 1 : 0;
}

// Runs the transfer as curl_easy_perform would, on a multi handle of its own whose wait a stop request wakes:
// the easy interface notices a stop only at its next progress report, up to a second later, and quitting
// waits for the transfers it stops.
CURLcode performStoppably(CURL* easy, CancellationToken token) {
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    // An easy handle that cannot be driven is reported as libcurl's out-of-memory code, and
    // perform reports it through transportMessage.
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    {
        // Gone before the handle is, so that no wake-up reaches a handle being taken down.
        const std::stop_callback wake(token, [handle = multi.get()] { curl_multi_wakeup(handle); });
        // Each round lets libcurl work, stops once nothing is running, then checks for a stop,
        // then waits up to 1000 ms for socket activity or a wake-up.
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_RECV_ERROR;
                break;
            }
            if (running == 0) {
                // Drains every queued message. Only the DONE message for this easy handle sets the
                // result; without one the result stays CURLE_OK.
                int queued = 0;
                while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
                break;
            }
            // A stop request wakes curl_multi_poll through the callback, so the loop reaches this
            // check without waiting out the second; it returns the same code that a progress abort
            // would give.
            if (token.stop_requested()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_RECV_ERROR;
                break;
            }
        }
    }
    // Detaches the easy handle before the multi handle is destroyed at scope end, so that
    // perform's own cleanup later frees the easy handle alone.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

// Rounds up and caps before the cast so that a huge timeout cannot overflow long; 0.2 s becomes 1
// whole second here and 200 ms below.
long wholeSecondsUp(double seconds) { return static_cast<long>(std::min(std::ceil(seconds), 1e9)); }
long milliseconds(double seconds) { return static_cast<long>(std::min(std::ceil(seconds * 1000), 1e12)); }

// libcurl's own wording, unless it would repeat the address (which may carry a key or a signature).
std::string transportMessage(CURLcode code, const char* buffer, const Address& address) {
    // errorBuffer starts zeroed, so it is empty when libcurl wrote no detail. A path of "/" alone
    // is ignored, since it would match almost any text. When either part of the address appears in
    // the detail, the generic curl_easy_strerror text is used instead.
    const std::string_view detail = trimmed(buffer);
    const bool revealsQuery = !address.query.empty() && detail.find(address.query) != std::string_view::npos;
    const bool revealsPath = address.path.size() > 1 && detail.find(address.path) != std::string_view::npos;
    if (detail.empty() || revealsQuery || revealsPath) return curl_easy_strerror(code);
    return std::string(detail);
}

HttpResponse perform(const HttpRequest& request, std::string* body, DownloadFile* file, CancellationToken token,
                     const std::optional<std::filesystem::path>& caFile) {
    // The address is checked, and a stop already requested is honoured, before any libcurl state
    // is created.
    const Address address = checkedAddress(request.url);
    if (token.stop_requested()) throw CancellationError();
    initialiseCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) throw HttpError(HttpError::Kind::transport, "Cannot start an HTTP request.");
    CURL* easy = handle.get();

    HttpResponse response;
    Transfer transfer;
    transfer.limit = request.maximumBytes;
    transfer.body = body;
    transfer.file = file;
    transfer.headers = &response.headers;
    transfer.token = token;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Stops libcurl from using signals, which a process with several threads at once requires.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, address.loopback ? "http,https" : "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, address.loopback ? "http,https" : "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.refuseRedirects ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // An empty string lets libcurl offer every encoding it can decode. receiveBody sees decoded
    // bytes, so the size limit counts the decoded body.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // An empty proxy keeps a proxy set in the environment from carrying traffic meant for the
    // local server.
    if (address.loopback) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (caFile) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile->c_str());

    // Caps the connect phase, and through the low-speed pair a stall: under 1 byte/s for the
    // rounded-up seconds ends the transfer as timed out. Example: 60 gives a 60000 ms connect
    // limit and a 60 s stall limit.
    if (request.idleTimeout > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.idleTimeout));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, wholeSecondsUp(request.idleTimeout));
    }
    if (request.totalTimeout > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(request.totalTimeout));

    // GET and HEAD ignore request.body. POST always sends its body, even an empty one. Other
    // methods send a body only when it is not empty. POSTFIELDS points into request.body, which
    // stays alive until perform returns.
    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "POST" || !request.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    // curl_slist_append returns the list head. The old pointer is released before reset so that
    // the nodes still in the list are not freed; when appending fails, the list built so far stays
    // owned and is freed.
    auto appendHeader = [&](const std::string& line) {
        curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
        if (!extended) throw HttpError(HttpError::Kind::transport, "Cannot start an HTTP request.");
        headerList.release();
        headerList.reset(extended);
    };
    for (const auto& field : request.headers)
        appendHeader(field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
    appendHeader("Expect:"); // no interim 100 round trip before a body
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList.get());

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    // Progress reports are off by default; turning them on is what lets reportProgress run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = performStoppably(easy, token);
    if (code != CURLE_OK) {
        // A stop request comes first, since it can abort a transfer in any state. overLimit is
        // checked before file errors, because both abort through the body callback. Only then are
        // timeouts and libcurl's own text reported.
        if (code == CURLE_ABORTED_BY_CALLBACK || token.stop_requested()) throw CancellationError();
        if (transfer.overLimit)
            throw HttpError(HttpError::Kind::tooLarge, "The server's reply is larger than the " +
                                                           std::to_string(request.maximumBytes) +
                                                           " bytes allowed.");
        if (file && file->error) throw HttpError(HttpError::Kind::transport, file->failure("written", file->error));
        if (code == CURLE_OPERATION_TIMEDOUT) throw HttpError(HttpError::Kind::timedOut, "The request timed out.");
        throw HttpError(HttpError::Kind::transport, transportMessage(code, errorBuffer, address));
    }
    // The status stays 0 when no reply status was received.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

} // namespace

// A linear search that returns the first match, so a repeated field yields only its first value.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& field : headers)
        if (equalsIgnoringCase(field.name, name)) return field.value;
    return std::nullopt;
}

CurlHttpClient::CurlHttpClient() = default;

CurlHttpClient::CurlHttpClient(Options options) : options_(std::move(options)) {}

std::shared_ptr<HttpClient> CurlHttpClient::shared() {
    // A function-local static, so it is created once, on the first call, even when threads race to
    // it; every caller shares that one instance.
    static const auto client = std::make_shared<CurlHttpClient>();
    return client;
}

HttpResponse CurlHttpClient::send(const HttpRequest& request, CancellationToken token) {
    std::string body;
    // perform fills the status and headers; the body gathered here is moved in afterwards.
    HttpResponse response = perform(request, &body, nullptr, token, options_.caFile);
    response.body = std::move(body);
    return response;
}

HttpResponse CurlHttpClient::download(const HttpRequest& request, const std::filesystem::path& destination,
                                      CancellationToken token) {
    // The file is opened before any network work, so a destination that cannot be created fails
    // without a connection. O_TRUNC empties an older file, the mode 0666 is reduced by the umask,
    // and O_CLOEXEC keeps child processes from inheriting it.
    DownloadFile file{destination, ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (file.fd < 0) throw HttpError(HttpError::Kind::transport, file.failure("created", errno));
    // Closes the file if it is still open, then removes it, ignoring removal errors, so the
    // original exception is the one that reaches the caller.
    auto removeDestination = [&] {
        if (file.fd >= 0) ::close(std::exchange(file.fd, -1));
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
    };
    try {
        HttpResponse response = perform(request, nullptr, &file, token, options_.caFile);
        // A file system may report a failed write only when the file closes (NFS, a full quota).
        if (::close(std::exchange(file.fd, -1)) != 0)
            throw HttpError(HttpError::Kind::transport, file.failure("written", errno));
        return response;
    } catch (...) {
        removeDestination();
        throw;
    }
}

} // namespace quorla
