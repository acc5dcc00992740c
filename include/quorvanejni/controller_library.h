/*
 * The contract between the quorvanejni bridge and a controller library: what
 * a library must be called and export, the command block the bridge hands it,
 * the commands the bridge sends on its own or completes on their way from
 * Java, the event callback the library calls and the event record it hands
 * over. C99 or later, C++98 or later; 32-bit x86 only, on Windows and on
 * Linux alike.
 *
 * The bridge loads the two libraries at run time by their bare file names,
 * through the platform's library search order, and looks up one entry point
 * in each:
 *
 *   generation  Windows            Linux                 entry point
 *   first       quorvaneir.dll     libquorvaneir.so      ProcessLibCommandIR
 *   second      quorvaneir-2.dll   libquorvaneir-2.so    ProcessLibCommandIR2
 *
 * A library that loads but lacks its entry point counts as not loaded.
 *
 * Byte layouts are little-endian and given as offsets, never as structs, so
 * they mean the same to every compiler; QvLoadU32, QvStoreU32 and their
 * kin at the end read and write them. Every address in them is a 32-bit
 * word: the bridge and its libraries are 32-bit code in one process.
 *
 * Code that only needs the offsets, constants and types (a 64-bit tool that
 * reads captured records, say) defines QV_CONTRACT_LAYOUT_ONLY before
 * including this header: the 32-bit check and the entry points are then left
 * out.
 */
#ifndef QUORVANEJNI_CONTROLLER_LIBRARY_H
#define QUORVANEJNI_CONTROLLER_LIBRARY_H

#include <stdint.h>

/* ---- Calling convention and threads ----------------------------------------
 * Entry points and the event callback use the C calling convention (cdecl),
 * stated explicitly so that a build with another default (-mrtd, /Gz) still
 * matches the bridge. Exported under the plain name: on Windows that is what
 * dllexport gives a cdecl function (no _name@4 decoration).
 *
 * Threads:
 * - The bridge calls an entry point on Java threads, often on several at
 *   once, and takes no lock around the calls: the library guards its own
 *   state.
 * - The library calls the event callback on threads of its own, at any time
 *   from the event registration command on (also while entry point calls
 *   run), until its exit command returns. It may also call it on the thread
 *   of an entry point call, before it answers; see the callback below for
 *   the one thread where that cannot deliver.
 * - The exit command is the last call before the library is unloaded: every
 *   thread of the library must have ended, or at least left the library's
 *   code for good, when it returns. */
#if defined(_WIN32)
#define QV_CONTROLLER_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define QV_CONTROLLER_EXPORT __attribute__((visibility("default")))
#else
#define QV_CONTROLLER_EXPORT
#endif
/* Only 32-bit x86 has a choice of conventions; elsewhere (64-bit code that
 * reads the layouts) there is one, and naming it would only draw warnings. */
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define QV_CONTROLLER_CALL __cdecl
#elif defined(__GNUC__) && defined(__i386__)
#define QV_CONTROLLER_CALL __attribute__((cdecl))
#else
#define QV_CONTROLLER_CALL
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define QV_CONTRACT_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QV_CONTRACT_STATIC_ASSERT(condition, name) _Static_assert(condition, #name)
#else
#define QV_CONTRACT_STATIC_ASSERT(condition, name) typedef char qv_contract_##name[(condition) ? 1 : -1]
#endif

#if !defined(QV_CONTRACT_LAYOUT_ONLY)
QV_CONTRACT_STATIC_ASSERT(sizeof(void*) == 4, addresses_are_32_bit_words);
#endif
QV_CONTRACT_STATIC_ASSERT(sizeof(int) == 4, int_is_32_bits);

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Library files and entry points -------------------------------------- */
#define QV_IR_LIBRARY_NAME "quorvaneir"
#define QV_IR2_LIBRARY_NAME "quorvaneir-2"
#if defined(_WIN32)
#define QV_LIBRARY_FILE_PREFIX ""
#define QV_LIBRARY_FILE_SUFFIX ".dll"
#else
#define QV_LIBRARY_FILE_PREFIX "lib"
#define QV_LIBRARY_FILE_SUFFIX ".so"
#endif
#define QV_IR_LIBRARY_FILE QV_LIBRARY_FILE_PREFIX QV_IR_LIBRARY_NAME QV_LIBRARY_FILE_SUFFIX
#define QV_IR2_LIBRARY_FILE QV_LIBRARY_FILE_PREFIX QV_IR2_LIBRARY_NAME QV_LIBRARY_FILE_SUFFIX
#define QV_IR_ENTRY_POINT "ProcessLibCommandIR"
#define QV_IR2_ENTRY_POINT "ProcessLibCommandIR2"

/* One argument, the address of a LibCommand; the result is the library's
 * status, 0 for success, passed to Java unchanged. The library writes its
 * reply through pData, within dataSize bytes, before it returns; the block,
 * its buffer and any record it points to are valid only during the call. */
typedef int32_t(QV_CONTROLLER_CALL* QvProcessLibCommandFn)(void* libCommand);

#if !defined(QV_CONTRACT_LAYOUT_ONLY)
/* A library defines the one of these that belongs to its generation:
 *   QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR(void* libCommand) { ... } */
QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR(void* libCommand);
QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR2(void* libCommand);
#endif

/* ---- LibCommand: the 36-byte command block -------------------------------
 * Bytes not named here are not interpreted by the bridge. In a block that the
 * bridge builds itself every byte not set is 0, ctrlId included. */
enum QvLibCommandLayout {
  QV_LIB_COMMAND_SIZE = 36,
  QV_LIB_COMMAND_CMD_TYPE = 0,   /* u8  cmdType: command type */
  QV_LIB_COMMAND_CMD = 1,        /* u8  cmd: command code */
  QV_LIB_COMMAND_CTRL_ID = 4,    /* u32 ctrlId: controller id, top byte libType */
  QV_LIB_COMMAND_CMD_PARAM = 16, /* u32 cmdParam: address of a command-specific record */
  QV_LIB_COMMAND_DATA_SIZE = 28, /* u32 dataSize: byte count of the data buffer */
  QV_LIB_COMMAND_P_DATA = 32     /* u32 pData: address of the data buffer, 0 for none */
};
QV_CONTRACT_STATIC_ASSERT(QV_LIB_COMMAND_P_DATA + 4 == QV_LIB_COMMAND_SIZE, lib_command_is_36_bytes);

/* The top byte of ctrlId (libType) picks the library of a command: 2 the
 * second generation, every other value the first. A library numbers its
 * controllers accordingly, or their commands reach the other library. */
#define QV_LIB_TYPE(ctrlId) ((uint8_t)((uint32_t)(ctrlId) >> 24))
enum { QV_LIB_TYPE_IR2 = 2 };

/* ---- Commands the bridge builds itself, all with cmdType 0 ---------------- */
enum QvBridgeCommand {
  QV_BRIDGE_CMD_TYPE = 0,
  QV_INIT_LIB = 0,    /* at initialisation */
  QV_GET_VERSION = 4, /* for the bridge's version report */
  QV_EXIT_LIB = 9     /* at shutdown; dataSize 0 and pData 0. The library
                         is unloaded next, so its threads end before this
                         call returns */
};
enum QvBridgeCommandData {
  QV_INIT_DATA_SIZE = 68,           /* zero-filled buffer */
  QV_INIT_CONTROLLER_COUNT = 0,     /* u16 at data offset 0: controllers found,
                                       read after a status of 0 only; a count
                                       of 0 means none */
  QV_VERSION_DATA_SIZE = 12,        /* zero-filled buffer */
  QV_VERSION_TEXT4 = 0,             /* 4 text bytes, printed after the dot */
  QV_VERSION_TEXT4_SIZE = 4,
  QV_VERSION_TEXT8 = 4,             /* 8 text bytes, printed before the dot */
  QV_VERSION_TEXT8_SIZE = 8
};
QV_CONTRACT_STATIC_ASSERT(QV_VERSION_TEXT8 + QV_VERSION_TEXT8_SIZE == QV_VERSION_DATA_SIZE, version_reply_is_12_bytes);

/* ---- Commands from Java that the bridge completes ---------------------------
 * Every other command passes unchanged, with pData pointing at Java's data
 * area and dataSize as Java set it. Two get addresses filled in on the way.
 *
 * Event registration (cmdType 0, cmd 1). cmdParam holds the address of the
 * registration record, a record of the library's own that Java fills. The
 * bridge reads none of it and writes one word: the u32 callback word at
 * record offset 196 holds the address of the bridge's event callback
 * (QvAenCallbackFn). Every other byte reaches the library as Java wrote it.
 * The library keeps the callback's address itself: the record is gone after
 * the call. A registration is for the library as a whole; a later one
 * carries the same address.
 *
 * cmdType 6, cmd 3. The data buffer starts with a 32-byte record: the bridge
 * sets dataSize to 32, whatever Java put there, and the u32 pointer word at
 * data offset 28 to the address of data offset 32, where the command's
 * further buffer begins. Its length is agreed between Java and the library;
 * the bridge only knows that the array reaches past offset 32. */
enum QvCompletedCommand {
  QV_REGISTER_AEN = 1,
  QV_REGISTRATION_CALLBACK_WORD = 196,
  QV_REGISTRATION_RECORD_MIN_SIZE = 200, /* the record reaches at least past the callback word */
  QV_POINTER_RECORD_CMD_TYPE = 6,
  QV_POINTER_RECORD_CMD = 3,
  QV_POINTER_RECORD_SIZE = 32,
  QV_POINTER_RECORD_POINTER_WORD = 28
};

/* ---- The event callback ---------------------------------------------------
 * The library calls the address from the callback word with the address of
 * one event record (below), which must stay valid and unchanged until the
 * call returns. The call hands the record to the application's one callback
 * thread and blocks until the application has handled the event: one event
 * passes at a time, so a second thread that reports meanwhile waits its turn
 * inside the call. A reporting thread therefore must hold no lock that an
 * entry point call needs (the application may send commands while it
 * handles the event).
 *
 * The result is 1 in every case: it says that the bridge is done with the
 * record, not that the application saw it. The call also returns 1 at once,
 * without delivering, for a null record, during the library's exit command,
 * and when it is made on the application's callback thread itself (inside a
 * command that the application sent while handling an event), which cannot
 * wait for itself. */
typedef int(QV_CONTROLLER_CALL* QvAenCallbackFn)(void* aenRecord);

/* ---- The event record: 268 bytes -----------------------------------------
 * Offsets from the start of the record, also for the event detail and the
 * argument area. Bytes not named here are not read by the bridge; every byte
 * reaches the application unchanged. */
enum QvAenRecordLayout {
  QV_AEN_RECORD_SIZE = 268,
  QV_AEN_STATUS = 0,            /* u16 0 when the record carries an event; any
                                       other value is shown alone and the rest
                                       of the record is not read */
                                /*     bytes 2..3 not read */
  QV_AEN_CONTROLLER_ID = 4,     /* u32 the controller the event concerns */
  QV_AEN_REGISTRATION_ID = 8,   /* u32 the registration it is reported under */
  QV_AEN_EVENT_DETAIL = 12,     /*     the event itself, to the end of the record: */
  QV_AEN_EVENT_DETAIL_SIZE = 256,
  QV_AEN_SEQUENCE_NUMBER = 12,  /* u32 the event's sequence number */
  QV_AEN_TIME_STAMP = 16,       /* u32 the controller's clock when it happened */
  QV_AEN_EVENT_CODE = 20,       /* u32 what happened, in the controller's numbering */
  QV_AEN_LOCALE = 24,           /* u16 the area it concerns: a QvAenLocale */
                                /*     byte 26 not read */
  QV_AEN_CLASS = 27,            /* s8  how grave it is: a QvAenClass */
  QV_AEN_ARGUMENT_TYPE = 28,    /* u8  the layout of the argument area: a QvAenArgumentType */
                                /*     bytes 29..43 not read */
  QV_AEN_ARGUMENTS = 44,        /*     the argument area, laid out by the argument type */
  QV_AEN_ARGUMENTS_SIZE = 96,
  QV_AEN_DESCRIPTION = 140,     /*     text for people, NUL-terminated within its field */
  QV_AEN_DESCRIPTION_SIZE = 128
};
QV_CONTRACT_STATIC_ASSERT(QV_AEN_EVENT_DETAIL + QV_AEN_EVENT_DETAIL_SIZE == QV_AEN_RECORD_SIZE, detail_ends_the_record);
QV_CONTRACT_STATIC_ASSERT(QV_AEN_ARGUMENTS + QV_AEN_ARGUMENTS_SIZE == QV_AEN_DESCRIPTION, description_follows_arguments);
QV_CONTRACT_STATIC_ASSERT(QV_AEN_DESCRIPTION + QV_AEN_DESCRIPTION_SIZE == QV_AEN_RECORD_SIZE, description_ends_record);

/* Locales are single bits, or all of them; a value with several bits set
 * is shown as undefined. */
enum QvAenLocale {
  QV_AEN_LOCALE_LD = 0x0001,            /* logical drive */
  QV_AEN_LOCALE_PD = 0x0002,            /* physical device */
  QV_AEN_LOCALE_ENCLOSURE = 0x0004,
  QV_AEN_LOCALE_BBU = 0x0008,           /* battery backup unit */
  QV_AEN_LOCALE_SAS = 0x0010,
  QV_AEN_LOCALE_BOOT_SHUTDOWN = 0x0020,
  QV_AEN_LOCALE_CONFIGURATION = 0x0040,
  QV_AEN_LOCALE_CLUSTER = 0x0080,
  QV_AEN_LOCALE_ALL = 0xFFFF
};

/* The class byte is signed. */
enum QvAenClass {
  QV_AEN_CLASS_DEBUG = -2,
  QV_AEN_CLASS_PROGRESS = -1, /* rebuild, BGI, CC, FGI or reconstruct progress */
  QV_AEN_CLASS_INFORMATION = 0,
  QV_AEN_CLASS_WARNING = 1,
  QV_AEN_CLASS_CRITICAL = 2,
  QV_AEN_CLASS_FATAL = 3,
  QV_AEN_CLASS_DEAD = 4       /* visible after the controller's next boot */
};

/* Argument types 1 to 19; 0 and 20 to 255 have no layout (the area is raw
 * bytes). */
enum QvAenArgumentType {
  DQ_EVT_ARGS_CDB_SENSE = 1,
  DQ_EVT_ARGS_LD = 2,
  DQ_EVT_ARGS_LD_COUNT = 3,
  DQ_EVT_ARGS_LD_LBA = 4,
  DQ_EVT_ARGS_LD_OWNER = 5,
  DQ_EVT_ARGS_LD_LBA_PD_LBA = 6,
  DQ_EVT_ARGS_LD_PROG = 7,
  DQ_EVT_ARGS_LD_STATE = 8,
  DQ_EVT_ARGS_STRIP = 9,
  DQ_EVT_ARGS_PD = 10,
  DQ_EVT_ARGS_PD_ERR = 11,
  DQ_EVT_ARGS_PD_LBA = 12,
  DQ_EVT_ARGS_PD_LBA_LD = 13,
  DQ_EVT_ARGS_PD_PROG = 14,
  DQ_EVT_ARGS_PD_STATE = 15,
  DQ_EVT_ARGS_PCI = 16,
  DQ_EVT_ARGS_RATE = 17,
  DQ_EVT_ARGS_STR = 18,
  DQ_EVT_ARGS_TIME = 19
};

/* What a field of the argument area holds: an unsigned little-endian
 * integer of its width, or a text that ends at its first NUL byte. A text
 * that fills its whole field has no NUL and runs on into the description. */
enum QvAenFieldKind { QV_AEN_UNSIGNED = 0, QV_AEN_TEXT = 1 };

/* Groups of fields that recur in the argument area, 4 bytes each from the
 * start n that a type gives them. */
#define QV_AEN_LD_GROUP(X, type, n)                                   \
  X(type, LD_TARGET_ID, (n) + 0, 2, QV_AEN_UNSIGNED, "ld.target")     \
  X(type, LD_NUMBER, (n) + 2, 1, QV_AEN_UNSIGNED, "ld.number") /* firmware LD number; n+3 not read */
#define QV_AEN_PD_GROUP(X, type, n)                                   \
  X(type, PD_ID, (n) + 0, 2, QV_AEN_UNSIGNED, "pd.id")                \
  X(type, PD_ENCLOSURE, (n) + 2, 1, QV_AEN_UNSIGNED, "pd.enclosure") /* enclosure index */ \
  X(type, PD_SLOT, (n) + 3, 1, QV_AEN_UNSIGNED, "pd.slot")
#define QV_AEN_PROGRESS_GROUP(X, type, n)                                                         \
  X(type, PROGRESS, (n) + 0, 2, QV_AEN_UNSIGNED, "progress") /* in 1/65535 of the whole */ \
  X(type, ELAPSED, (n) + 2, 2, QV_AEN_UNSIGNED, "elapsed")   /* seconds */

/* The layout of every argument type: one X(type, FIELD, offset, width,
 * kind, "name") per field, types in order, fields in the order the bridge
 * shows them. type is the argument type's name without DQ_EVT_ARGS_; the
 * name is the field's name in scenario files and tools. Types that name no
 * bytes a field of their own, like the CDB and sense bytes of type 1, leave
 * them to the library and the application. */
#define QV_AEN_ARGUMENT_FIELDS(X)                                                        \
  QV_AEN_PD_GROUP(X, CDB_SENSE, 44)                                                      \
  X(CDB_SENSE, CDB_LENGTH, 48, 1, QV_AEN_UNSIGNED, "cdb.length")                         \
  X(CDB_SENSE, SENSE_LENGTH, 49, 1, QV_AEN_UNSIGNED, "sense.length")                     \
  QV_AEN_LD_GROUP(X, LD, 44)                                                             \
  QV_AEN_LD_GROUP(X, LD_COUNT, 44)                                                       \
  X(LD_COUNT, COUNT, 48, 8, QV_AEN_UNSIGNED, "count")                                    \
  QV_AEN_LD_GROUP(X, LD_LBA, 52)                                                         \
  QV_AEN_LD_GROUP(X, LD_OWNER, 44)                                                       \
  X(LD_OWNER, OWNER_PREVIOUS, 48, 4, QV_AEN_UNSIGNED, "owner.previous")                  \
  X(LD_OWNER, OWNER_NEW, 52, 4, QV_AEN_UNSIGNED, "owner.new")                            \
  QV_AEN_LD_GROUP(X, LD_LBA_PD_LBA, 60)                                                  \
  QV_AEN_PD_GROUP(X, LD_LBA_PD_LBA, 64)                                                  \
  QV_AEN_LD_GROUP(X, LD_PROG, 44)                                                        \
  QV_AEN_PROGRESS_GROUP(X, LD_PROG, 48)                                                  \
  QV_AEN_LD_GROUP(X, LD_STATE, 44)                                                       \
  X(LD_STATE, STATE_PREVIOUS, 48, 4, QV_AEN_UNSIGNED, "state.previous")                  \
  X(LD_STATE, STATE_NEW, 52, 4, QV_AEN_UNSIGNED, "state.new")                            \
  X(STRIP, STRIP, 44, 8, QV_AEN_UNSIGNED, "strip")                                       \
  QV_AEN_LD_GROUP(X, STRIP, 52)                                                          \
  QV_AEN_PD_GROUP(X, PD, 44)                                                             \
  QV_AEN_PD_GROUP(X, PD_ERR, 44)                                                         \
  X(PD_ERR, ERROR_CODE, 48, 4, QV_AEN_UNSIGNED, "error")                                 \
  QV_AEN_PD_GROUP(X, PD_LBA, 52)                                                         \
  QV_AEN_PD_GROUP(X, PD_LBA_LD, 52)                                                      \
  QV_AEN_LD_GROUP(X, PD_LBA_LD, 56)                                                      \
  QV_AEN_PD_GROUP(X, PD_PROG, 44)                                                        \
  QV_AEN_PROGRESS_GROUP(X, PD_PROG, 48)                                                  \
  QV_AEN_PD_GROUP(X, PD_STATE, 44)                                                       \
  X(PD_STATE, STATE_PREVIOUS, 48, 4, QV_AEN_UNSIGNED, "state.previous")                  \
  X(PD_STATE, STATE_NEW, 52, 4, QV_AEN_UNSIGNED, "state.new")                            \
  X(PCI, PCI_VENDOR, 44, 2, QV_AEN_UNSIGNED, "pci.vendor")                               \
  X(PCI, PCI_DEVICE, 46, 2, QV_AEN_UNSIGNED, "pci.device")                               \
  X(PCI, PCI_SUBVENDOR, 48, 2, QV_AEN_UNSIGNED, "pci.subvendor")                         \
  X(PCI, PCI_SUBDEVICE, 50, 2, QV_AEN_UNSIGNED, "pci.subdevice")                         \
  X(RATE, RATE, 44, 4, QV_AEN_UNSIGNED, "rate")                                          \
  X(STR, STRING, 44, 96, QV_AEN_TEXT, "string")                                          \
  X(TIME, RTC, 44, 4, QV_AEN_UNSIGNED, "rtc")         /* the controller's clock */       \
  X(TIME, SECONDS, 48, 4, QV_AEN_UNSIGNED, "seconds") /* since power-on */

/* Each field's record offset by name, QV_ARGS_<type>_<FIELD>: for example
 * QV_ARGS_LD_PROG_PROGRESS (48) and QV_ARGS_PD_ERR_PD_ID (44). */
#define QV_AEN_FIELD_OFFSET_(type, field, offset, width, kind, name) QV_ARGS_##type##_##field = (offset),
enum QvAenArgumentFieldOffset { QV_AEN_ARGUMENT_FIELDS(QV_AEN_FIELD_OFFSET_) QV_ARGS_END_ = 0 };
#undef QV_AEN_FIELD_OFFSET_

/* ---- Little-endian loads and stores --------------------------------------- */
static inline uint16_t QvLoadU16(const void* at) {
  const unsigned char* b = (const unsigned char*)at;
  return (uint16_t)(b[0] | b[1] << 8);
}
static inline uint32_t QvLoadU32(const void* at) {
  const unsigned char* b = (const unsigned char*)at;
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
static inline uint64_t QvLoadU64(const void* at) {
  return (uint64_t)QvLoadU32(at) | (uint64_t)QvLoadU32((const unsigned char*)at + 4) << 32;
}
static inline void QvStoreU16(void* at, uint16_t value) {
  unsigned char* b = (unsigned char*)at;
  b[0] = (unsigned char)value;
  b[1] = (unsigned char)(value >> 8);
}
static inline void QvStoreU32(void* at, uint32_t value) {
  unsigned char* b = (unsigned char*)at;
  b[0] = (unsigned char)value;
  b[1] = (unsigned char)(value >> 8);
  b[2] = (unsigned char)(value >> 16);
  b[3] = (unsigned char)(value >> 24);
}
static inline void QvStoreU64(void* at, uint64_t value) {
  QvStoreU32(at, (uint32_t)value);
  QvStoreU32((unsigned char*)at + 4, (uint32_t)(value >> 32));
}

#ifdef __cplusplus
}
#endif

#endif /* QUORVANEJNI_CONTROLLER_LIBRARY_H */
