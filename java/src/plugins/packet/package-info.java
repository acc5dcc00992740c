/**
 * Command packets for processNativeCommand, read and written in place: the packet
 * itself, event registration, the library commands and the command with cmdType 6
 * and cmd 3.
 */
package plugins.packet;
