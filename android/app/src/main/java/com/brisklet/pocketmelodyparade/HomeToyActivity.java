package com.brisklet.pocketmelodyparade;

import android.app.NativeActivity;
import android.content.Intent;
import android.net.Uri;
import android.os.Bundle;
import android.util.Log;

/**
 * The host activity: a NativeActivity whose window the device library draws in. Loading the
 * library runs its JNI_OnLoad, which keeps the VM and creates the game. The game calls the four
 * static methods below by name ("()V") through JNI; each runs on the game's thread and comes
 * back to the UI thread for anything it shows.
 */
public class HomeToyActivity extends NativeActivity {
    private static final String TAG = "PocketMelody";
    private static HomeToyActivity current;

    static {
        System.loadLibrary("pocketmelody");
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        current = this;
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        if (current == this) current = null;
        super.onDestroy();
    }

    /** An interstitial advertisement: none in this build; the request is logged. */
    public static void IntertialCall() {
        Log.i(TAG, "interstitial requested");
    }

    /** Rating the toy: the store's page of the app. */
    public static void RateGame() {
        open("market://details?id=com.brisklet.pocketmelodyparade");
    }

    /** Sharing the toy: the system's share sheet with the store's address. */
    public static void Share() {
        final HomeToyActivity activity = current;
        if (activity == null) return;
        activity.runOnUiThread(() -> {
            Intent send = new Intent(Intent.ACTION_SEND);
            send.setType("text/plain");
            send.putExtra(Intent.EXTRA_TEXT,
                "https://play.google.com/store/apps/details?id=com.brisklet.pocketmelodyparade");
            activity.startActivity(Intent.createChooser(send, null));
        });
    }

    /** More games: the publisher's page in the store. */
    public static void MoreGame() {
        open("market://search?q=pub:Brisklet");
    }

    private static void open(final String address) {
        final HomeToyActivity activity = current;
        if (activity == null) return;
        activity.runOnUiThread(() -> {
            try {
                activity.startActivity(new Intent(Intent.ACTION_VIEW, Uri.parse(address)));
            } catch (android.content.ActivityNotFoundException e) {
                Log.w(TAG, "no store app for " + address);
            }
        });
    }
}
