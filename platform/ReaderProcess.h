// The reader processes: decoders of outside files (meshes, bitmaps) that have
// crashed, hung or allocated without bound on malformed input run in programs
// of their own beside the programs. The caller hands a reader its request on
// standard input and reads its reply from standard output; a reader that
// crashes, runs out of memory or stops answering ends there, and the caller
// is told so in place of a reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vimblo {

struct ReaderRun {
    enum class End { Exited, Signalled, TimedOut };
    End How = End::Exited;
    int Status = 0;  // the exit status, or the signal
    // What the reader wrote, to the end or to the moment it was stopped.
    std::vector<uint8_t> Reply;
    bool Succeeded() const { return How == End::Exited && Status == 0; }
    // "the reader stopped on signal 11", "the reader took too long", ...
    std::string Why() const;
};

// Starts `reader` (a program file; `name` is its argument, for its messages),
// sends it `request`, and collects its reply. The reader is stopped once it
// has written nothing for `idleSeconds`. Only a reader that cannot be started
// throws: "NAME: cannot start the KIND READER: why" (`kind` as "mesh reader").
ReaderRun RunReader(const char* kind, const std::string& reader, const std::string& name,
                    const std::vector<uint8_t>& request, int idleSeconds);

// Called by a reader: its whole request, read from `in` to its end (false
// on a read error).
bool ReadRequest(int in, std::vector<uint8_t>& request);

// Called by a reader before it decodes: no more than `bytes` of address
// space from now on, so that a file claiming huge contents makes an
// allocation fail in the reader instead of taking the machine's memory.
// (Under AddressSanitizer, whose shadow memory needs the address space, the
// sanitizer's own allocation limit is used instead.)
void LimitReaderMemory(size_t bytes);

// The exit status of a reader whose allocation failed under that limit.
constexpr int kReaderOutOfMemory = 3;

}  // namespace vimblo

#if defined(__SANITIZE_ADDRESS__)
#define VIMBLO_READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIMBLO_READER_ASAN 1
#endif
#endif

// For a reader's main file only: under AddressSanitizer, whose shadow memory
// takes terabytes of address space (so that no address-space limit can be
// set), the sanitizer's allocator refuses any single allocation above 1 GB:
// malloc returns null (the bitmap decoder's own allocations, refused as
// such), new ends the reader.
#ifdef VIMBLO_READER_ASAN
#define VIMBLO_READER_SANITIZER_LIMIT                                     \
    extern "C" const char* __asan_default_options() {                     \
        return "max_allocation_size_mb=1024:allocator_may_return_null=1"; \
    }
#else
#define VIMBLO_READER_SANITIZER_LIMIT
#endif
