package e2e.driver;

import plugins.QuorvaneIRPlugin;
import plugins.QuorvanePlugin;

/**
 * Plugin objects whose pluginCallback reports every event to the driver. They
 * declare the method themselves (no @Override), so they keep it even when the
 * child runs with plugin classes that lack it.
 */
final class RecordingPlugins {
    private RecordingPlugins() {
    }

    /** What a plugin object does with one event. */
    interface Recorder {
        int onEvent(byte[] record);
    }

    static final class Plain extends QuorvanePlugin {
        private final Recorder recorder;

        Plain(Recorder recorder) {
            this.recorder = recorder;
        }

        public int pluginCallback(byte[] record) {
            return recorder.onEvent(record);
        }
    }

    static final class Ir extends QuorvaneIRPlugin {
        private final Recorder recorder;

        Ir(Recorder recorder) {
            this.recorder = recorder;
        }

        public int pluginCallback(byte[] record) {
            return recorder.onEvent(record);
        }
    }
}
