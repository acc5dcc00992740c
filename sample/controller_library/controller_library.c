/* A second-generation controller library with one controller, written
 * against the published contract alone. It answers the bridge's own
 * commands (initialisation, version, exit), keeps the event callback that
 * the registration command brings, and then reports one event from a thread
 * of its own: a rebuild at 50 % on logical drive 2. A real library talks to
 * its controllers where this one makes things up. */
#include <string.h>

#include <quorvanejni/controller_library.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

/* Controller ids carry the library in their top byte: 2, the second
 * generation, or the bridge sends the commands to the other library. */
enum { kControllerId = (QV_LIB_TYPE_IR2 << 24) | 1, kSequence = 4242 };

/* Written by the registration command, read by the event thread it starts
 * afterwards; the bridge sends registration and exit from one thread at a
 * time, so nothing more guards them. */
static QvAenCallbackFn registeredCallback;
static unsigned char eventRecord[QV_AEN_RECORD_SIZE];

/* ---- The event ------------------------------------------------------------ */
static void BuildEvent(unsigned char* record) {
  memset(record, 0, QV_AEN_RECORD_SIZE); /* status 0: the record carries an event */
  QvStoreU32(record + QV_AEN_CONTROLLER_ID, kControllerId);
  QvStoreU32(record + QV_AEN_SEQUENCE_NUMBER, kSequence);
  QvStoreU16(record + QV_AEN_LOCALE, QV_AEN_LOCALE_LD);
  record[QV_AEN_CLASS] = (unsigned char)QV_AEN_CLASS_PROGRESS; /* s8: -1 is the byte 0xFF */
  record[QV_AEN_ARGUMENT_TYPE] = DQ_EVT_ARGS_LD_PROG;
  /* The argument area by the type's layout: the logical drive, its progress. */
  QvStoreU16(record + QV_ARGS_LD_PROG_LD_TARGET_ID, 2);
  record[QV_ARGS_LD_PROG_LD_NUMBER] = 2;
  QvStoreU16(record + QV_ARGS_LD_PROG_PROGRESS, 32768); /* 1/65535 of the whole: 50 % */
  QvStoreU16(record + QV_ARGS_LD_PROG_ELAPSED, 754);
  strcpy((char*)record + QV_AEN_DESCRIPTION, "vendor event"); /* NUL-terminated within 128 bytes */
}

/* The callback blocks until the application has handled the event, so it
 * is called with no lock held that a command might need. Its result is 1
 * whether or not the application saw the event. */
static void ReportTheEvent(void) { registeredCallback(eventRecord); }

/* ---- The event thread ---------------------------------------------------- */
#if defined(_WIN32)
static HANDLE eventThread;
static DWORD WINAPI EventThreadMain(LPVOID unused) {
  (void)unused;
  ReportTheEvent();
  return 0;
}
static int StartEventThread(void) {
  eventThread = CreateThread(NULL, 0, EventThreadMain, NULL, 0, NULL);
  return eventThread != NULL;
}
static void JoinEventThread(void) {
  if (eventThread == NULL) return;
  WaitForSingleObject(eventThread, INFINITE);
  CloseHandle(eventThread);
  eventThread = NULL;
}
#else
static pthread_t eventThread;
static int eventThreadRunning;
static void* EventThreadMain(void* unused) {
  (void)unused;
  ReportTheEvent();
  return NULL;
}
static int StartEventThread(void) {
  eventThreadRunning = pthread_create(&eventThread, NULL, EventThreadMain, NULL) == 0;
  return eventThreadRunning;
}
static void JoinEventThread(void) {
  if (!eventThreadRunning) return;
  pthread_join(eventThread, NULL);
  eventThreadRunning = 0;
}
#endif

/* ---- The commands -------------------------------------------------------- */
static unsigned char* Address(uint32_t word) { return (unsigned char*)(uintptr_t)word; }

static int32_t Initialise(unsigned char* data, uint32_t dataSize) {
  if (dataSize < QV_INIT_DATA_SIZE) return -1;
  QvStoreU16(data + QV_INIT_CONTROLLER_COUNT, 1); /* 0 would tell the bridge there is none */
  return 0;
}

static int32_t ReportVersion(unsigned char* data, uint32_t dataSize) {
  if (dataSize < QV_VERSION_DATA_SIZE) return -1;
  memset(data, 0, QV_VERSION_DATA_SIZE); /* each text NUL-padded in its field */
  memcpy(data + QV_VERSION_TEXT8, "9.87", 4);                    /* before the dot */
  memcpy(data + QV_VERSION_TEXT4, "0654", QV_VERSION_TEXT4_SIZE); /* after it: "9.87.0654" */
  return 0;
}

static int32_t Register(const unsigned char* block) {
  /* The record lives in the command packet and is gone after the call: keep
   * the callback's address, not the record's. */
  const unsigned char* registration = Address(QvLoadU32(block + QV_LIB_COMMAND_CMD_PARAM));
  if (registration == NULL) return -1;
  JoinEventThread(); /* a registration again: the first thread has reported */
  registeredCallback = (QvAenCallbackFn)(uintptr_t)QvLoadU32(registration + QV_REGISTRATION_CALLBACK_WORD);
  BuildEvent(eventRecord);
  return StartEventThread() ? 0 : -1;
}

static int32_t Exit(void) {
  /* The library is unloaded next: no thread may still run its code. */
  JoinEventThread();
  registeredCallback = NULL;
  return 0;
}

/* Called on Java threads, also on several at once; the block, its buffer and
 * any record it points to are valid only during the call. */
QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR2(void* libCommand) {
  const unsigned char* block = (const unsigned char*)libCommand;
  const uint32_t dataSize = QvLoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
  unsigned char* data = Address(QvLoadU32(block + QV_LIB_COMMAND_P_DATA));
  if (block[QV_LIB_COMMAND_CMD_TYPE] != QV_BRIDGE_CMD_TYPE) return 0; /* a real library goes on here */
  switch (block[QV_LIB_COMMAND_CMD]) {
    case QV_INIT_LIB: return Initialise(data, dataSize);
    case QV_GET_VERSION: return ReportVersion(data, dataSize);
    case QV_REGISTER_AEN: return Register(block);
    case QV_EXIT_LIB: return Exit();
    default: return 0;
  }
}
