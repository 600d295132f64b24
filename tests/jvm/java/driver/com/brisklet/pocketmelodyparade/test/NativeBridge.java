package com.brisklet.pocketmelodyparade.test;

/** The test entry points of the game library. */
final class NativeBridge {
  private NativeBridge() {}

  /** Prints every engine log line to standard error as "engine-log: TEXT". */
  static native void captureEngineLog();

  /** Whether the engine's application object is the game's (the glue made it at load). */
  static native boolean gameApplicationExists();

  /** Calls the host bridge wrapper of that name on this (a Java) thread. */
  static native void callWrapper(String name);

  /** Calls it on a new native thread that the VM does not know, and waits for it. */
  static native void callWrapperFromNativeThread(String name);

  /** Makes a JNI call with an exception pending: the JNI checker must report it. */
  static native void misuseJni();
}
