package com.brisklet.pocketmelodyparade;

import android.app.ActivityManager;
import android.app.NativeActivity;
import android.content.Context;
import android.content.Intent;
import android.content.res.Configuration;
import android.media.AudioAttributes;
import android.media.AudioFocusRequest;
import android.media.AudioManager;
import android.net.Uri;
import android.os.Build;
import android.os.Bundle;
import android.util.Log;
import android.view.DisplayCutout;
import android.view.View;
import android.view.Window;
import android.view.WindowInsets;
import android.view.WindowInsetsController;
import android.view.WindowManager;
import android.window.OnBackInvokedCallback;
import android.window.OnBackInvokedDispatcher;

/**
 * The host activity: a NativeActivity whose window the device library draws in. Loading the
 * library runs its JNI_OnLoad, which keeps the VM and creates the game. The game calls the four
 * static methods below by name ("()V") through JNI; each runs on the game's thread and comes
 * back to the UI thread for anything it shows.
 *
 * <p>The activity keeps the child in: immersive (the system bars hidden, shown only for a
 * moment by a swipe), the window out to the edges with the safe insets (the camera cutout, the
 * bars) told to the library, which lays the game out inside them; back (the key below API 33,
 * the window's back callback from 33 on, which sends no key) goes to the game, which asks the
 * parent gate or moves the task to the back; the parents' corner can pin the toy to the screen.
 * The toy asks for the audio focus when it comes to the front, only where it will sound (the
 * library says so, with the parents' level: {@link #wantAudioFocus}), and gives it up when it
 * goes or the parent mutes it; the library quiets or lowers its sound as the focus changes. The
 * library registers the four native methods when the native activity is made (before any
 * listener here can call them). The user's languages (the configuration's locales) are told to
 * the library at the start and whenever the parent changes them: the activity keeps running
 * through the change, as its configChanges say, and the parents' corner speaks the new language
 * the next time it opens.
 */
public class HomeToyActivity extends NativeActivity {
    private static final String TAG = "PocketMelody";
    private static HomeToyActivity current;

    private AudioFocusRequest focusRequest;
    private OnBackInvokedCallback backCallback;
    private boolean soundWanted;
    private boolean resumed;

    static {
        System.loadLibrary("pocketmelody");
    }

    private static native void nativeBack();

    private static native void nativeSafeInsets(int left, int top, int right, int bottom);

    private static native void nativeAudioFocus(int change);

    private static native void nativeLanguages(String tags);

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        current = this;
        super.onCreate(savedInstanceState);
        nativeLanguages(getResources().getConfiguration().getLocales().toLanguageTags());
        keepChildIn();
        getWindow().getDecorView().setOnApplyWindowInsetsListener((view, insets) -> {
            safeInsets(insets);
            return view.onApplyWindowInsets(insets);
        });
        if (Build.VERSION.SDK_INT >= 33) {
            backCallback = HomeToyActivity::nativeBack;
            getOnBackInvokedDispatcher().registerOnBackInvokedCallback(
                OnBackInvokedDispatcher.PRIORITY_DEFAULT, backCallback);
        }
        AudioAttributes attributes = new AudioAttributes.Builder()
            .setUsage(AudioAttributes.USAGE_GAME)
            .setContentType(AudioAttributes.CONTENT_TYPE_MUSIC)
            .build();
        // The toy lowers itself where another app allows it (the library's ducking, also on
        // AAudio's fast path, where the system's own may not reach), and a request refused
        // during a call is granted when the call ends.
        focusRequest = new AudioFocusRequest.Builder(AudioManager.AUDIOFOCUS_GAIN)
            .setAudioAttributes(attributes)
            .setWillPauseWhenDucked(true)
            .setAcceptsDelayedFocusGain(true)
            .setOnAudioFocusChangeListener(HomeToyActivity::nativeAudioFocus)
            .build();
    }

    @Override
    protected void onResume() {
        super.onResume();
        resumed = true;
        keepChildIn();
        if (soundWanted) askForFocus();
    }

    @Override
    protected void onPause() {
        resumed = false;
        giveFocusBack();
        super.onPause();
    }

    /**
     * Whether the toy will sound at all (the parents' level above 0), called by the library on
     * the main thread with the first level and each change across 0: the focus is asked for
     * only then, and given back to the parent's own music when they mute the toy.
     */
    public void wantAudioFocus(boolean want) {
        soundWanted = want;
        if (!resumed) return;
        if (want) {
            askForFocus();
        } else {
            giveFocusBack();
        }
    }

    private void askForFocus() {
        AudioManager audio = (AudioManager) getSystemService(Context.AUDIO_SERVICE);
        if (audio == null || focusRequest == null) return;
        int answer = audio.requestAudioFocus(focusRequest);
        nativeAudioFocus(answer == AudioManager.AUDIOFOCUS_REQUEST_GRANTED
            ? AudioManager.AUDIOFOCUS_GAIN
            : AudioManager.AUDIOFOCUS_LOSS_TRANSIENT);
    }

    private void giveFocusBack() {
        AudioManager audio = (AudioManager) getSystemService(Context.AUDIO_SERVICE);
        if (audio != null && focusRequest != null) audio.abandonAudioFocusRequest(focusRequest);
    }

    @Override
    public void onConfigurationChanged(Configuration configuration) {
        super.onConfigurationChanged(configuration);
        nativeLanguages(configuration.getLocales().toLanguageTags());
    }

    @Override
    public void onWindowFocusChanged(boolean hasFocus) {
        super.onWindowFocusChanged(hasFocus);
        if (hasFocus) keepChildIn();  // the bars a swipe showed go again
    }

    @Override
    protected void onDestroy() {
        if (Build.VERSION.SDK_INT >= 33 && backCallback != null) {
            getOnBackInvokedDispatcher().unregisterOnBackInvokedCallback(backCallback);
        }
        if (current == this) current = null;
        super.onDestroy();
    }

    /** Immersive, out to the edges, the cutout's sides used too. */
    @SuppressWarnings("deprecation")
    private void keepChildIn() {
        Window window = getWindow();
        if (Build.VERSION.SDK_INT >= 28) {
            WindowManager.LayoutParams params = window.getAttributes();
            params.layoutInDisplayCutoutMode = Build.VERSION.SDK_INT >= 30
                ? WindowManager.LayoutParams.LAYOUT_IN_DISPLAY_CUTOUT_MODE_ALWAYS
                : WindowManager.LayoutParams.LAYOUT_IN_DISPLAY_CUTOUT_MODE_SHORT_EDGES;
            window.setAttributes(params);
        }
        if (Build.VERSION.SDK_INT >= 30) {
            window.setDecorFitsSystemWindows(false);
            WindowInsetsController controller = window.getInsetsController();
            if (controller != null) {
                controller.setSystemBarsBehavior(
                    WindowInsetsController.BEHAVIOR_SHOW_TRANSIENT_BARS_BY_SWIPE);
                controller.hide(WindowInsets.Type.systemBars());
            }
        } else {
            window.getDecorView().setSystemUiVisibility(View.SYSTEM_UI_FLAG_IMMERSIVE_STICKY
                | View.SYSTEM_UI_FLAG_FULLSCREEN | View.SYSTEM_UI_FLAG_HIDE_NAVIGATION
                | View.SYSTEM_UI_FLAG_LAYOUT_STABLE | View.SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN
                | View.SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION);
        }
    }

    /**
     * What the system covers or cuts, whether the bars show or not (a swipe shows them for a
     * moment; the layout does not jump): the library fits the game inside.
     */
    @SuppressWarnings("deprecation")
    private static void safeInsets(WindowInsets insets) {
        if (Build.VERSION.SDK_INT >= 30) {
            android.graphics.Insets safe = insets.getInsetsIgnoringVisibility(
                WindowInsets.Type.systemBars() | WindowInsets.Type.displayCutout());
            nativeSafeInsets(safe.left, safe.top, safe.right, safe.bottom);
            return;
        }
        int left = insets.getStableInsetLeft();
        int top = insets.getStableInsetTop();
        int right = insets.getStableInsetRight();
        int bottom = insets.getStableInsetBottom();
        if (Build.VERSION.SDK_INT >= 28 && insets.getDisplayCutout() != null) {
            DisplayCutout cutout = insets.getDisplayCutout();
            left = Math.max(left, cutout.getSafeInsetLeft());
            top = Math.max(top, cutout.getSafeInsetTop());
            right = Math.max(right, cutout.getSafeInsetRight());
            bottom = Math.max(bottom, cutout.getSafeInsetBottom());
        }
        nativeSafeInsets(left, top, right, bottom);
    }

    /**
     * The parents' corner's pin switch (called by the library on the main thread): the
     * system's screen pinning, which asks the parent to confirm; the system's own gesture (back
     * and recents held together) unpins.
     */
    public void pinToScreen(boolean on) {
        try {
            if (on) {
                startLockTask();
            } else {
                stopLockTask();
            }
        } catch (IllegalStateException | SecurityException e) {
            Log.w(TAG, "screen pinning: " + e);
        }
    }

    /** Whether the toy is pinned (or locked by a device owner) now. */
    public boolean isPinnedToScreen() {
        ActivityManager manager = (ActivityManager) getSystemService(Context.ACTIVITY_SERVICE);
        return manager != null
            && manager.getLockTaskModeState() != ActivityManager.LOCK_TASK_MODE_NONE;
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
