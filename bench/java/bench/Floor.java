package bench;

/** The bench's own natives: the event floor, direct library calls and probes. */
public final class Floor {
    static {
        System.loadLibrary("qvbenchfloor");
    }

    private Floor() {
    }

    /** Reaches the simulated first-generation library; false when it cannot be loaded. */
    public static native boolean open();

    /** Formats, once, the four trace texts that a command with these fields costs the bridge. */
    public static native void prepareCommandTexts(int cmdType, int cmd, int ctrlId);

    /** Sends a packet straight to the simulated library (no trace, no prints); its status. */
    public static native int libraryCall(byte[] packet);

    /**
     * Floor instances, each with a loop of its own: two wait policies (0 and 1 block at once, 2 and 3
     * spin first), each twice, so a floor can be set against itself.
     */
    public static final int INSTANCES = 4;

    /** Parks the calling thread in one floor instance's event loop; events reach receiver.pluginCallback. */
    public static native void runCallbackLoop(int instance, Object receiver, byte[] record);

    /** Ends one floor instance's event loop. */
    public static native void stopCallbackLoop(int instance);

    /** Makes the simulator report its events to the bench's timing callback. */
    public static native boolean registerTimedCallback();

    /** The timing callback forwards to the bridge's handler, found at this address. */
    public static native void useBridgeHandler(int aenHandlerAddress);

    /** The timing callback forwards to the handler of one floor instance. */
    public static native void useFloorHandler(int instance);

    /** Drops the kept event samples and makes room for capacity more. */
    public static native void resetEventSamples(int capacity);

    /** Copies the kept samples out; returns how many there are. */
    public static native int eventSamples(long[] entryNs, long[] returnNs, int[] results, int[] allocations);

    /** The record that {@link #reportBackToBack} reports. */
    public static native void setEventRecord(byte[] record);

    /** Reports count events one after the other from the calling thread, through the timing callback. */
    public static native void reportBackToBack(int count);

    /** Reports count events from the calling thread, each after gapMicros of quiet, through the timing callback. */
    public static native void reportIsolated(int count, int gapMicros);

    /** chdir(2): the trace file is named relative to the current directory. */
    public static native boolean changeDirectory(String directory);

    /** Heap allocations of the calling thread so far, or -1 without the counting preload library. */
    public static native long threadAllocations();

    /** Writes out what the native standard output holds. */
    public static native void flushStandardOutput();
}
