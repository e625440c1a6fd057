// The text of /bt/ver.txt against the program's own version and the installer's.

#include "update/Version.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::Bytes(data, size);
    // Two texts, split at the first line break (a server's text is often one line).
    const auto cut = input.find('\n');
    const std::string a = input.substr(0, cut);
    const std::string b = cut == std::string::npos ? GetOwnVersion() : input.substr(cut + 1);

    const int ab = CompareVersions(a, b);
    const int ba = CompareVersions(b, a);
    FUZZ_CHECK(ab >= -2 && ab <= 1);
    // An order, not a coin toss: swapping the sides swaps the answer.
    if (ab == -2) {
        FUZZ_CHECK(ba == -2);
    } else {
        FUZZ_CHECK(ba == -ab);
        FUZZ_CHECK(CompareVersions(a, a) == 0);
    }
    const int own = CompareVersions(a, GetOwnVersion());
    FUZZ_CHECK(own >= -2 && own <= 1);
    return 0;
}
