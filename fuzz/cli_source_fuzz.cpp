// Parses arbitrary command-line sides: a database address, or else a snapshot path. Nothing
// may crash, and a password written into an address never survives its redaction.
#include <cstdlib>

#include "FuzzInput.hpp"
#include "sources/LiveAddress.hpp"

using namespace tablor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        if (const auto side = ParseLiveSide(text)) {
            // A side without a host is the server's local socket: "[local]" stands before it.
            const bool local = side->serverName.empty() || side->serverName.front() == ':';
            const std::string expected =
                (local ? "[local]" : "") + side->serverName + "." + side->databaseName;
            if (side->DisplayName() != expected) std::abort();
        }
    } catch (const LiveSideError&) {
    }
    // "scheme://user:SECRET@host": the secret must be gone from what is shown.
    const std::string secret = "S3cr3tPassw0rd";
    if (text.find(secret) != std::string::npos) return 0;
    const std::string shown = RedactedAddress("sqlserver://user:" + secret + "@" + text);
    if (shown.find(secret) != std::string::npos) std::abort();
    return 0;
}
