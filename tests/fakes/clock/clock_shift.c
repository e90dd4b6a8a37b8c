// Preloaded into a host under test: moves its wall clock by the seconds
// written in $ZARN_CLOCK_SHIFT_FILE, read afresh at every reading of the
// clock, as an NTP step or a clock set by hand would. The monotonic clock is
// left as it is. Children of the host run on the true clock.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static char shift_file[4096];

__attribute__((constructor)) static void take_settings(void) {
  const char* file = getenv("ZARN_CLOCK_SHIFT_FILE");
  if (file != NULL) snprintf(shift_file, sizeof shift_file, "%s", file);
  unsetenv("LD_PRELOAD");
}

static long long shift_seconds(void) {
  long long shift = 0;
  if (shift_file[0] == '\0') return 0;
  FILE* in = fopen(shift_file, "re");
  if (in == NULL) return 0;
  if (fscanf(in, "%lld", &shift) != 1) shift = 0;
  fclose(in);
  return shift;
}

int clock_gettime(clockid_t id, struct timespec* ts) {
  static int (*real)(clockid_t, struct timespec*);
  if (real == NULL) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  int result = real(id, ts);
  if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE))
    ts->tv_sec += shift_seconds();
  return result;
}

int gettimeofday(struct timeval* restrict tv, void* restrict tz) {
  (void)tz;
  struct timespec ts;
  int result = clock_gettime(CLOCK_REALTIME, &ts);
  if (result == 0 && tv != NULL) {
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
  }
  return result;
}

time_t time(time_t* out) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (out != NULL) *out = ts.tv_sec;
  return ts.tv_sec;
}
