/* A second-generation controller library with one controller, written
 * against the published contract alone: it answers the bridge's own
 * commands and, once registered, reports one event from a thread of its own.
 * The event record's fields are written at the offsets of its published
 * layout (the README and plugins.aen), which the contract header leaves out. */
#include <string.h>

#include <quorvanejni/controller_library.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

enum { kRecordSequence = 12, kRecordDescription = 140, kSequence = 4242 };

static QvAenCallbackFn registeredCallback;
static unsigned char record[QV_AEN_RECORD_SIZE];

#if defined(_WIN32)
static HANDLE eventThread;
static DWORD WINAPI ReportTheEvent(LPVOID unused) {
  (void)unused;
  registeredCallback(record);
  return 0;
}
static int StartEventThread(void) {
  eventThread = CreateThread(NULL, 0, ReportTheEvent, NULL, 0, NULL);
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
static void* ReportTheEvent(void* unused) {
  (void)unused;
  registeredCallback(record);
  return NULL;
}
static int StartEventThread(void) {
  eventThreadRunning = pthread_create(&eventThread, NULL, ReportTheEvent, NULL) == 0;
  return eventThreadRunning;
}
static void JoinEventThread(void) {
  if (!eventThreadRunning) return;
  pthread_join(eventThread, NULL);
  eventThreadRunning = 0;
}
#endif

static uint32_t LoadU32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static void StoreU32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}
static unsigned char* Address(uint32_t word) { return (unsigned char*)(uintptr_t)word; }

QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR2(void* libCommand) {
  const unsigned char* block = (const unsigned char*)libCommand;
  const uint32_t dataSize = LoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
  unsigned char* data = Address(LoadU32(block + QV_LIB_COMMAND_P_DATA));
  if (block[QV_LIB_COMMAND_CMD_TYPE] != QV_BRIDGE_CMD_TYPE) return 0;
  switch (block[QV_LIB_COMMAND_CMD]) {
    case QV_INIT_LIB:
      if (dataSize < QV_INIT_DATA_SIZE) return -1;
      data[QV_INIT_CONTROLLER_COUNT] = 1; /* u16 */
      data[QV_INIT_CONTROLLER_COUNT + 1] = 0;
      return 0;
    case QV_GET_VERSION:
      if (dataSize < QV_VERSION_DATA_SIZE) return -1;
      memset(data, 0, QV_VERSION_DATA_SIZE); /* each text NUL-padded in its field */
      memcpy(data + QV_VERSION_TEXT8, "9.87", 4);
      memcpy(data + QV_VERSION_TEXT4, "0654", QV_VERSION_TEXT4_SIZE);
      return 0;
    case QV_REGISTER_AEN: {
      const unsigned char* registration = Address(LoadU32(block + QV_LIB_COMMAND_CMD_PARAM));
      registeredCallback = (QvAenCallbackFn)(uintptr_t)LoadU32(registration + QV_REGISTRATION_CALLBACK_WORD);
      JoinEventThread();
      memset(record, 0, sizeof record);
      StoreU32(record + kRecordSequence, kSequence);
      memcpy(record + kRecordDescription, "vendor event", sizeof "vendor event");
      return StartEventThread() ? 0 : -1;
    }
    case QV_EXIT_LIB:
      JoinEventThread();  /* the library is unloaded next */
      return 0;
    default:
      return 0;
  }
}
