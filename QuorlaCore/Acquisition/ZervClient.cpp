/*
 * Calls named backend functions by POST and fetches signed objects, all through one shared
 * HttpClient. The constructor takes the host out of the project URL, and download accepts only
 * object URLs on that host. request uses the caller's credential if given, otherwise a copy of the
 * stored one, and turns any reply other than 200 into a rejected error carrying the backend's
 * code. download checks the address and size ceiling, streams into a temporary file that is
 * removed on every exit, demands an exact length, then reads the file back. withinLimit turns a
 * transfer over its byte limit into invalidResponse.
 */
#include "Acquisition/ZervClient.hpp"

#include "Acquisition/UrlParts.hpp"
#include "Store/ProductConfiguration.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/CurlHttpClient.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace quorla {

namespace {

// Function calls may stay silent longer than object fetches; both share the same overall transfer
// ceiling.
constexpr double kFunctionIdleTimeout = 60;
constexpr double kObjectIdleTimeout = 30;
constexpr double kTransferTimeout = 180;

// Parsing is non-throwing, so a body that is not JSON yields a discarded value that fails
// is_object. {"error":"quota"} gives "quota"; {"error":42}, an HTML page or an empty body all give
// "request_failed".
std::string errorCode(const std::string& body) {
    const auto reply = Json::parse(body, nullptr, false);
    if (reply.is_object()) {
        const auto member = reply.find("error");
        if (member != reply.end() && member->is_string()) return member->get<std::string>();
    }
    return "request_failed";
}

// Runs the transfer, turning a reply over its byte limit into invalidResponse.
template <class Transfer>
HttpResponse withinLimit(Transfer&& transfer) {
    try {
        return transfer();
    } catch (const HttpError& error) {
        // Every other HttpError kind, and anything else the transfer throws, passes through
        // unchanged.
        if (error.kind() == HttpError::Kind::tooLarge) throw ZervNetworkError::invalidResponse();
        throw;
    }
}

// Removes the file on every way out, ignoring errors.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    // The error_code overload keeps the destructor from throwing, including when the file is
    // already gone.
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // Copying is deleted so only one object ever owns, and removes, the path.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

ZervClient::ZervClient(Options options, std::shared_ptr<HttpClient> http)
    : options_(std::move(options)), http_(std::move(http)) {
    // If the URL does not parse or has no host, backendHost_ stays empty and isSignedObjectAddress
    // then rejects every URL.
    if (const auto parts = UrlParts::parse(options_.projectURL); parts && parts->host) backendHost_ = *parts->host;
}

std::shared_ptr<ZervClient> ZervClient::forProduct() {
    // The empty temporaryDirectory makes downloads use the system's temp folder.
    auto client = std::make_shared<ZervClient>(Options{std::string(ProductConfiguration::supabaseProjectURL), {}},
                                               CurlHttpClient::shared());
    client->setCredential(std::string(ProductConfiguration::supabasePublishableKey));
    return client;
}

// Passing nullopt clears the stored credential, so later calls that pass none fail with
// missing_credential.
void ZervClient::setCredential(std::optional<std::string> credential) {
    std::lock_guard lock(credentialMutex_);
    credential_ = std::move(credential);
}

// "zerv-onchain" and "zerv-device" get 8,388,608 bytes; every other name gets 2,000,000.
std::size_t ZervClient::replyLimit(const std::string& name) {
    // The device manifest may list up to 10,000 entries, which does not fit the smaller limit.
    return name == "zerv-onchain" || name == "zerv-device" ? kLargeReplyLimit : kReplyLimit;
}

std::string ZervClient::request(const std::string& name, const Json& body, const std::optional<std::string>& credential,
                                CancellationToken token, const std::vector<HttpHeader>& headers) {
    // An explicit credential wins; otherwise the stored one is copied under the lock so a
    // concurrent setCredential cannot change it halfway through building the request.
    std::optional<std::string> bearer = credential;
    if (!bearer) {
        std::lock_guard lock(credentialMutex_);
        bearer = credential_;
    }
    // This rejection happens before any network traffic and reports status 401.
    if (!bearer) throw ZervNetworkError::rejected("missing_credential", 401);

    HttpRequest call;
    call.method = "POST";
    call.url = options_.projectURL + "/functions/v1/" + name;
    call.body = body.dump();
    call.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + *bearer}};
    // Caller headers are appended after the client's two, never replacing them.
    call.headers.insert(call.headers.end(), headers.begin(), headers.end());
    call.idleTimeout = kFunctionIdleTimeout;
    call.totalTimeout = kTransferTimeout;
    call.refuseRedirects = true;
    call.maximumBytes = replyLimit(name);

    auto reply = withinLimit([&] { return http_->send(call, token); });
    // Only exactly 200 counts as success; 201 or 204 are thrown as rejected with their status.
    if (reply.status == 200) return std::move(reply.body);
    throw ZervNetworkError::rejected(errorCode(reply.body), static_cast<int>(reply.status));
}

bool ZervClient::isSignedObjectAddress(const std::string& url) const {
    // Requires https, a non-empty backend host equal to the URL's host, no user or password part,
    // and a path under kObjectPathPrefix; an http URL or one on another host fails.
    const auto parts = UrlParts::parse(url);
    return parts && parts->scheme == "https" && !backendHost_.empty() && parts->host == backendHost_ &&
           !parts->user && !parts->password && parts->path.starts_with(kObjectPathPrefix);
}

std::filesystem::path ZervClient::temporaryFile() const {
    const auto folder =
        options_.temporaryDirectory.empty() ? std::filesystem::temp_directory_path() : options_.temporaryDirectory;
    std::string pattern = (folder / "zerv-object-XXXXXX").string();
    // mkstemp creates a uniquely named file and rewrites the X's in pattern; the descriptor is
    // closed at once and the caller owns removal.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::filesystem::filesystem_error("Cannot create a temporary file", folder,
                                                        std::error_code(errno, std::generic_category()));
    ::close(fd);
    return pattern;
}

std::string ZervClient::download(const std::string& url, std::size_t maximumBytes, CancellationToken token) {
    // maximumBytes may not exceed kMaximumObjectBytes (8,388,608), whatever the object.
    if (!isSignedObjectAddress(url) || maximumBytes > kMaximumObjectBytes) throw ZervNetworkError::invalidResponse();

    HttpRequest fetch;
    fetch.url = url;
    fetch.idleTimeout = kObjectIdleTimeout;
    fetch.totalTimeout = kTransferTimeout;
    fetch.refuseRedirects = true;
    fetch.maximumBytes = maximumBytes;

    // Created before the transfer so cancellation, HttpError or invalidResponse all still remove
    // the file.
    const TemporaryFile file(temporaryFile());
    const auto reply = withinLimit([&] { return http_->download(fetch, file.path(), token); });
    // The size must match exactly: a 100-byte object asked for with maximumBytes 101 is rejected.
    if (reply.status != 200 || std::filesystem::file_size(file.path()) != maximumBytes)
        throw ZervNetworkError::invalidResponse();
    return readWholeFile(file.path());
}

} // namespace quorla
