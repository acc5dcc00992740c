// quorvaneInit, quorvaneExit and the creation of the named synchronisation
// objects that carry the event hand-over and refuse a second instance.
#pragma once

#include "platform/sync_objects.h"

constexpr const char kWaitSemaphoreName[] = "Quorvane_IR_Plugin_Wait_For_AEN_Semaphore";
constexpr const char kProcessedSemaphoreName[] = "Quorvane_IR_Plugin_Processed_AEN_Semaphore";
constexpr const char kEventMutexName[] = "Quorvane_IR_Plugin_AEN_MUTEX";
constexpr int32_t kSemaphoreMaximumCount = 1000;

bool QuorvaneInit();
bool QuorvaneExit();

// Creates one named semaphore (initial count 0, maximum 1000) or mutex (not
// owned) and stores its handle; 0 on success, -1 when the creation failed or
// the name was already taken. (The established signature: its int flag and
// 0/-1 answer stay.)
int CreateSyncObject(platform::SyncHandle* handle, int isMutex, const char* name);
