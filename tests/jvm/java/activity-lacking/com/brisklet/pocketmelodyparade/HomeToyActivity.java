package com.brisklet.pocketmelodyparade;

import com.brisklet.pocketmelodyparade.test.HostCalls;

/** A host activity that cannot share: it has no Share method. */
public final class HomeToyActivity {
  private HomeToyActivity() {}

  public static void IntertialCall() {
    HostCalls.record("IntertialCall");
  }

  public static void RateGame() {
    HostCalls.record("RateGame");
  }

  public static void MoreGame() {
    HostCalls.record("MoreGame");
  }
}
