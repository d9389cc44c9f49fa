// Asio comes first here on purpose, before any standard header: Asio 1.22 chooses how it allocates
// and frees coroutine frames from a macro of the standard library, so a file that reached Asio
// first used to choose otherwise than the rest of the program (frames allocated with one function
// and freed with another). The build sets Asio's configuration for every file alike.
#include <asio/detail/config.hpp>

#if defined(ASIO_HAS_STD_ALIGNED_ALLOC)
constexpr bool kAsioUsesAlignedAlloc = true;
#else
constexpr bool kAsioUsesAlignedAlloc = false;
#endif

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

#if defined(_GLIBCXX_HAVE_ALIGNED_ALLOC)
constexpr bool kLibraryHasAlignedAlloc = true;
#else
constexpr bool kLibraryHasAlignedAlloc = false;
#endif

TEST(AsioConfiguration, FrameAllocationDoesNotDependOnWhatAFileIncludesFirst) {
  EXPECT_EQ(kAsioUsesAlignedAlloc, kLibraryHasAlignedAlloc);
}

}  // namespace
