/*
 * Builds a shared backend client aimed at a loopback test server, whose HTTP client trusts that
 * server's certificate file and which carries a publishable test credential.
 */
#include "support/LoopbackZervClient.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Support/CurlHttpClient.hpp"

namespace quorla::test {

std::shared_ptr<ZervClient> loopbackZervClient(const LoopbackServer& server) {
    auto http = std::make_shared<CurlHttpClient>(CurlHttpClient::Options{LoopbackServer::certificateFile()});
    auto client = std::make_shared<ZervClient>(ZervClient::Options{server.url(), {}}, std::move(http));
    client->setCredential("sb_publishable_test");
    return client;
}

} // namespace quorla::test
