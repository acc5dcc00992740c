// Windows library entry point of quorvanejni.dll. Loading the bridge sets
// nothing up and unloading it releases nothing: quorvaneInit and quorvaneExit
// do that work on a Java thread, where loader-lock rules do not apply.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
