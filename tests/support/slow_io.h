#pragma once

// The controls of the slow-disk library (slow_io.c), preloaded into a test program.
#ifdef __cplusplus
extern "C" {
#endif

// Every open of `path` (absolute, as the program names it) waits `open_delay_ms`, every read of
// it `read_delay_ms`; an empty path makes every file fast again.
void nuvra_slow_io_set(const char *path, int open_delay_ms, int read_delay_ms);
// While on, opens and reads of the slow file wait until it is turned off (a hung mount).
void nuvra_slow_io_hang(int hang);
// How many times the slow file was opened.
int nuvra_slow_io_opens(void);

#ifdef __cplusplus
}
#endif
