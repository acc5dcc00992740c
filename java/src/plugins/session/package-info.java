/**
 * The bridge's lifecycle in one object: {@link plugins.session.QuorvaneSession} opens
 * the bridge, runs the callback loop on a daemon thread of its own, hands events to a
 * listener and closes everything again.
 */
package plugins.session;
