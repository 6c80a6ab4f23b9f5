#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/system/MemoryTuning.h"

// The C library's own allocator, under the sanitizers' too (which take over malloc and mallopt).
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);
extern "C" int __libc_mallopt(int option, int value);

namespace {

using Range = plat::MemoryTuning::Range;
constexpr uintptr_t kMiB = uintptr_t(1) << 20;

TEST(MemoryTuning, MarksWholeHugePagesOfTheFreeTop)
{
    const uintptr_t heap = 0x5000000000;  // a huge page's start
    struct Case {
        const char* what;
        uintptr_t topFrom, heapFrom, heapTo;
        Range expected;
    };
    const Case cases[] = {
        {"top on a huge page's start", heap + 4 * kMiB, heap, heap + 20 * kMiB, {heap + 4 * kMiB, heap + 20 * kMiB}},
        {"top inside a huge page: from the next",
         heap + 5 * kMiB,
         heap,
         heap + 20 * kMiB,
         {heap + 6 * kMiB, heap + 20 * kMiB}},
        {"heap's end inside a huge page: to its start",
         heap + 4 * kMiB,
         heap,
         heap + 21 * kMiB,
         {heap + 4 * kMiB, heap + 20 * kMiB}},
        {"whole heap free", heap + 4096, heap + 4096, heap + 10 * kMiB, {heap + 2 * kMiB, heap + 10 * kMiB}},
        {"top within one huge page", heap + 17 * kMiB, heap, heap + 19 * kMiB, {}},
        {"nothing free", heap + 20 * kMiB, heap, heap + 20 * kMiB, {}},
        {"top below the heap", heap - 4 * kMiB, heap, heap + 20 * kMiB, {}},
        {"top beyond the heap", heap + 30 * kMiB, heap, heap + 20 * kMiB, {}},
        {"no heap", heap, heap, heap, {}},
    };
    for (const Case& c : cases) {
        const Range range = plat::MemoryTuning::hugePageRange(c.topFrom, c.heapFrom, c.heapTo);
        EXPECT_EQ(range.from, c.expected.from) << c.what;
        EXPECT_EQ(range.to, c.expected.to) << c.what;
    }
}

// Whether the heap's mappings that cover [from, to) are all marked for huge pages (the "hg" flag).
bool MarkedForHugePages(uintptr_t from, uintptr_t to)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool heap = false;
    uintptr_t covered = 0;
    while (std::getline(smaps, line)) {
        unsigned long s = 0;
        unsigned long e = 0;
        // A mapping's first line starts with its range; its fields' names are not ranges.
        if (std::sscanf(line.c_str(), "%lx-%lx ", &s, &e) == 2) {
            start = s;
            end = e;
            heap = line.find("[heap]") != std::string::npos;
        } else if (heap && line.rfind("VmFlags:", 0) == 0 && start < to && end > from) {
            if ((line + " ").find(" hg ") == std::string::npos) return false;
            covered += std::min(end, to) - std::max(start, from);
        }
    }
    return covered == to - from;
}

// In a child process (the marks stay with the process), on the C library's heap with a pad and a mapping
// threshold set as the game's allocator set-up sets them (smaller here): a block taken from the top after the
// call lies on marked huge pages, the block in use before it does not; once the top is used up and the
// heap has grown unmarked, the next call marks the new top.
TEST(MemoryTuning, MarksTheHeapsFreeTopForHugePages)
{
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", R_OK) != 0)
        GTEST_SKIP() << "the kernel offers no transparent huge pages";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        __libc_mallopt(M_MMAP_THRESHOLD, 64 << 20);
        __libc_mallopt(M_TRIM_THRESHOLD, 256 << 20);
        __libc_mallopt(M_TOP_PAD, 8 << 20);
        char* used = static_cast<char*>(__libc_malloc(kMiB));
        used[0] = 1;
        const size_t blockSize = 16 * kMiB;
        for (int round = 0; round < 2; ++round) {
            plat::MemoryTuning::preferHugePages();
            const uintptr_t fresh = reinterpret_cast<uintptr_t>(__libc_malloc(blockSize));
            const uintptr_t from = (fresh + 2 * kMiB - 1) & ~(2 * kMiB - 1);
            if (!MarkedForHugePages(from, (fresh + blockSize) & ~(2 * kMiB - 1))) _exit(2 + round);
            if (MarkedForHugePages(reinterpret_cast<uintptr_t>(used), reinterpret_cast<uintptr_t>(used) + 4096))
                _exit(4);
            // The top used up: the heap grows by the pad, unmarked.
            const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
            for (int i = 0; i < 64 && reinterpret_cast<uintptr_t>(sbrk(0)) == end; ++i) __libc_malloc(blockSize);
            if (reinterpret_cast<uintptr_t>(sbrk(0)) == end) _exit(5);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the top is not marked; 3: the top after the heap grew is not marked; "
                                         "4: the block in use is marked; 5: the heap did not grow";
}

}  // namespace
