package com.brisklet.pocketmelodyparade.test;

import java.lang.management.ManagementFactory;

/** What the host activity's static methods saw when the game called them. */
public final class HostCalls {
  private HostCalls() {}

  static volatile Thread mainThread;
  static volatile Thread lastCaller;
  static volatile int threadsDuringLastCall = -1;
  static volatile int calls;

  /** Called by each host method: prints the call and keeps who made it. */
  public static void record(String method) {
    Thread caller = Thread.currentThread();
    lastCaller = caller;
    threadsDuringLastCall = liveThreads();
    calls++;
    System.out.println("host: " + method + " " + (caller == mainThread ? "main" : "other"));
    String thrower = System.getProperty("pmp.throwFrom");
    if (method.equals(thrower)) {
      throw new IllegalStateException("host method " + method + " failed");
    }
  }

  static int liveThreads() {
    return ManagementFactory.getThreadMXBean().getThreadCount();
  }
}
