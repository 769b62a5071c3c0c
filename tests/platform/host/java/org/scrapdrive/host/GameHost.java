package org.scrapdrive.host;

/** The game's side of the host bridge, as an app embedding the game declares it. */
public final class GameHost {
  /** The activity whose methods the game calls. */
  public static Object currentActivity;

  /** Posts a message to a named scene object of the game; registered by the game's JniHost. */
  public static native void sendToGame(String objectName, String operation, String argument);

  private GameHost() {}
}
