package example;

import plugins.packet.CommandPacket;
import plugins.packet.LibraryCommands;
import plugins.session.QuorvaneInitException;
import plugins.session.QuorvaneSession;

/** Opens the bridge through the API jar Maven resolved, asks for the versions, closes. */
public final class MavenUser {
    private MavenUser() {
    }

    public static void main(String[] args) {
        try (QuorvaneSession session = QuorvaneSession.open(event -> { })) {
            CommandPacket version = LibraryCommands.version(CommandPacket.controllerId(CommandPacket.LIB_TYPE_IR2, 1));
            session.send(version);
            System.err.println("maven-user: " + session.version() + " | controller: status " + version.status()
                    + ", version " + LibraryCommands.versionText(version));
        } catch (QuorvaneInitException e) {
            System.err.println("maven-user: " + e.getMessage());
            System.exit(1);
        }
    }
}
