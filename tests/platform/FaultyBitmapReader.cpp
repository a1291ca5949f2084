// A bitmap reader for tests that fails as a faulty decoder would, on the
// files whose names (less their folders) say so, and decodes the others as
// the real reader does:
// "crash" in a name stops it on SIGSEGV, "hang" makes it wait for ever,
// "alloc" makes it allocate past the reader's memory limit.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/BitmapReader.h"
#include "platform/ReaderProcess.h"

using namespace vimblo;

VIMBLO_READER_SANITIZER_LIMIT

int main() {
    std::vector<uint8_t> request;
    uint8_t buf[65536];
    for (ssize_t n; (n = ::read(0, buf, sizeof buf)) > 0;)
        request.insert(request.end(), buf, buf + n);
    LimitReaderMemory(BitmapReaderMemory(request.size(), request.size()));
    size_t pos = 0;
    auto u32 = [&] {
        uint32_t v;
        std::memcpy(&v, &request[pos], 4);
        pos += 4;
        return v;
    };
    while (pos < request.size()) {
        std::string name(reinterpret_cast<const char*>(&request[pos + 4]), u32());
        pos += name.size();
        uint32_t size = u32();
        const uint8_t* bytes = &request[pos];
        pos += size;
        const std::string base = name.substr(name.find_last_of('/') + 1);
        if (base.find("crash") != std::string::npos) {
            // As a decoder's fault ends a plain build's reader (a sanitizer's
            // handler would make it an abort).
            struct sigaction plain {};
            plain.sa_handler = SIG_DFL;
            ::sigaction(SIGSEGV, &plain, nullptr);
            std::raise(SIGSEGV);
        }
        if (base.find("hang") != std::string::npos) {
            for (;;)
                ::pause();
        }
        if (base.find("alloc") != std::string::npos) {
            // More than either limit lets one allocation take, as the
            // decoder allocates (malloc).
            void* hoard = std::malloc(size_t(4) << 30);
            if (!hoard)
                return kReaderOutOfMemory;
            std::memset(hoard, 1, size_t(4) << 30);
            std::free(hoard);
            return 1;
        }
        Image image;
        std::string error;
        try {
            image = DecodeImage(bytes, size, name);
        } catch (const std::exception& e) {
            error = e.what();
        }
        std::vector<uint8_t> reply = PackBitmapReplyHeader(error.empty() ? &image : nullptr, error);
        reply.insert(reply.end(), image.Rgba.begin(), image.Rgba.end());
        if (::write(1, reply.data(), reply.size()) != ssize_t(reply.size()))
            return 1;
    }
    return 0;
}
