// Preloaded into the game by the kill tests: counts the writes to SQLite's "-wal" files and, at the
// write numbered SCRAPDRIVE_FAULT_KILL_AT, writes only half of it and then kills the process with
// SIGKILL, the way a crash or a power cut can stop a save in the middle. With SCRAPDRIVE_FAULT_LOG set,
// every counted write is appended to that file as "NUMBER BYTES COMMIT" (COMMIT: for a frame header,
// the database size it commits, 0 for a frame that does not end a transaction; -1 for other writes).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long g_count;

static int IsWal(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 4) return 0;
  path[n] = 0;
  return strcmp(path + n - 4, "-wal") == 0;
}

typedef ssize_t (*PositionedWrite)(int, const void*, size_t, off_t);

static void Count(int fd, const void* buf, size_t size, off_t offset, PositionedWrite real) {
  if (!IsWal(fd)) return;
  long number = ++g_count;
  const char* log = getenv("SCRAPDRIVE_FAULT_LOG");
  if (log && *log) {
    long commit = -1;
    if (size == 24) {
      const unsigned char* b = (const unsigned char*)buf;
      commit = (long)((uint32_t)b[4] << 24 | (uint32_t)b[5] << 16 | (uint32_t)b[6] << 8 | b[7]);
    }
    FILE* f = fopen(log, "a");
    if (f) {
      fprintf(f, "%ld %zu %ld\n", number, size, commit);
      fclose(f);
    }
  }
  const char* at = getenv("SCRAPDRIVE_FAULT_KILL_AT");
  if (at && atol(at) == number) {
    if (real) real(fd, buf, size / 2, offset);
    kill(getpid(), SIGKILL);
  }
}

ssize_t pwrite64(int fd, const void* buf, size_t size, off_t offset) {
  static PositionedWrite real;
  if (!real) real = (PositionedWrite)dlsym(RTLD_NEXT, "pwrite64");
  Count(fd, buf, size, offset, real);
  return real(fd, buf, size, offset);
}

ssize_t pwrite(int fd, const void* buf, size_t size, off_t offset) {
  static PositionedWrite real;
  if (!real) real = (PositionedWrite)dlsym(RTLD_NEXT, "pwrite");
  Count(fd, buf, size, offset, real);
  return real(fd, buf, size, offset);
}
