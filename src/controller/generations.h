// The two generations of controller library and every fixed name and text the
// bridge has for each: one row per generation, in the order in which the
// bridge loads, initialises, exits and asks them.
#pragma once

#include <cstddef>

enum Generation : size_t { kFirstGeneration = 0, kSecondGeneration = 1, kGenerationCount = 2 };

struct GenerationFacts {
  const char* libraryFile;        // "quorvaneir.dll" / "libquorvaneir.so", no folder
  const char* entryPointName;     // exported by the library
  const char* moduleLoadedText;   // loader: the library file loaded
  const char* entryFoundText;     // loader: its entry point was found
  const char* routedText;         // router: the command goes to a loaded library of
                                  // this generation, followed by its type and code;
                                  // null where nothing more is traced
  const char* initResultText;     // before the initialisation command's status
  const char* noControllersText;  // the library reports no controller
  const char* reportName;         // the version report's name for the library
  // The version report when this library's query fails: alone (after the
  // bridge's version and a space) when nothing stands before it, else
  // appended; and whether it ends the report.
  const char* versionFailedAloneText;
  const char* versionFailedAppendedText;
  bool versionFailureEndsReport;
};

extern const GenerationFacts kGenerations[kGenerationCount];
