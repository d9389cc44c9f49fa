#pragma once

// A plain mutex that clang's thread-safety analysis understands (-Wthread-safety on the clang
// build). A field marked KOVRA_GUARDED_BY(m) can be read or written only where the analysis sees m
// held, so "under the lock" is checked by the compiler instead of said in a comment. libstdc++'s
// std::mutex and std::lock_guard carry no annotations, hence these small wrappers; other compilers
// see plain code.

#include <mutex>

#if defined(__clang__)
#define KOVRA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KOVRA_THREAD_ANNOTATION(x)
#endif

#define KOVRA_CAPABILITY(x) KOVRA_THREAD_ANNOTATION(capability(x))
#define KOVRA_SCOPED_CAPABILITY KOVRA_THREAD_ANNOTATION(scoped_lockable)
#define KOVRA_GUARDED_BY(x) KOVRA_THREAD_ANNOTATION(guarded_by(x))
#define KOVRA_PT_GUARDED_BY(x) KOVRA_THREAD_ANNOTATION(pt_guarded_by(x))
#define KOVRA_REQUIRES(...) KOVRA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define KOVRA_ACQUIRE(...) KOVRA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define KOVRA_RELEASE(...) KOVRA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define KOVRA_TRY_ACQUIRE(...) KOVRA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define KOVRA_EXCLUDES(...) KOVRA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define KOVRA_ASSERT_CAPABILITY(x) KOVRA_THREAD_ANNOTATION(assert_capability(x))

namespace kovra::runtime::async {

class KOVRA_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() KOVRA_ACQUIRE() { mutex_.lock(); }
  void unlock() KOVRA_RELEASE() { mutex_.unlock(); }
  [[nodiscard]] bool try_lock() KOVRA_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

  // Tells the analysis that the lock is held here: for a callback that the lock's holder runs (a
  // wait's readiness test, a primitive's change), which the analysis looks at on its own. It
  // checks nothing at run time.
  void assert_held() const KOVRA_ASSERT_CAPABILITY(this) {}

 private:
  std::mutex mutex_;
};

// Holds a Mutex for a scope; unlock() and lock() release and take it again inside the scope (also
// what std::condition_variable_any needs of a lock).
class KOVRA_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) KOVRA_ACQUIRE(mutex) : mutex_(&mutex) { mutex_->lock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  ~MutexLock() KOVRA_RELEASE() {
    if (held_) {
      mutex_->unlock();
    }
  }

  void lock() KOVRA_ACQUIRE() {
    mutex_->lock();
    held_ = true;
  }
  void unlock() KOVRA_RELEASE() {
    held_ = false;
    mutex_->unlock();
  }

 private:
  Mutex* mutex_;
  bool held_ = true;
};

}  // namespace kovra::runtime::async
