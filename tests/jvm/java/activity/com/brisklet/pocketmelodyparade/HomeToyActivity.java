package com.brisklet.pocketmelodyparade;

import com.brisklet.pocketmelodyparade.test.HostCalls;

/** The host activity's static methods that the game calls, recording each call. */
public final class HomeToyActivity {
  private HomeToyActivity() {}

  public static void IntertialCall() {
    HostCalls.record("IntertialCall");
  }

  public static void RateGame() {
    HostCalls.record("RateGame");
  }

  public static void Share() {
    HostCalls.record("Share");
  }

  public static void MoreGame() {
    HostCalls.record("MoreGame");
  }
}
