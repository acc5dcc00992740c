/**
 * Event records as pluginCallback receives them: the reader {@link plugins.aen.AenRecord},
 * the argument layouts {@link plugins.aen.EventArguments}, the names the native dump
 * prints, and a builder for tests.
 */
package plugins.aen;
