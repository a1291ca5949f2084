/* Loaded into the native game by the web benchmark (LD_PRELOAD): every
 * SDL_GL_SwapWindow appends the monotonic clock's nanoseconds at its return,
 * as 8 bytes, to $VIMBLO_SWAP_TIMES_FILE. The benchmark counts the frames
 * from the file's size and takes the intervals between them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFn)(void*);

void SDL_GL_SwapWindow(void* window) {
    static SwapFn real;
    static int fd = -2;
    if (!real)
        real = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (fd == -2) {
        const char* path = getenv("VIMBLO_SWAP_TIMES_FILE");
        fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    real(window);
    if (fd >= 0) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        int64_t ns = (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
        if (write(fd, &ns, sizeof ns) != sizeof ns) {
            close(fd);
            fd = -1;
        }
    }
}
