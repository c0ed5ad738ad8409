// A slow disk for the tests and the benchmarks, preloaded into a program (LD_PRELOAD): opens and
// reads of one file take as long as asked, or never end until let go (a hung mount). A test sets
// it up through slow_io.h, found with dlsym so that a program without the library preloaded still
// links; a program that knows nothing of it is set up by NUVRA_SLOW_IO_PATH, NUVRA_SLOW_IO_OPEN_MS
// and NUVRA_SLOW_IO_READ_MS in its environment.
#define _GNU_SOURCE
#include "slow_io.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { max_fds = 64 };

// Held whenever the path, the hang flag or the descriptor list is read or changed, but not during
// a timed sleep or a real file call, so one slow thread does not hold up the others.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t released = PTHREAD_COND_INITIALIZER;
static char slow_path[4096];
static int open_ms, read_ms;
static int hung;
// The first slow_fd_count entries are the open descriptors of the slow file, in no particular
// order.
static int slow_fds[max_fds];
static int slow_fd_count;
static atomic_int slow_opens;

// The names are compared as text, with nothing resolved: if the slow path is /tmp/a.mp3, opening
// a.mp3 from within /tmp does not match. An empty slow_path matches nothing, and a null path goes
// on to the real call.
static int is_slow_path(const char *path) {
    if (!path)
        return 0;
    pthread_mutex_lock(&lock);
    const int slow = slow_path[0] && strcmp(path, slow_path) == 0;
    pthread_mutex_unlock(&lock);
    return slow;
}

static int is_slow_fd(int fd) {
    int slow = 0;
    pthread_mutex_lock(&lock);
    for (int i = 0; i < slow_fd_count && !slow; ++i)
        slow = slow_fds[i] == fd;
    pthread_mutex_unlock(&lock);
    return slow;
}

// A hang takes the place of the delay: a caller that was held returns as soon as the hang ends,
// without sleeping for ms as well. The condition wait gives up the lock while it sleeps, which is
// what lets nuvra_slow_io_hang get in to clear the flag.
static void wait_ms(int ms) {
    pthread_mutex_lock(&lock);
    if (hung) {
        while (hung)
            pthread_cond_wait(&released, &lock);
        pthread_mutex_unlock(&lock);
        return;
    }
    pthread_mutex_unlock(&lock);
    // 1500 ms becomes 1 s and 500000000 ns, which keeps the nanosecond part below the one second
    // that nanosleep requires. When a signal interrupts the sleep, the time left is written back
    // to span, so the loop sleeps only for the rest.
    struct timespec span = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

// Takes the result of a real open of the slow file. A failed open is handed back untouched and is
// not counted.
static int opened(int fd) {
    if (fd < 0)
        return fd;
    pthread_mutex_lock(&lock);
    // With max_fds descriptors already listed, a further one is still counted as an open, but its
    // reads are not delayed.
    if (slow_fd_count < max_fds)
        slow_fds[slow_fd_count++] = fd;
    pthread_mutex_unlock(&lock);
    atomic_fetch_add(&slow_opens, 1);
    return fd;
}

// Finds the definition that comes after this library in the search order, normally the C
// library's. Looking the name up in the default way would find the wrapper again, which would then
// call itself without end.
static void *next(const char *name) {
    return dlsym(RTLD_NEXT, name);
}

// The mode argument is fetched only when the flags ask for a file to be created, because callers
// may leave it out otherwise. The wait comes before the real open, so during a hang the caller has
// no descriptor yet.
#define OPEN_WRAPPER(name)                                                                         \
    int name(const char *path, int flags, ...) {                                                   \
        static int (*real)(const char *, int, ...);                                                \
        if (!real)                                                                                 \
            real = (int (*)(const char *, int, ...))next(#name);                                   \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;            \
        va_end(args);                                                                              \
        if (!is_slow_path(path))                                                                   \
            return real(path, flags, mode);                                                        \
        wait_ms(open_ms);                                                                          \
        return opened(real(path, flags, mode));                                                    \
    }
// The 64-bit names are symbols of their own, so each gets its own wrapper and its own cached
// pointer to the real function.
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

#define OPENAT_WRAPPER(name)                                                                       \
    int name(int dir, const char *path, int flags, ...) {                                          \
        static int (*real)(int, const char *, int, ...);                                           \
        if (!real)                                                                                 \
            real = (int (*)(int, const char *, int, ...))next(#name);                              \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;            \
        va_end(args);                                                                              \
        if (!is_slow_path(path))                                                                   \
            return real(dir, path, flags, mode);                                                   \
        wait_ms(open_ms);                                                                          \
        return opened(real(dir, path, flags, mode));                                               \
    }
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

int __open_2(const char *path, int flags) {
    // glibc's fortified headers can turn an open without a mode into a call to this symbol.
    // Passing it to the wrapper gives it the same delay and count.
    return open(path, flags);
}
int __open64_2(const char *path, int flags) {
    return open64(path, flags);
}

// Each read waits for the full read_ms, whatever its size: a file taken in 10 reads at 20 ms waits
// about 200 ms. Descriptors that are not listed go straight to the real read.
ssize_t read(int fd, void *buffer, size_t size) {
    static ssize_t (*real)(int, void *, size_t);
    if (!real)
        real = (ssize_t(*)(int, void *, size_t))next("read");
    if (is_slow_fd(fd))
        wait_ms(read_ms);
    return real(fd, buffer, size);
}

#define PREAD_WRAPPER(name)                                                                        \
    ssize_t name(int fd, void *buffer, size_t size, off_t offset) {                                \
        static ssize_t (*real)(int, void *, size_t, off_t);                                        \
        if (!real)                                                                                 \
            real = (ssize_t(*)(int, void *, size_t, off_t))next(#name);                            \
        if (is_slow_fd(fd))                                                                        \
            wait_ms(read_ms);                                                                      \
        return real(fd, buffer, size, offset);                                                     \
    }
PREAD_WRAPPER(pread)
PREAD_WRAPPER(pread64)

int close(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))next("close");
    // The descriptor leaves the list before it is really closed. Once closed, its number may be
    // given to another file opened by another thread, whose reads would then be slowed or whose
    // own entry would be removed here.
    pthread_mutex_lock(&lock);
    for (int i = 0; i < slow_fd_count; ++i) {
        if (slow_fds[i] == fd) {
            // The last entry fills the gap: closing 5 in {5, 8, 9} leaves {9, 8}.
            slow_fds[i] = slow_fds[--slow_fd_count];
            break;
        }
    }
    pthread_mutex_unlock(&lock);
    return real(fd);
}

void nuvra_slow_io_set(const char *path, int open_delay_ms, int read_delay_ms) {
    pthread_mutex_lock(&lock);
    // Copies at most 4095 bytes, so the last byte of the static array stays zero and ends the
    // string. Descriptors already listed stay listed, and their next reads use the new read delay.
    strncpy(slow_path, path ? path : "", sizeof(slow_path) - 1);
    open_ms = open_delay_ms;
    read_ms = read_delay_ms;
    pthread_mutex_unlock(&lock);
}

void nuvra_slow_io_hang(int hang) {
    pthread_mutex_lock(&lock);
    hung = hang;
    // Wakes all waiting threads, since several may be held at once. When a hang is being turned
    // on, those woken see the flag still set and wait again.
    pthread_cond_broadcast(&released);
    pthread_mutex_unlock(&lock);
}

int nuvra_slow_io_opens(void) {
    return atomic_load(&slow_opens);
}

// Runs when the library is loaded, before the program's main. Without a path the delays are not
// even read; a delay that is missing counts as 0 ms.
__attribute__((constructor)) static void set_up_from_environment(void) {
    const char *path = getenv("NUVRA_SLOW_IO_PATH");
    if (!path || !*path)
        return;
    const char *open_delay = getenv("NUVRA_SLOW_IO_OPEN_MS");
    const char *read_delay = getenv("NUVRA_SLOW_IO_READ_MS");
    nuvra_slow_io_set(path, open_delay ? atoi(open_delay) : 0, read_delay ? atoi(read_delay) : 0);
}
