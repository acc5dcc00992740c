/**
 * The two plugin classes with the bridge's native methods, {@link plugins.QuorvanePlugin}
 * and {@link plugins.QuorvaneIRPlugin}, and {@link plugins.QuorvaneBridge}, which loads
 * the bridge for both and explains a failure.
 */
package plugins;
