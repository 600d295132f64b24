package com.brisklet.pocketmelodyparade.test;

/**
 * Loads the game library as the Android host does and runs commands against it, one JVM a run:
 *   BridgeDriver LIBRARY COMMAND...
 * with COMMAND "call:WRAPPER", "thread:WRAPPER" or "misuse". Prints what it sees; exits 1 when a
 * check of its own fails and 2 when a Java exception comes back out of the library.
 */
public final class BridgeDriver {
  private BridgeDriver() {}

  public static void main(String[] args) {
    HostCalls.mainThread = Thread.currentThread();
    System.load(args[0]);
    NativeBridge.captureEngineLog();
    System.out.println("driver: game application " + NativeBridge.gameApplicationExists());
    boolean ok = true;
    for (int i = 1; i < args.length; i++) {
      String command = args[i];
      System.out.println("driver: " + command);
      try {
        if (command.startsWith("call:")) {
          NativeBridge.callWrapper(command.substring(5));
        } else if (command.startsWith("thread:")) {
          ok &= callFromNativeThread(command.substring(7));
        } else if (command.equals("misuse")) {
          NativeBridge.misuseJni();
        } else {
          System.out.println("driver: unknown command " + command);
          ok = false;
        }
      } catch (Throwable t) {
        // An exception left pending by the library surfaces here, when the native call returns.
        System.out.println("java-exception: " + t);
        System.exit(2);
      }
    }
    System.out.println("driver: done");
    System.exit(ok ? 0 : 1);
  }

  private static boolean callFromNativeThread(String wrapper) {
    int before = HostCalls.liveThreads();
    int callsBefore = HostCalls.calls;
    HostCalls.lastCaller = null;
    NativeBridge.callWrapperFromNativeThread(wrapper);
    int after = HostCalls.liveThreads();
    Thread caller = HostCalls.lastCaller;
    boolean called = HostCalls.calls == callsBefore + 1 && caller != null;
    boolean detached = called && !caller.isAlive();
    System.out.println("threads: called=" + called + " during=+"
        + (HostCalls.threadsDuringLastCall - before) + " after=+" + (after - before)
        + " caller-alive=" + (caller != null && caller.isAlive()));
    return called && detached && after == before && HostCalls.threadsDuringLastCall == before + 1;
  }
}
