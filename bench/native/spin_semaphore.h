// The two wait policies of the floor. Spin then block is the fastest wait
// found here for a rendezvous whose partner answers within microseconds (back
// to back): a plain sem_wait pays a cross-CPU wake-up (tens of microseconds)
// every time. The plain wait is the fastest when the partner is asleep (an
// isolated event): there a spin only burns the CPU that the woken partner
// may be waiting for.
#pragma once

#include <semaphore.h>

constexpr int kDefaultSpinTries = 2000;

void SpinThenBlockWait(sem_t* semaphore, int spinTries = kDefaultSpinTries);
void PlainWait(sem_t* semaphore);
