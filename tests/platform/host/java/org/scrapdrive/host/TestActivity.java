package org.scrapdrive.host;

import java.util.ArrayList;
import java.util.List;

/** A stand-in host activity that records what the game calls. */
public class TestActivity {
  private static final List<String> calls = new ArrayList<>();

  public static void install() { GameHost.currentActivity = new TestActivity(); }

  public static void uninstall() { GameHost.currentActivity = null; }

  /** Every call recorded since the last take, one per line. */
  public static synchronized String takeCalls() {
    String all = String.join("\n", calls);
    calls.clear();
    return all;
  }

  private static synchronized void record(String entry) { calls.add(entry); }

  // Strings quoted, null shown bare, anything outside ASCII as \\uXXXX UTF-16 units.
  private static String show(String s) {
    if (s == null) return "null";
    StringBuilder out = new StringBuilder("\"");
    for (char c : s.toCharArray()) {
      if (c >= 0x20 && c < 0x7f) out.append(c);
      else out.append(String.format("\\u%04x", (int) c));
    }
    return out.append('"').toString();
  }

  public void OnGameAction(String kind, String name, String argument) {
    record("OnGameAction(" + show(kind) + ", " + show(name) + ", " + show(argument) + ") on "
        + Thread.currentThread().getName());
  }

  public void ShowInterstitial() { record("ShowInterstitial()"); }

  public void Fail(String why) { throw new IllegalStateException(why); }

  /** Sends a null-argument message and then `count` numbered rewards from a new Java thread. */
  public void SendFromThread(String count) {
    int n = Integer.parseInt(count);
    Thread sender = new Thread(() -> {
      GameHost.sendToGame("Garage", "Ping", null);
      for (int i = 0; i < n; i++) GameHost.sendToGame("Garage", "OnReward", Integer.toString(i));
      record("sent " + n + " on " + Thread.currentThread().getName());
    }, "host-sender");
    sender.start();
  }
}
