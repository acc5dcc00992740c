/*
 * The contract between the quorvanejni bridge and a controller library: what
 * a library must be called and export, the command block the bridge hands it,
 * the commands the bridge sends on its own, and the event callback the
 * library calls. C99 or later, C++98 or later; 32-bit x86 only, on Windows
 * and on Linux alike.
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
 * they mean the same to every compiler. Every address in them is a 32-bit
 * word: the bridge and its libraries are 32-bit code in one process.
 */
#ifndef QUORVANEJNI_CONTROLLER_LIBRARY_H
#define QUORVANEJNI_CONTROLLER_LIBRARY_H

#include <stdint.h>

/* ---- Calling convention and export ----------------------------------------
 * Entry points and the event callback use the C calling convention (cdecl),
 * stated explicitly so that a build with another default (-mrtd, /Gz) still
 * matches the bridge. Exported under the plain name: on Windows that is what
 * dllexport gives a cdecl function (no _name@4 decoration). */
#if defined(_WIN32)
#define QV_CONTROLLER_CALL __cdecl
#define QV_CONTROLLER_EXPORT __declspec(dllexport)
#elif defined(__GNUC__) && defined(__i386__)
#define QV_CONTROLLER_CALL __attribute__((cdecl))
#define QV_CONTROLLER_EXPORT __attribute__((visibility("default")))
#elif defined(__GNUC__)
#define QV_CONTROLLER_CALL
#define QV_CONTROLLER_EXPORT __attribute__((visibility("default")))
#else
#define QV_CONTROLLER_CALL
#define QV_CONTROLLER_EXPORT
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define QV_CONTRACT_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QV_CONTRACT_STATIC_ASSERT(condition, name) _Static_assert(condition, #name)
#else
#define QV_CONTRACT_STATIC_ASSERT(condition, name) typedef char qv_contract_##name[(condition) ? 1 : -1]
#endif

/* The bridge for 64-bit JVMs reads the layouts alone (its libraries run in a
 * 32-bit host process): QV_CONTRACT_LAYOUT_ONLY skips the check of the
 * address width and the entry points' declarations. */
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
 * its buffer and any record it points to are valid only during the call.
 * The bridge takes no lock around the call: Java threads call in at the
 * same time, and the event callback may be running meanwhile. */
typedef int32_t(QV_CONTROLLER_CALL* QvProcessLibCommandFn)(void* libCommand);

/* A library defines the one of these that belongs to its generation:
 *   QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR(void* libCommand) { ... } */
#if !defined(QV_CONTRACT_LAYOUT_ONLY)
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
                                       read after a status of 0 only */
  QV_VERSION_DATA_SIZE = 12,        /* zero-filled buffer */
  QV_VERSION_TEXT4 = 0,             /* 4 text bytes, printed after the dot */
  QV_VERSION_TEXT4_SIZE = 4,
  QV_VERSION_TEXT8 = 4,             /* 8 text bytes, printed before the dot */
  QV_VERSION_TEXT8_SIZE = 8
};
QV_CONTRACT_STATIC_ASSERT(QV_VERSION_TEXT8 + QV_VERSION_TEXT8_SIZE == QV_VERSION_DATA_SIZE, version_reply_is_12_bytes);

/* ---- Commands from Java that the bridge completes ---------------------------
 * Every other command passes unchanged, with pData pointing at Java's data
 * area. Two get addresses filled in on the way:
 *
 * Event registration (cmdType 0, cmd 1): cmdParam holds the address of the
 * registration record, whose u32 callback word at record offset 196 holds
 * the address of the bridge's event callback. The library keeps that
 * address itself; the record is gone after the call.
 *
 * cmdType 6, cmd 3: dataSize is 32, and the u32 at data offset 28 holds the
 * address of data offset 32, where the command's further buffer begins. */
enum QvCompletedCommand {
  QV_REGISTER_AEN = 1,
  QV_REGISTRATION_CALLBACK_WORD = 196,
  QV_POINTER_RECORD_CMD_TYPE = 6,
  QV_POINTER_RECORD_CMD = 3,
  QV_POINTER_RECORD_SIZE = 32,
  QV_POINTER_RECORD_POINTER_WORD = 28
};

/* ---- The event callback ---------------------------------------------------
 * The library calls the address from the callback word on a thread of its
 * own, at any time after registration (also during an entry point call), with
 * the address of one event record of QV_AEN_RECORD_SIZE bytes, which stays
 * valid until the call returns. The call returns 1 once Java has handled the
 * event: a library thread waits in it for as long as that takes, so it must
 * hold no lock that an entry point call needs. */
enum { QV_AEN_RECORD_SIZE = 268 };
typedef int(QV_CONTROLLER_CALL* QvAenCallbackFn)(void* aenRecord);

#ifdef __cplusplus
}
#endif

#endif /* QUORVANEJNI_CONTROLLER_LIBRARY_H */
