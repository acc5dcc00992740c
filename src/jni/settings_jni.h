// Reads the bridge's settings on the calling Java thread: each JVM system
// property, then the environment for those not given as properties.
#pragma once

#include <jni.h>

#include "settings/settings.h"

// A property that cannot be read (an exception in System.getProperty, a
// security manager that refuses it) counts as not given; no exception is
// left pending.
void ReadBridgeSettings(JNIEnv* env, SettingValues& values);
