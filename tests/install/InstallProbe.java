import plugins.QuorvanePlugin;

/** Initialises and exits through an installed bridge; reports on standard error. */
public class InstallProbe {
    public static void main(String[] args) {
        QuorvanePlugin plugin = new QuorvanePlugin();
        boolean init = plugin.quorvaneInit();
        QuorvanePlugin.stopCallbackThread();
        plugin.startCallbackThread(new byte[268]);  // closes the named objects
        boolean exit = plugin.quorvaneExit();
        System.err.println("init=" + init + " exit=" + exit);
    }
}
