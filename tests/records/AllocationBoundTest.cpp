// The readers size their tables only after checking that the file holds what
// the header claims: a few bytes claiming thousands of records cost no more
// memory than the error message. Every allocation of the program passes
// through the replaced operator new below, which notes the largest request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "records/MapFiles.h"
#include "records/Packing.h"
#include "tests/records/RecordsTestSupport.h"

namespace {
std::atomic<size_t> largestRequest{0};
}  // namespace

// Not inlined, so that the compiler does not pair a call of new with free().
[[gnu::noinline]] void* operator new(size_t n) {
    size_t seen = largestRequest.load();
    while (n > seen && !largestRequest.compare_exchange_weak(seen, n)) {
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

using namespace vimblo;

namespace {

// The largest single allocation made while `f` runs and throws.
size_t LargestAllocationOfRefusal(const std::function<void()>& f) {
    largestRequest = 0;
    bool refused = false;
    try {
        f();
    } catch (const VimbloError&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    return largestRequest;
}

}  // namespace

TEST(AllocationBound, HugeCountsInTinyFilesAreRefusedBeforeAllocating) {
    // A table of 32 768 compiled quads alone would be several megabytes.
    constexpr size_t kSmall = 4096;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<void(const std::vector<uint8_t>&)> read;
    } cases[] = {
        {"compiled map claiming 32767 quads in 14 bytes", test::PackedHeader(32767, 0, 0),
         [](auto& b) { ParseCompiledMap(b.data(), b.size(), "q.vcm"); }},
        {"compiled map claiming 32767 entities", test::PackedHeader(0, 0, 32767),
         [](auto& b) { ParseCompiledMap(b.data(), b.size(), "e.vcm"); }},
        {"compiled map claiming 32768 names", test::PackedHeader(0, 32767, 0),
         [](auto& b) { ParseCompiledMap(b.data(), b.size(), "n.vcm"); }},
        {"library claiming 32768 slots in 4 bytes",
         {0xFF, 0x7F, 0, 0},
         [](auto& b) { ParseTextureLibrary(b.data(), b.size(), "Editor.cfg"); }},
        {"editor map of 14 bytes", test::PackedHeader(1000, 0, 1000),
         [](auto& b) { ParseEditorMap(b.data(), b.size(), "s.vem"); }},
    };
    for (const Case& c : cases) {
        EXPECT_LT(LargestAllocationOfRefusal([&] { c.read(c.bytes); }), kSmall) << c.what;
    }
}

TEST(AllocationBound, TheProbeSeesATableOfTheClaimedSize) {
    // The same probe does see the tables of a map whose file holds them.
    CompiledMap m;
    m.Header.BufferCount = 2000;
    m.Buffers.resize(2001);
    m.Entities.resize(1);
    m.TextureNames = {""};
    std::vector<uint8_t> bytes = SerializeCompiledMap(m);
    largestRequest = 0;
    ParseCompiledMap(bytes.data(), bytes.size(), "big.vcm");
    EXPECT_GE(largestRequest.load(), 2001 * sizeof(CompiledBuffer));
}
