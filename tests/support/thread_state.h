#pragma once

// What the thread library holds of the running thread.

namespace kovra::test {

// Whether the running thread is detached: nothing is kept of it once it ends, for a join. A
// joinable thread that ends and is never joined keeps its record (its stack on Linux, its handle
// on Windows) for the process's life.
[[nodiscard]] bool running_thread_is_detached();

}  // namespace kovra::test
