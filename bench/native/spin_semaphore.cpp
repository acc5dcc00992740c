/*
 * Takes a semaphore, by polling first or blocking at once; a blocking wait interrupted by a signal
 * is repeated.
 */
#include "spin_semaphore.h"

#include <cerrno>

void SpinThenBlockWait(sem_t* semaphore, int spinTries) {
  for (int i = 0; i < spinTries; ++i) {
    if (::sem_trywait(semaphore) == 0) return;
    __builtin_ia32_pause();
  }
  PlainWait(semaphore);
}

void PlainWait(sem_t* semaphore) {
  while (::sem_wait(semaphore) != 0 && errno == EINTR) {
  }
}
