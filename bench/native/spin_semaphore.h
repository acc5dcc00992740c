// The fastest semaphore wait found here for a rendezvous whose partner answers
// within microseconds: a short sem_trywait spin, then a blocking sem_wait. A
// plain sem_wait pays a cross-CPU wake-up (tens of microseconds) every time.
#pragma once

#include <semaphore.h>

constexpr int kDefaultSpinTries = 2000;

void SpinThenBlockWait(sem_t* semaphore, int spinTries = kDefaultSpinTries);
void PlainWait(sem_t* semaphore);
